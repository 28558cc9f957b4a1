/*
 * Builds the control half of the engine and turns plays and voice changes into commands for the
 * audio thread. The voice table here mirrors what that thread was told: a play takes a slot and
 * raises its generation, a stop marks it as stopping, and a returned voice frees it. Slot and
 * generation together identify a voice, so late messages about an earlier voice in the same slot
 * can be told apart. Arguments are checked before a command goes out, and a full ring is reported
 * as an error instead of being waited on.
 */
#include "framework/audio/engine/audio_engine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "framework/audio/engine/output/output_thread.h"
#include "framework/audio/engine/seconds_to_frames.h"
#include "framework/base/saturating.h"

namespace vesk_audio {

namespace {

constexpr std::uint32_t kMinRate = 8000;
constexpr std::uint32_t kMaxRate = 384000;
constexpr std::uint64_t kMaxVoices = 4096;
constexpr std::uint64_t kMinCommandSlots = 64;
constexpr std::uint64_t kMaxSpatializerVoices = 65535;

AudioError queue_full() {
  return AudioError::at_capacity(
      "command queue is full: the audio thread is not rendering, or commands are sent faster than it drains them");
}

AudioError bad_pitch() { return AudioError::invalid_argument("pitch must be a positive playback-rate factor"); }

// NaN fails the first comparison and infinity the second.
bool valid_pitch(float pitch) { return pitch > 0.0f && std::isfinite(pitch); }

}  // namespace

// For 64 voices this gives 64 + 16 + 8 = 88 slots. The integer division drops the fraction, so
// below 4 voices only the fixed 8 are added.
std::uint32_t voice_slot_count(std::uint64_t max_voices) {
  return static_cast<std::uint32_t>(max_voices + max_voices / 4 + 8);
}

// Checks the rate and voice limits before building anything. The two returned parts share one
// stats object and hold opposite ends of the two rings.
std::expected<EngineControlParts, AudioError> engine_control_new(EngineConfig config, double device_rate) {
  const auto rate = vesk::saturating_cast<std::uint32_t>(device_rate);
  if (rate < kMinRate || rate > kMaxRate) {
    return std::unexpected(AudioError::invalid_argument(fmt::format("sample rate {} Hz is outside 8 kHz..384 kHz", rate)));
  }
  if (config.max_voices < 1 || config.max_voices > kMaxVoices) {
    return std::unexpected(AudioError::invalid_argument("max_voices must be between 1 and 4096"));
  }

  // The set is only asked anything when binaural voices are wanted, and not kept either way.
  const auto spatial_voices = static_cast<std::uint16_t>(std::min(config.spatial_voices, kMaxSpatializerVoices));
  std::unique_ptr<Spatializer> spatializer;
  {
    // Moving the set into this block drops the engine's reference at the closing brace, on the
    // error return as well, and after the spatializer has been made.
    const std::shared_ptr<HrirSet> set = std::move(config.hrir_set);
    if (set && spatial_voices != 0) {
      // The rates must match exactly, but a set given with zero spatial voices is ignored without
      // this check.
      if (set->sample_rate() != rate) {
        return std::unexpected(AudioError::invalid_argument(
            fmt::format("HRIR set is prepared for {} Hz but the engine runs at {} Hz", set->sample_rate(), rate)));
      }
      spatializer = set->make_spatializer(spatial_voices);
    }
  }

  // With max_voices 64 and a command capacity of 256, there are 88 slots and the return ring is
  // asked for 256 + 176 + 64 = 496 items.
  const std::uint32_t slots = voice_slot_count(config.max_voices);
  auto [command_producer, command_consumer] =
      make_spsc_ring<EngineCommand>(std::max(kMinCommandSlots, config.command_capacity));
  // Room for every command's source plus two returns per slot (a replaced and a finished voice).
  auto [return_producer, return_consumer] = make_spsc_ring<ReturnedItem>(
      vesk::add_u64_saturating(config.command_capacity, 2 * static_cast<std::uint64_t>(slots) + 64));
  auto stats = std::make_shared<EngineStats>();

  BusTable buses = default_bus_table();
  auto routing = compute_routing(buses);
  if (!routing) return std::unexpected(routing.error());

  // Without a spatializer the table is told of zero spatializer voices, whatever the configuration
  // asked for.
  VoiceTable voices(slots, spatializer ? spatial_voices : 0);
  // The engine receives a copy of the stats pointer; the seed below takes the original by move, so
  // this has to come first.
  AudioEngine engine(std::move(voices), std::move(buses), std::move(command_producer), std::move(return_consumer),
                     stats, config.max_voices, rate);
  RenderSeed render{.commands = std::move(command_consumer),
                    .returns = std::move(return_producer),
                    .stats = std::move(stats),
                    .spatializer = std::move(spatializer),
                    .routing = *routing,
                    .voice_slots = slots,
                    .sample_rate = rate};
  return EngineControlParts{std::move(engine), std::move(render)};
}

// The output handle and the sample table are not passed in; both start empty.
AudioEngine::AudioEngine(VoiceTable voices, BusTable buses, RingProducer<EngineCommand> commands,
                         RingConsumer<ReturnedItem> returns, std::shared_ptr<EngineStats> stats,
                         std::uint64_t max_voices, std::uint32_t sample_rate)
    : buses_(std::move(buses)),
      voices_(std::move(voices)),
      stats_(std::move(stats)),
      returns_(std::move(returns)),
      commands_(std::move(commands)),
      max_voices_(max_voices),
      sample_rate_(sample_rate) {}

// Defaulted here and not in the header, which only forward-declares OutputThreadHandle: destroying
// the unique_ptr to it needs the complete type.
AudioEngine::AudioEngine(AudioEngine&&) noexcept = default;
AudioEngine& AudioEngine::operator=(AudioEngine&&) noexcept = default;
AudioEngine::~AudioEngine() = default;

bool AudioEngine::output_alive() const { return output_ == nullptr || output_->stream_alive(); }

std::uint32_t AudioEngine::frames(float seconds) const { return seconds_to_frames(seconds, sample_rate_); }

std::expected<const BusConfig*, AudioError> AudioEngine::find_bus(BusId bus) const {
  return vesk_audio::find_bus(buses_, bus);
}

std::expected<void, AudioError> AudioEngine::push_command(EngineCommand command) {
  // A refused command comes back and is released here, off the audio thread.
  if (auto pushed = commands_.push(std::move(command)); !pushed) return std::unexpected(queue_full());
  return {};
}

// Empties the ring without blocking. Each popped item is destroyed at the end of its pass, which
// frees what it owns on this thread; an item that is not a voice needs nothing more.
void AudioEngine::drain_returns() {
  while (auto item = returns_.pop()) {
    const auto* voice = std::get_if<ReturnedVoice>(&*item);
    // The slot number is checked before it is used to index the table.
    if (voice == nullptr || voice->slot >= voices_.size()) continue;
    const VoiceEntry& entry = voices_.entry(voice->slot);
    // A stale return (the slot was reclaimed meanwhile) only releases its source.
    if (entry.generation == voice->generation && entry.state != VoiceEntryState::Free) voices_.release(voice->slot);
  }
}

// Works in two phases: pick a victim and a slot and check the ring space, then stop the victim and
// take the slot. Up to the ring check, a refusal changes nothing but the rejection counter.
std::expected<std::uint32_t, AudioError> AudioEngine::allocate_voice(std::int16_t priority,
                                                                      std::uint64_t commands_after) {
  std::optional<std::uint32_t> victim;
  // The limit counts playing voices, not occupied slots, so voices still fading out do not force a
  // steal.
  if (voices_.playing_count() >= max_voices_) {
    victim = voices_.steal_candidate();
    // The limit is at least 1, so reaching it means some voice is playing; finding no candidate
    // would mean the table contradicts itself.
    if (!victim) vesk::fatal("vesk_audio::AudioEngine: voices are playing but none can be chosen to stop");
    // Equal priority is stolen. A new voice at 0 replaces a candidate at 0 but is refused when the
    // candidate has 1.
    if (voices_.entry(*victim).priority > priority) {
      // Counts only refusals by priority; a missing slot or a full ring is not included.
      ++plays_rejected_;
      return std::unexpected(
          AudioError::at_capacity(fmt::format("all {} voices are playing at higher priority", max_voices_)));
    }
  }
  const std::optional<std::uint32_t> slot = voices_.next_slot(victim);
  if (!slot) return std::unexpected(AudioError::at_capacity("no voice slot available"));

  // Every command of this play must fit before anything changes: a voice whose later commands
  // were refused would play with no id to stop it by.
  const std::uint64_t needed = commands_after + (victim ? 1 : 0);
  // This thread is the ring's only producer, so the free space can only grow before the pushes
  // that follow. The largest need is three: Stop for the victim, then Play and Seek.
  if (commands_.free_slots() < needed) return std::unexpected(queue_full());

  if (victim) {
    const VoiceId victim_id = VoiceId::from(*victim, voices_.entry(*victim).generation);
    // Goes through control_voice so that the victim's entry is marked Stopping along with the
    // command being sent. The zero fade asks for no fade-out.
    if (auto stopped = control_voice(victim_id, voice_control::Stop{0.0f}); !stopped) {
      return std::unexpected(stopped.error());
    }
    ++voices_stolen_;
  }
  voices_.take(*slot);
  return *slot;
}

// Bus, sends and pitch are checked before a slot is sought, so a bad request cannot steal a voice.
// The source is owned by this call and moves into the Play command.
std::expected<VoiceId, AudioError> AudioEngine::play(const PlayParams& params, VoiceSource source) {
  if (auto bus = find_bus(params.bus); !bus) return std::unexpected(bus.error());
  auto sends = build_send_slots(buses_, params.sends);
  if (!sends) return std::unexpected(sends.error());
  if (!valid_pitch(params.pitch)) return std::unexpected(bad_pitch());

  // Runs before the allocation so that voices which have already ended give up their slots and no
  // longer count towards the limit.
  drain_returns();
  // A nonzero start frame needs a Seek after the Play, and room for both has to be reserved
  // together.
  const std::uint64_t commands_after = params.start_frame != 0 ? 2 : 1;
  auto slot = allocate_voice(params.priority, commands_after);
  if (!slot) return std::unexpected(slot.error());

  ++play_sequence_;
  VoiceEntry& entry = voices_.entry(*slot);
  entry.sequence = play_sequence_;
  // Raised for every play, so a return that names the slot's previous voice fails the generation
  // test in drain_returns and cannot free the new one.
  entry.generation += 1;  // wraps
  entry.state = VoiceEntryState::Playing;
  entry.priority = params.priority;
  // Remembered because SetSpatial is later refused for voices started without placement.
  entry.spatial = params.spatial.has_value();
  // The table may have no spatializer voice to give; the command then carries the flag 0 and keeps
  // its spatial parameters.
  if (params.spatial && params.spatial->use_spatializer) entry.spatializer_voice = voices_.take_spatializer_voice();
  const std::uint32_t generation = entry.generation;

  command::Play command{.source = std::move(source),
                        .sends = *sends,
                        .spatial = params.spatial,
                        .loop_start = params.loop_start,
                        .loop_end = params.loop_end,
                        .start_time = params.start_at.value_or(0),
                        .spatializer = static_cast<std::uint16_t>(entry.spatializer_voice ? 1 : 0),
                        .spatializer_voice = entry.spatializer_voice.value_or(0),
                        .gain = params.gain,
                        .rate = params.pitch,
                        .fade_in_frames = frames(params.fade_in),
                        .looping = params.looping,
                        .bus = params.bus.value,
                        .slot = *slot,
                        .generation = generation};
  // If the push is refused, the slot must be given back, since the audio thread will never return
  // a voice it was not told about.
  if (auto pushed = push_command(std::move(command)); !pushed) {
    voices_.release(*slot);  // the generation stays increased
    return std::unexpected(pushed.error());
  }
  if (params.start_frame != 0) {
    // Sent after Play because the ring keeps order: the audio thread has to know the slot and
    // generation before it can seek in them.
    if (auto pushed = push_command(command::Seek{params.start_frame, *slot, generation}); !pushed) {
      return std::unexpected(pushed.error());
    }
  }
  return VoiceId::from(*slot, generation);
}

// An id the table no longer holds is refused first, so each handler below can index the entry by
// slot. The visitor is a local class of a member function, which is what lets it use the engine's
// private members.
std::expected<void, AudioError> AudioEngine::control_voice(VoiceId voice, const VoiceControl& control) {
  if (!voices_.holds(voice)) return std::unexpected(AudioError{AudioError::VoiceNotPlaying{voice}});
  const std::uint32_t slot = voice.slot();
  const std::uint32_t generation = voice.generation();
  struct Visitor {
    AudioEngine& engine;
    std::uint32_t slot;
    std::uint32_t generation;

    std::expected<void, AudioError> operator()(const voice_control::Stop& c) const {
      auto pushed = engine.push_command(command::Stop{slot, generation, engine.frames(c.fade)});
      // The state changes only once the command is in the ring. Marking it earlier would leave a
      // voice listed as stopping while it plays on, if the ring was full.
      if (pushed) engine.voices_.entry(slot).state = VoiceEntryState::Stopping;
      return pushed;
    }
    std::expected<void, AudioError> operator()(const voice_control::Pause& c) const {
      return engine.push_command(command::Pause{slot, generation, engine.frames(c.fade)});
    }
    std::expected<void, AudioError> operator()(const voice_control::Resume& c) const {
      return engine.push_command(command::Resume{slot, generation, engine.frames(c.fade)});
    }
    std::expected<void, AudioError> operator()(const voice_control::Seek& c) const {
      return engine.push_command(command::Seek{c.frame, slot, generation});
    }
    std::expected<void, AudioError> operator()(const voice_control::SetGain& c) const {
      return engine.push_command(command::SetGain{slot, generation, c.gain, engine.frames(c.ramp)});
    }
    std::expected<void, AudioError> operator()(const voice_control::SetPitch& c) const {
      // The same test as in play, so a running voice cannot be given a zero, negative or
      // non-finite rate.
      if (!valid_pitch(c.pitch)) return std::unexpected(bad_pitch());
      return engine.push_command(command::SetRate{slot, generation, c.pitch, engine.frames(c.ramp)});
    }
    std::expected<void, AudioError> operator()(const voice_control::SetSpatial& c) const {
      if (!engine.voices_.entry(slot).spatial) {
        return std::unexpected(AudioError::invalid_argument("voice was started without spatial placement"));
      }
      return engine.push_command(command::SetSpatial{c.params, slot, generation});
    }
    std::expected<void, AudioError> operator()(const voice_control::SetSend& c) const {
      if (c.index >= kSendSlots) {
        return std::unexpected(AudioError::invalid_argument(fmt::format("send index must be below {}", kSendSlots)));
      }
      SendSlot send;
      // Without a send, the default-constructed slot goes out for this index. With one, its bus
      // must exist before the command is sent.
      if (c.send) {
        if (auto bus = engine.find_bus(c.send->bus); !bus) return std::unexpected(bus.error());
        send = SendSlot{.present = true, .gain = c.send->gain, .bus = c.send->bus.value};
      }
      return engine.push_command(command::SetVoiceSend{send, slot, generation, engine.frames(c.ramp), c.index});
    }
  };
  // Picks the handler by the control's type; each handler sends at most one command.
  return std::visit(Visitor{*this, slot, generation}, control);
}

// Only wraps the data in a handle. The sample table does not change until store_sample is called
// with a slot.
SampleHandle AudioEngine::register_sample(SampleData data) { return make_sample_handle(std::move(data)); }

void AudioEngine::store_sample(std::uint32_t slot, SampleHandle handle) { samples_.store(slot, std::move(handle)); }

std::expected<SampleHandle, AudioError> AudioEngine::sample_for_slot(std::uint32_t slot) const {
  return samples_.find(slot);
}

}  // namespace vesk_audio
