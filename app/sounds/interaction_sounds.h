#pragma once
// The dictation service's three short tones, played through the playback engine. The engine, and
// with it the output device, is opened on the first tone and let go after more than 3 s without
// one, so an idle application holds no audio hardware. Sounds are best effort: without an output
// device the player stays silent and says nothing.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/sounds/sound_player.h"
#include "framework/audio/device/facility.h"
#include "framework/audio/engine/audio_engine.h"
#include "framework/base/clock.h"

namespace murmel_app {

inline constexpr std::uint32_t kToneRate = 48000;
inline constexpr std::chrono::seconds kSoundsIdleLimit{3};

// A mono sweep from `f0` to `f1` Hz at 48 kHz with 5 ms linear fades, in 32-bit floats.
std::vector<float> synthesize_tone(std::uint32_t duration_ms, float f0, float f1, float gain);
// Tone 0, 1 or 2 of the cue table.
std::vector<float> cue_tone(std::uint8_t tone);

class InteractionSounds final : public SoundPlayer {
 public:
  InteractionSounds(std::shared_ptr<const vesk_audio::AudioHost> host, std::shared_ptr<const vesk::Clock> clock);

  void play_sound(std::uint8_t tone) override;
  void release_idle_sounds() override;
  bool engine_open() const { return engine_.has_value(); }

 private:
  std::shared_ptr<const vesk_audio::AudioHost> host_;
  std::shared_ptr<const vesk::Clock> clock_;
  std::optional<vesk_audio::AudioEngine> engine_;
  std::chrono::steady_clock::time_point last_used_;
};

}  // namespace murmel_app
