#pragma once
// Plays a registered sample into one quantum, at a rate that glides from r0 to r1.
#include <cstdint>
#include <span>

#include "framework/audio/engine/mix_records.h"
#include "framework/audio/engine/voice_source.h"

namespace vesk_audio {

struct SourceOutput {
  std::uint32_t channels = 1;  // 1: only `left` was written
  bool finished = false;
};

struct SampleLoop {
  bool looping = false;
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // 0: the sample's end
};

// `offset` frames at the start of the quantum come before the voice starts and are silent.
SourceOutput render_sample(VoiceSource::Sample& sample, const SampleLoop& loop, double r0, double r1,
                           std::uint64_t offset, std::span<float, kQuantumFrames> left,
                           std::span<float, kQuantumFrames> right);

// The frames of the sample data; 0 for data shorter than one frame.
std::uint64_t sample_frames(const SampleData& data);

}  // namespace vesk_audio
