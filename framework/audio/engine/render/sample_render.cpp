/*
 * Reads a voice's sample data into one quantum of left and right buffers, stepping a fractional
 * position that stays in the voice between calls. Both buffers are cleared first, so every early
 * exit leaves silence. The result gives the channels written and whether the sample has run out.
 */
#include "framework/audio/engine/render/sample_render.h"

#include "framework/audio/engine/render/interpolate.h"

#include <algorithm>
#include <cmath>

namespace vesk_audio {

std::uint64_t sample_frames(const SampleData& data) {
  return data.samples.size() / std::max<std::uint64_t>(1, data.channels);
}

SourceOutput render_sample(VoiceSource::Sample& sample, const SampleLoop& loop, double r0, double r1,
                           std::uint64_t offset, std::span<float, kQuantumFrames> left,
                           std::span<float, kQuantumFrames> right) {
  std::fill(left.begin(), left.end(), 0.0f);
  std::fill(right.begin(), right.end(), 0.0f);
  if (!sample.data) return {1, true};
  const SampleData& data = *sample.data;
  const std::uint64_t stride = std::max<std::uint64_t>(1, data.channels);
  const std::uint32_t channels = data.channels >= 2 ? 2 : 1;
  if (data.samples.size() < stride) return {channels, true};
  const auto frames = static_cast<std::int64_t>(data.samples.size() / stride);

  std::int64_t loop_start = 0;
  std::int64_t loop_end = frames;
  if (loop.looping) {
    if (loop.end != 0 && loop.end <= static_cast<std::uint64_t>(frames)) loop_end = static_cast<std::int64_t>(loop.end);
    // Holding the start below the end keeps loop_length at least 1, so the modulo in fetch never
    // divides by zero: start 9 with end 3 becomes start 2, a loop of one frame.
    loop_start = static_cast<std::int64_t>(std::min<std::uint64_t>(loop.start, static_cast<std::uint64_t>(loop_end - 1)));
  }
  const std::int64_t loop_length = loop_end - loop_start;
  // Interpolation reads up to two frames ahead, so indexes past the loop's end fold back into it:
  // in a loop from 1 to 3, frame 3 reads frame 1.
  const auto fetch = [&](std::int64_t k, std::uint64_t c) -> float {
    if (loop.looping && k >= loop_end) k = loop_start + (k - loop_end) % loop_length;
    if (k < 0 || k >= frames) return 0.0f;
    return data.samples[static_cast<std::uint64_t>(k) * stride + c];
  };

  double x = sample.position;
  // With offset 50 at rate 1 the position starts at -50 and reaches 0 at output frame 50; fetch
  // answers 0 for the negative frames before that.
  if (offset != 0) x -= static_cast<double>(offset) * r0;
  const bool exact = r0 == 1.0 && r1 == 1.0;
  bool finished = false;
  for (std::size_t i = 0; i < kQuantumFrames; ++i) {
    if (!loop.looping && x >= static_cast<double>(frames)) {
      finished = true;  // the rest of the quantum stays silent
      break;
    }
    const double whole = std::floor(x);
    const auto n = static_cast<std::int64_t>(whole);
    const auto t = static_cast<float>(x - whole);
    for (std::uint32_t c = 0; c < channels; ++c) {
      const float value = t == 0.0f || exact
                              ? fetch(n, c)
                              : catmull_rom(fetch(n - 1, c), fetch(n, c), fetch(n + 1, c), fetch(n + 2, c), t);
      (c == 0 ? left : right)[i] = value;
    }
    x += r0 + (r1 - r0) * static_cast<double>(i) / static_cast<double>(kQuantumFrames);
    if (loop.looping && x >= static_cast<double>(loop_end)) x -= static_cast<double>(loop_length);
  }
  sample.position = x;
  // Reports an end that falls exactly on the quantum's edge now, not one silent quantum later: 128
  // frames at rate 1 leave x at 128.
  if (!loop.looping && x >= static_cast<double>(frames)) finished = true;
  return {channels, finished};
}

}  // namespace vesk_audio
