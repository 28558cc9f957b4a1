#pragma once
// What the dictation service plays its cues through.
#include <cstdint>

namespace murmel_app {

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Tone 0: a dictation starts; 1: the recording stops; 2: a failure is shown.
  virtual void play_sound(std::uint8_t tone) = 0;
  // Lets the output device go when no tone has played for more than 3 s.
  virtual void release_idle_sounds() = 0;
};

// A host without sound output.
class SilentSoundPlayer final : public SoundPlayer {
 public:
  void play_sound(std::uint8_t) override {}
  void release_idle_sounds() override {}
};

}  // namespace murmel_app
