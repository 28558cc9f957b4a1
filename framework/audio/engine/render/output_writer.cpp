/*
 * Turns the float mix of `RenderState` into device samples. `create` fixes format and channel
 * count, the constructor sizes the scratch buffer from them, and the `write` overload for that
 * format then fills device buffers. The float overload renders in place; the integer ones share
 * `write_in_pieces`, which renders to scratch and converts.
 */
#include "framework/audio/engine/render/output_writer.h"

#include <algorithm>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/base/saturating.h"

namespace vesk_audio {

// 1.0 scales to 32768, one above the top, and saturates to 32767; -1.0 fits exactly as -32768.
std::int16_t to_i16(float sample) { return vesk::saturating_cast<std::int16_t>(sample * 32768.0f); }

// Silence lands on 32768, the unsigned midpoint; 0.5 gives 16384, and flipping the top bit makes
// it 49152.
std::uint16_t to_u16(float sample) {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(to_i16(sample)) ^ 0x8000u);
}

std::int32_t to_i32(float sample) { return vesk::saturating_cast<std::int32_t>(sample * 2147483648.0f); }

std::expected<OutputWriter, AudioError> OutputWriter::create(RenderState state, std::uint16_t channels,
                                                             SampleFormat format) {
  switch (format) {
    case SampleFormat::F32:
    case SampleFormat::I16:
    case SampleFormat::U16:
    case SampleFormat::I32:
      return OutputWriter(std::move(state), channels, format);
    default:
      return std::unexpected(AudioError::backend(
          fmt::format("unsupported device sample format {}", sample_format_name(format)), "build"));
  }
}

// `scratch_` is sized from the clamped `channels_`, which must therefore stay declared before it;
// stereo gives 2048 floats.
OutputWriter::OutputWriter(RenderState state, std::uint16_t channels, SampleFormat format)
    : state_(std::move(state)),
      channels_(std::max<std::size_t>(1, channels)),
      format_(format),
      scratch_(format == SampleFormat::F32 ? 0 : channels_ * kScratchFrames, 0.0f) {}

template <class T, class Convert>
void OutputWriter::write_in_pieces(std::span<T> buffer, SampleFormat expected, Convert convert) {
  if (format_ != expected) vesk::fatal("vesk_audio::OutputWriter: buffer of another format than the stream's");
  // A whole number of frames, so no frame is split between two `render` calls.
  const std::size_t chunk = scratch_.size();
  for (std::size_t done = 0; done < buffer.size();) {
    const std::size_t m = std::min(chunk, buffer.size() - done);
    state_.render(std::span<float>(scratch_.data(), m), channels_);
    for (std::size_t i = 0; i < m; ++i) buffer[done + i] = convert(scratch_[i]);
    done += m;
  }
}

void OutputWriter::write(std::span<float> buffer) {
  if (format_ != SampleFormat::F32) vesk::fatal("vesk_audio::OutputWriter: buffer of another format than the stream's");
  state_.render(buffer, channels_);
}

void OutputWriter::write(std::span<std::int16_t> buffer) { write_in_pieces(buffer, SampleFormat::I16, to_i16); }
void OutputWriter::write(std::span<std::uint16_t> buffer) { write_in_pieces(buffer, SampleFormat::U16, to_u16); }
void OutputWriter::write(std::span<std::int32_t> buffer) { write_in_pieces(buffer, SampleFormat::I32, to_i32); }

}  // namespace vesk_audio
