#pragma once
// A synchronous sample-rate converter that takes exactly one fixed input chunk per call, with a
// known output delay and a reset. Behind an interface so that tests can make it fail.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace vesk_audio {

struct ResampleStep {
  std::size_t read = 0;     // input frames taken (the caller's frames; padding not counted)
  std::size_t written = 0;  // output frames written
};

class Resampler {
 public:
  virtual ~Resampler() = default;
  virtual std::size_t input_chunk() const = 0;
  // The largest output one call can write.
  virtual std::size_t max_output() const = 0;
  // One chunk: `input` holds at most input_chunk() frames, and a shorter one is padded with zeros.
  virtual std::expected<ResampleStep, std::string> process(std::span<const float> input, std::span<float> output) = 0;
  // Output frames of delay it introduces after a reset.
  virtual std::size_t output_delay() const = 0;
  virtual void reset() = 0;
};

using ResamplerFactory = std::function<std::expected<std::unique_ptr<Resampler>, std::string>(
    std::uint32_t input_rate, std::uint32_t output_rate, std::size_t input_chunk)>;

// libspeexdsp's converter, one channel.
std::expected<std::unique_ptr<Resampler>, std::string> make_speex_resampler(std::uint32_t input_rate,
                                                                            std::uint32_t output_rate,
                                                                            std::size_t input_chunk);

// The chunk the capture pump feeds: 10 ms of device frames, at least 64.
inline std::size_t capture_input_chunk(std::uint32_t device_rate) {
  return std::max<std::size_t>(64, device_rate / 100);
}

}  // namespace vesk_audio
