#pragma once
// The effects of one bus, run in order over its buffers before the bus gain. The chain is built on
// the control side and owned by the audio thread once installed; a replaced chain comes back
// through the return ring so that it is freed off the audio thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "framework/audio/engine/mix_records.h"

namespace vesk_audio {

// A parameter change for one effect, as the command carries it; what the fields mean depends
// on the effect kind.
struct EffectParam {
  std::uint8_t kind = 0;
  std::uint8_t sub_index = 0;
  float value = 0.0f;
  float value2 = 0.0f;
  float value3 = 0.0f;
  std::uint32_t shape = 0;
  std::uint32_t frames = 0;
};

// Another bus's signal of this quantum, for effects that key on it.
struct Sidechain {
  std::span<const float, kQuantumFrames> left;
  std::span<const float, kQuantumFrames> right;
};

// Runs on the audio thread: it must not allocate, free, lock or wait.
class Effect {
 public:
  virtual ~Effect() = default;
  virtual void process(std::span<float, kQuantumFrames> left, std::span<float, kQuantumFrames> right,
                       float sample_rate, const Sidechain* sidechain) = 0;
  virtual void set_param(const EffectParam& param) = 0;
  // The bus this effect reads as its sidechain, when it has one enabled.
  virtual std::optional<std::uint8_t> sidechain_bus() const { return std::nullopt; }
};

struct EffectChain {
  std::vector<std::unique_ptr<Effect>> effects;
};

}  // namespace vesk_audio
