#pragma once
// The caller-supplied binaural processing: a set of head-related impulse responses, and the
// per-voice processor made from it that the render step drives.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "framework/audio/engine/mix_records.h"

namespace vesk_audio {

class Spatializer {
 public:
  virtual ~Spatializer() = default;
  // Forget what is held for `voice`: it started, was replaced or was released.
  virtual void reset_voice(std::uint16_t voice) = 0;
  // Must write all 128 frames of both outputs. `direction` is (right, up, forward) in the listener's frame.
  virtual void process(std::uint16_t voice, std::span<const float, kQuantumFrames> input,
                       const std::array<float, 3>& direction, std::span<float, kQuantumFrames> left,
                       std::span<float, kQuantumFrames> right) = 0;
};

class HrirSet {
 public:
  virtual ~HrirSet() = default;
  // The rate the responses were prepared for.
  virtual std::uint32_t sample_rate() const = 0;
  virtual std::unique_ptr<Spatializer> make_spatializer(std::uint64_t voices) = 0;
};

}  // namespace vesk_audio
