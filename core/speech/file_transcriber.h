#pragma once
// Transcribers of finished audio (a segment, a recording kept for retry), and the silence gate
// that spares them recordings without speech.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "core/dictation/speech_error.h"
#include "core/speech/context.h"

namespace murmel {

class FileTranscriber {
 public:
  virtual ~FileTranscriber() = default;

  // The short name, stored as the service of a segment row.
  virtual std::string name() const = 0;

  // Starts a background request that readies the service and returns at once; may do nothing.
  virtual void warm() = 0;

  // The transcript of `samples` (16 kHz mono; they must stay valid until the task ends). Nothing
  // happens until the task is first awaited; dropping it cancels the request.
  virtual boost::asio::awaitable<std::expected<std::string, SpeechError>> transcribe(
      std::span<const std::int16_t> samples, UtteranceContext context, std::chrono::nanoseconds budget) = 0;
};

using SharedFileTranscriber = std::shared_ptr<FileTranscriber>;

// A window must be strictly louder than this RMS to count as speech.
inline constexpr double SPEECH_RMS_THRESHOLD = 65.00000381469727;
inline constexpr std::size_t SPEECH_RMS_WINDOW = 320;  // 20 ms at 16 kHz

// Whether some window of 320 samples (the last one holding the remainder) has an RMS above the
// threshold. Stops at the first such window.
bool has_speech(std::span<const std::int16_t> samples);

// Forwards to `inner` only recordings that have speech; the others are the empty text at once.
class SilenceGate final : public FileTranscriber {
 public:
  explicit SilenceGate(SharedFileTranscriber inner) : inner_(std::move(inner)) {}

  std::string name() const override { return inner_->name(); }
  void warm() override { inner_->warm(); }
  boost::asio::awaitable<std::expected<std::string, SpeechError>> transcribe(
      std::span<const std::int16_t> samples, UtteranceContext context, std::chrono::nanoseconds budget) override;

  const SharedFileTranscriber& inner() const { return inner_; }

 private:
  SharedFileTranscriber inner_;
};

}  // namespace murmel
