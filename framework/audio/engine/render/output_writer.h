#pragma once
// The device-facing end of the render step: fills device buffers of the stream's sample format.
// Float devices are rendered into directly; integer devices through a scratch buffer of 1024
// frames allocated up front, in pieces, so any buffer size is served without allocating.
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "framework/audio/device/facility.h"
#include "framework/audio/engine/audio_error.h"
#include "framework/audio/engine/render/render_state.h"

namespace vesk_audio {

inline constexpr std::size_t kScratchFrames = 1024;

// Engine samples to device samples: scaled, truncated toward zero, saturating; NaN gives 0.
std::int16_t to_i16(float sample);
std::uint16_t to_u16(float sample);  // the I16 value with its top bit inverted
std::int32_t to_i32(float sample);

class OutputWriter {
 public:
  // F32, I16, U16 and I32 devices; any other format is refused ("build").
  static std::expected<OutputWriter, AudioError> create(RenderState state, std::uint16_t channels,
                                                        SampleFormat format);

  SampleFormat format() const { return format_; }
  std::size_t scratch_samples() const { return scratch_.size(); }

  // One per format; each must be called with buffers of the format the writer was made for.
  void write(std::span<float> buffer);
  void write(std::span<std::int16_t> buffer);
  void write(std::span<std::uint16_t> buffer);
  void write(std::span<std::int32_t> buffer);

  const RenderState& state() const { return state_; }

 private:
  OutputWriter(RenderState state, std::uint16_t channels, SampleFormat format);
  template <class T, class Convert>
  void write_in_pieces(std::span<T> buffer, SampleFormat expected, Convert convert);

  RenderState state_;
  std::size_t channels_;
  SampleFormat format_;
  std::vector<float> scratch_;
};

}  // namespace vesk_audio
