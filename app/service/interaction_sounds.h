#pragma once
// The short sounds that mark a dictation's start (0), its stop (1) and a failure (2).
#include <cstdint>

namespace murmel_app {

class InteractionSoundPlayer {
 public:
  virtual ~InteractionSoundPlayer() = default;
  virtual void play(std::uint8_t sound) = 0;
  // Ends what is playing and lets the output go.
  virtual void stop() = 0;
};

// A host without sound output.
class SilentSoundPlayer final : public InteractionSoundPlayer {
 public:
  void play(std::uint8_t) override {}
  void stop() override {}
};

}  // namespace murmel_app
