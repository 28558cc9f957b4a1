#pragma once
// The effects of one bus, run in order over its buffers before the bus gain. The chain is built on
// the control side and owned by the audio thread once installed; a replaced chain comes back
// through the return ring so that it is freed off the audio thread.
#include <memory>
#include <vector>

namespace vesk_audio {

class Effect {
 public:
  virtual ~Effect() = default;
};

struct EffectChain {
  std::vector<std::unique_ptr<Effect>> effects;
};

}  // namespace vesk_audio
