/*
 * Measures a recording window by window and passes it on to the wrapped transcriber only if some
 * window is loud enough.
 */
#include "core/speech/file_transcriber.h"

#include <cmath>

namespace murmel {

bool has_speech(std::span<const std::int16_t> samples) {
  for (std::size_t start = 0; start < samples.size(); start += SPEECH_RMS_WINDOW) {
    const std::span<const std::int16_t> window = samples.subspan(start, std::min(SPEECH_RMS_WINDOW, samples.size() - start));
    double sum = 0.0;
    for (std::int16_t v : window) sum += static_cast<double>(v) * static_cast<double>(v);
    // Dividing by the window's own size keeps a short last window comparable: 700 samples give
    // windows of 320, 320 and 60. No samples means no window, hence no speech.
    if (std::sqrt(sum / static_cast<double>(window.size())) > SPEECH_RMS_THRESHOLD) return true;
  }
  return false;
}

boost::asio::awaitable<std::expected<std::string, SpeechError>> SilenceGate::transcribe(
    std::span<const std::int16_t> samples, UtteranceContext context, std::chrono::nanoseconds budget) {
  if (!has_speech(samples)) co_return std::string();
  co_return co_await inner_->transcribe(samples, std::move(context), budget);
}

}  // namespace murmel
