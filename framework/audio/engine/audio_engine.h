#pragma once
// The control side of the playback engine. It lives on the thread that owns it and talks to the
// audio thread only through two rings: commands out, finished voices and other objects to free
// back. Every operation validates first, sends at most three commands and never waits.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>

#include "framework/audio/engine/audio_error.h"
#include "framework/audio/engine/bus_table.h"
#include "framework/audio/engine/engine_command.h"
#include "framework/audio/engine/engine_config.h"
#include "framework/audio/engine/engine_stats.h"
#include "framework/audio/engine/play_params.h"
#include "framework/audio/engine/returned_item.h"
#include "framework/audio/engine/sample_table.h"
#include "framework/audio/engine/spatializer.h"
#include "framework/audio/engine/voice_source.h"
#include "framework/audio/engine/voice_table.h"
#include "framework/audio/ring/spsc_ring.h"

namespace vesk_audio {

// The audio thread's half of a freshly built engine: what its render state is made from.
struct RenderSeed {
  RingConsumer<EngineCommand> commands;
  RingProducer<ReturnedItem> returns;
  std::shared_ptr<EngineStats> stats;
  std::unique_ptr<Spatializer> spatializer;  // none without an HRIR set
  Routing routing;
  std::uint32_t voice_slots = 0;
  std::uint32_t sample_rate = 0;
};

struct EngineControlParts;
class AudioHost;
class OutputThreadHandle;

class AudioEngine {
 public:
  AudioEngine(AudioEngine&&) noexcept;
  AudioEngine& operator=(AudioEngine&&) noexcept;
  // Lets go of the rings and the tables first, then stops the output and waits for its thread.
  ~AudioEngine();

  // Starts one voice of `source`.
  std::expected<VoiceId, AudioError> play(const PlayParams& params, VoiceSource source);
  // Changes a voice that is playing or stopping.
  std::expected<void, AudioError> control_voice(VoiceId voice, const VoiceControl& control);

  SampleHandle register_sample(SampleData data);
  // Puts a handle under an asset slot, replacing what was there.
  void store_sample(std::uint32_t slot, SampleHandle handle);
  std::expected<SampleHandle, AudioError> sample_for_slot(std::uint32_t slot) const;

  std::expected<const BusConfig*, AudioError> find_bus(BusId bus) const;
  // Frees what the audio thread handed back, and the slots of voices that ended.
  void drain_returns();
  // Refuses the command, dropping it here, when the ring is full.
  std::expected<void, AudioError> push_command(EngineCommand command);

  std::uint64_t voices_stolen() const { return voices_stolen_; }
  std::uint64_t plays_rejected() const { return plays_rejected_; }
  std::uint32_t sample_rate() const { return sample_rate_; }
  std::uint64_t max_voices() const { return max_voices_; }
  std::uint32_t voice_slots() const { return voices_.size(); }
  const EngineStats& stats() const { return *stats_; }
  // False once the device reported a fault on the running stream (which keeps running); true
  // for an engine without an output of its own.
  bool output_alive() const;

 private:
  friend std::expected<EngineControlParts, AudioError> engine_control_new(EngineConfig config, double device_rate);
  friend std::expected<AudioEngine, AudioError> engine_new(EngineConfig config, const AudioHost& host);
  AudioEngine(VoiceTable voices, BusTable buses, RingProducer<EngineCommand> commands,
              RingConsumer<ReturnedItem> returns, std::shared_ptr<EngineStats> stats, std::uint64_t max_voices,
              std::uint32_t sample_rate);

  // A slot for a new voice, stealing the oldest lowest-priority voice when all may-play voices
  // are busy. `commands_after` is how many commands the caller sends once it has the slot: when
  // the ring cannot take those and a steal's Stop, nothing changes.
  std::expected<std::uint32_t, AudioError> allocate_voice(std::int16_t priority, std::uint64_t commands_after);
  std::uint32_t frames(float seconds) const;

  // Members go in reverse order: the ring ends, the shared stats, the voice, bus and sample
  // tables, and last the output, whose thread takes the render state down with the stream.
  std::unique_ptr<OutputThreadHandle> output_;
  SampleTable samples_;
  BusTable buses_;
  VoiceTable voices_;
  std::shared_ptr<EngineStats> stats_;
  RingConsumer<ReturnedItem> returns_;
  RingProducer<EngineCommand> commands_;
  std::uint64_t max_voices_ = 0;
  std::uint64_t play_sequence_ = 0;
  std::uint64_t voices_stolen_ = 0;
  std::uint64_t plays_rejected_ = 0;
  std::uint32_t sample_rate_ = 0;
};

struct EngineControlParts {
  AudioEngine engine;
  RenderSeed render;
};

// Builds the engine's control side for an output whose nominal rate is `device_rate` (which
// replaces the configuration's requested rate), with the rings, the voice and bus tables and the
// routing; the HRIR set is released once its spatializer is made.
std::expected<EngineControlParts, AudioError> engine_control_new(EngineConfig config, double device_rate);

// Slots of the voice table for `max_voices`: room for voices still fading out after a steal.
std::uint32_t voice_slot_count(std::uint64_t max_voices);

}  // namespace vesk_audio
