/*
 * Mixes voices and buses into stereo quanta of `kQuantumFrames` frames and hands them out in
 * device buffers of any length. `render` copies from `master_` and calls `render_quantum` when
 * that is used up; this drains the command queue, adds the sounding voices into their buses and
 * sends, then runs the buses in routing order into `master_`. Commands thus take effect at quantum
 * boundaries. Replaced and finished sources, and replaced effect chains, go back through
 * `returns_` instead of being destroyed here.
 */
#include "framework/audio/engine/render/render_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "framework/audio/engine/render/sample_render.h"
#include "framework/audio/engine/effect/filters.h"
#include "framework/audio/granular/granular_source.h"
#include "framework/audio/spatial/spatialize.h"

namespace vesk_audio {

namespace {

// Marks a previous gain or pan as not yet known, so a voice's first quantum starts at its current
// value instead of gliding from a stale one.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMinPlaybackRate = 0.01f;
constexpr float kMaxPlaybackRate = 4.0f;
constexpr float kQuarterPi = 0.7853982f;

float clamp_rate(float rate) { return std::clamp(rate, kMinPlaybackRate, kMaxPlaybackRate); }
std::uint32_t command_frames(std::uint32_t frames) { return std::max(frames, kMinRampFrames); }

// Checks index ranges so that `process_buses` can index `buses_` directly; the order itself is
// taken as given.
bool routing_is_valid(const Routing& routing) {
  if (routing.count > kBusCount) return false;
  for (std::size_t i = 0; i < routing.count; ++i) {
    if (routing.order[i] >= kBusCount) return false;
  }
  for (std::uint8_t parent : routing.parent) {
    if (parent >= kBusCount && parent != kDeviceOutput) return false;
  }
  return true;
}

}  // namespace

RenderState::RenderState(RenderSeed seed)
    : commands_(std::move(seed.commands)),
      returns_(std::move(seed.returns)),
      stats_(std::move(seed.stats)),
      voices_(seed.voice_slots),
      buses_(kBusCount),
      routing_(routing_is_valid(seed.routing) ? seed.routing : Routing{}),
      spatializer_(std::move(seed.spatializer)),
      sample_rate_(static_cast<float>(seed.sample_rate)) {}

RenderState::~RenderState() = default;

// Buffer lengths need not match quanta: `read_position_` keeps the place in `master_`, and frames
// left over open the next call. Mono gets the average of left and right; channels past the second
// are silent. A partial last frame counts as whole: 5 samples at 2 channels return (5 + 1) / 2 =
// 3.
std::size_t RenderState::render(std::span<float> output, std::size_t channels) {
  const std::size_t ch = std::max<std::size_t>(1, channels);
  std::size_t written = 0;
  while (written < output.size()) {
    if (read_position_ == kQuantumFrames) render_quantum();
    const float left = master_[2 * read_position_];
    const float right = master_[2 * read_position_ + 1];
    ++read_position_;
    const std::size_t k = std::min(ch, output.size() - written);
    if (k == 1) {
      output[written++] = (left + right) * 0.5f;
    } else {
      output[written++] = left;
      output[written++] = right;
      for (std::size_t i = 2; i < k; ++i) output[written++] = 0.0f;
    }
  }
  const std::size_t frames = (output.size() + ch - 1) / ch;
  stats_->frames_delivered.fetch_add(frames, std::memory_order_relaxed);
  return frames;
}

// The order matters: commands come first so they shape this quantum, bus buffers are cleared
// before voices add to them, and voices are mixed before the buses run, so effects see the full
// voice mix.
void RenderState::render_quantum() {
  // The count of finished quanta is raised at the end, so `now_` is the stream frame at which this
  // quantum starts.
  now_ = stats_->quanta_rendered.load(std::memory_order_relaxed) * kQuantumFrames;
  while (auto command = commands_.pop()) handle(*command);
  // The move empties the parking spot, so a chain refused again can be parked again.
  if (parked_chain_) return_chain(std::move(parked_chain_));
  for (BusState& bus : buses_) {
    bus.left.fill(0.0f);
    bus.right.fill(0.0f);
  }
  std::uint32_t active = 0;
  for (std::uint32_t slot = 0; slot < voices_.size(); ++slot) {
    if (voices_[slot].state == VoiceState::Free) continue;
    ++active;
    process_voice(slot);
  }
  process_buses();
  stats_->active_voices.store(active, std::memory_order_relaxed);
  stats_->quanta_rendered.fetch_add(1, std::memory_order_relaxed);
  read_position_ = 0;
}

// The generation tells apart successive voices in one slot: a command meant for an earlier voice
// no longer matches and gets null, which the handlers take as nothing to do.
VoiceSlot* RenderState::valid_voice(std::uint32_t slot, std::uint32_t generation) {
  if (slot >= voices_.size()) return nullptr;
  VoiceSlot& voice = voices_[slot];
  if (voice.generation != generation || voice.state == VoiceState::Free) return nullptr;
  return &voice;
}

void RenderState::reset_spatializer_voice(std::uint16_t voice) {
  if (spatializer_) spatializer_->reset_voice(voice);
}

// Moves the source into raw storage and runs no destructor on it there, so what it owns is not
// freed on the audio thread. An earlier occupant is overwritten in the same way.
void RenderState::forget(VoiceSource source) {
  std::construct_at(reinterpret_cast<VoiceSource*>(forgotten_), std::move(source));
  stats_->returns_lost.fetch_add(1, std::memory_order_relaxed);
}

// Unlike in `release`, the slot is not available for the source to wait in, so a refused push
// gives it up for good.
void RenderState::return_replaced_source(VoiceSource source, std::uint32_t slot, std::uint32_t generation) {
  auto pushed = returns_.push(ReturnedVoice{std::move(source), slot, generation});
  if (!pushed) forget(std::move(std::get<ReturnedVoice>(pushed.error()).source));
}

// One refused chain can wait in `parked_chain_` for the next quantum's retry; another refused
// while that spot is taken is given up.
void RenderState::return_chain(std::unique_ptr<EffectChain> chain) {
  auto pushed = returns_.push(std::move(chain));
  if (pushed) return;
  auto& refused = std::get<std::unique_ptr<EffectChain>>(pushed.error());
  if (!parked_chain_) {
    parked_chain_ = std::move(refused);
  } else {
    // Kept alive for good rather than freed here.
    (void)refused.release();
    stats_->returns_lost.fetch_add(1, std::memory_order_relaxed);
  }
}

// Expects a voice in state `Finished`. The slot turns `Free` only once the queue has accepted the
// source; until then the unchanged state is what brings `process_voice` back here.
void RenderState::release(std::uint32_t slot) {
  VoiceSlot& voice = voices_[slot];
  auto pushed = returns_.push(ReturnedVoice{std::exchange(voice.source, VoiceSource{}), slot, voice.generation});
  if (!pushed) {
    // Tried again next quantum; the voice waits, finished.
    voice.source = std::move(std::get<ReturnedVoice>(pushed.error()).source);
    return;
  }
  voice.state = VoiceState::Free;
  if (voice.spatializer_attached == 1) {
    voice.spatializer_attached = 0;
    reset_spatializer_voice(voice.spatializer_voice);
  }
}

// An absent send or unknown bus switches off at once, whatever `frames` says. A new bus starts
// from gain 0, while a new level on the same bus glides from the current value. An active send's
// bus stays below `kBusCount`, which lets the mixing loops index `buses_` directly.
void RenderState::set_send(SendState& send, const SendSlot& slot, std::uint32_t frames) {
  if (!slot.present || slot.bus >= kBusCount) {
    send.active = false;
    send.gain.start = send.gain.target = 0.0f;
    send.gain.length = send.gain.position = 0;
    return;
  }
  if (!send.active || send.bus != slot.bus) {
    send.gain.start = send.gain.target = 0.0f;  // fade in from silence
    send.gain.length = send.gain.position = 0;
  }
  send.bus = slot.bus;
  send.active = true;
  send.gain.retarget(slot.gain, command_frames(frames));
}

// Starts a voice in the slot the command names, taking it over if occupied. An out-of-range slot
// or bus sends the source straight back; the bus check here is what lets `process_voice` index
// `buses_` directly.
void RenderState::play(command::Play& play) {
  if (play.slot >= voices_.size() || play.bus >= kBusCount) {
    return_replaced_source(std::move(play.source), play.slot, play.generation);
    return;
  }
  VoiceSlot& voice = voices_[play.slot];
  if (voice.state != VoiceState::Free) {
    // The old source goes back under the old generation, so this must come before the new one is
    // assigned.
    VoiceSource old = std::exchange(voice.source, VoiceSource{});
    if (voice.spatializer_attached != 0) reset_spatializer_voice(voice.spatializer_voice);
    return_replaced_source(std::move(old), play.slot, voice.generation);
  }
  voice.generation = play.generation;
  voice.state = VoiceState::Playing;
  voice.source = std::move(play.source);
  voice.bus = play.bus;
  for (std::size_t i = 0; i < kSendSlots; ++i) {
    SendState& send = voice.sends[i];
    const SendSlot& slot = play.sends[i];
    send.active = slot.present && slot.bus < kBusCount;
    send.bus = send.active ? slot.bus : 0;
    send.gain.rest_at(send.active ? slot.gain : 0.0f);
  }
  // Gain and sends start at their set values; the fade alone shapes the onset, and its length is
  // used without the minimum that commands get.
  voice.gain.rest_at(play.gain);
  if (play.fade_in_frames != 0) {
    voice.fade.start = 0.0f;
    voice.fade.target = 1.0f;
    voice.fade.length = play.fade_in_frames;
    voice.fade.position = 0;
  } else {
    voice.fade.rest_at(1.0f);
  }
  voice.rate.rest_at(clamp_rate(play.rate));
  // Without this the first rate glide would start from the rate the slot last used.
  voice.rate_now = voice.rate.target;
  voice.looping = play.looping;
  voice.loop_start = play.loop_start;
  voice.loop_end = play.loop_end;
  voice.spatial = play.spatial;
  voice.spatializer_attached = play.spatializer;
  voice.spatializer_voice = play.spatializer_voice;
  voice.spatial_gain_prev = kNaN;
  voice.pan_prev = {kNaN, kNaN};
  voice.air_cutoff_prev = 20000.0f;
  voice.air_filter = {};
  voice.start_at = play.start_time != 0 ? play.start_time : now_;
  if (play.spatializer == 1) reset_spatializer_voice(play.spatializer_voice);
}

// `std::visit` needs an overload for each command type, so a new type without one does not
// compile. Commands are taken by reference because some handlers move a source or chain out of
// them.
void RenderState::handle(EngineCommand& command) {
  struct Visitor {
    RenderState& state;

    void operator()(command::Play& c) const { state.play(c); }
    void operator()(command::Stop& c) const {
      VoiceSlot* voice = state.valid_voice(c.slot, c.generation);
      if (voice == nullptr || voice->state == VoiceState::Finished) return;
      // A paused voice is not rendered, so a fade would not advance. With the fade resting at 0 in
      // state `Stopping`, `process_voice` renders silence and finishes the voice.
      if (voice->state == VoiceState::Paused) {
        voice->state = VoiceState::Stopping;
        voice->fade.start = voice->fade.target = 0.0f;  // silent at once
        voice->fade.length = voice->fade.position = 0;
        return;
      }
      voice->state = VoiceState::Stopping;
      voice->fade.retarget(0.0f, command_frames(c.fade_frames));
    }
    void operator()(command::Pause& c) const {
      VoiceSlot* voice = state.valid_voice(c.slot, c.generation);
      if (voice == nullptr || voice->state != VoiceState::Playing) return;
      voice->state = VoiceState::Pausing;
      voice->fade.retarget(0.0f, command_frames(c.fade_frames));
    }
    void operator()(command::Resume& c) const {
      VoiceSlot* voice = state.valid_voice(c.slot, c.generation);
      if (voice == nullptr || (voice->state != VoiceState::Pausing && voice->state != VoiceState::Paused)) return;
      voice->state = VoiceState::Playing;
      // Also turns round a pause still fading: from 0.3 the fade climbs back to 1 without a jump.
      voice->fade.retarget(1.0f, command_frames(c.fade_frames));
    }
    void operator()(command::Seek& c) const {
      VoiceSlot* voice = state.valid_voice(c.slot, c.generation);
      if (voice == nullptr) return;
      if (auto* sample = std::get_if<VoiceSource::Sample>(&voice->source.kind); sample && sample->data) {
        sample->position = static_cast<double>(std::min(c.frame, sample_frames(*sample->data)));
      } else if (auto* granular = std::get_if<VoiceSource::Granular>(&voice->source.kind); granular && granular->source) {
        granular->source->scan_position =
            static_cast<double>(std::min(c.frame, granular_frames(*granular->source)));
      }
    }
    void operator()(command::SetGain& c) const {
      if (VoiceSlot* voice = state.valid_voice(c.slot, c.generation)) {
        voice->gain.retarget(c.gain, command_frames(c.frames));
      }
    }
    void operator()(command::SetRate& c) const {
      // The 64-frame minimum is not applied: `process_voice` glides from the last rate to the new
      // one across a quantum even when `frames` is 0.
      if (VoiceSlot* voice = state.valid_voice(c.slot, c.generation)) voice->rate.retarget(clamp_rate(c.rate), c.frames);
    }
    void operator()(command::SetSpatial& c) const {
      VoiceSlot* voice = state.valid_voice(c.slot, c.generation);
      if (voice != nullptr && voice->spatial) voice->spatial = c.params;
    }
    void operator()(command::SetGrain& c) const {
      VoiceSlot* voice = state.valid_voice(c.slot, c.generation);
      if (voice == nullptr) return;
      if (auto* granular = std::get_if<VoiceSource::Granular>(&voice->source.kind); granular && granular->source) {
        set_grain(*granular->source, c);
      }
    }
    void operator()(command::SetVoiceSend& c) const {
      VoiceSlot* voice = state.valid_voice(c.slot, c.generation);
      if (voice == nullptr || c.send_index >= kSendSlots) return;
      state.set_send(voice->sends[c.send_index], c.send, c.frames);
    }
    void operator()(command::SetListener& c) const { state.listener_ = c.listener; }
    void operator()(command::SetBusGain& c) const {
      if (c.bus < kBusCount) state.buses_[c.bus].gain.retarget(c.gain, command_frames(c.frames));
    }
    void operator()(command::SetBusMute& c) const {
      // Mute is a separate factor, so unmuting brings back whatever gain and level were set
      // meanwhile.
      if (c.bus < kBusCount) state.buses_[c.bus].mute.retarget(c.muted ? 0.0f : 1.0f, command_frames(c.frames));
    }
    void operator()(command::SetBusLevel& c) const {
      if (c.bus < kBusCount) state.buses_[c.bus].level.retarget(c.level, command_frames(c.frames));
    }
    void operator()(command::SetBusSends& c) const {
      if (c.bus >= kBusCount) return;
      for (std::size_t i = 0; i < kSendSlots; ++i) state.set_send(state.buses_[c.bus].sends[i], c.sends[i], c.frames);
    }
    void operator()(command::SetBusEffects& c) const {
      // A chain for a bus that does not exist is the one thing released here.
      if (c.bus >= kBusCount) return;
      auto previous = std::exchange(state.buses_[c.bus].effects, std::move(c.chain));
      if (previous) state.return_chain(std::move(previous));
    }
    void operator()(command::SetEffectParam& c) const {
      if (c.bus >= kBusCount) return;
      EffectChain* chain = state.buses_[c.bus].effects.get();
      if (chain == nullptr || c.effect_index >= chain->effects.size()) return;
      chain->effects[c.effect_index]->set_param(c.param);
    }
    void operator()(command::SetRouting& c) const {
      if (routing_is_valid(c.routing)) state.routing_ = c.routing;
    }
  };
  std::visit(Visitor{*this}, command);
}

// Renders one quantum of a voice, mixes it, then settles its state. Paused, unstarted and starved
// voices return before the gain and fade ramps advance, so those ramps continue later from where
// they stood.
void RenderState::process_voice(std::uint32_t slot) {
  VoiceSlot& voice = voices_[slot];
  if (voice.state == VoiceState::Paused) return;
  if (voice.state == VoiceState::Finished) {
    release(slot);
    return;
  }

  // Start gate: a sample may start inside this quantum; other sources start on a quantum.
  std::uint64_t offset = 0;
  bool started = true;
  if (voice.source.is<VoiceSource::Sample>()) {
    if (voice.start_at >= now_ + kQuantumFrames) {
      started = false;
    } else if (voice.start_at > now_) {
      offset = voice.start_at - now_;
    }
  } else {
    started = voice.start_at <= now_;
  }
  if (!started) {
    // The fade does not run before the start, so a stop has to finish the voice here; the slot is
    // released next quantum.
    if (voice.state == VoiceState::Stopping) voice.state = VoiceState::Finished;
    return;
  }

  SpatialFrame spatial;
  if (voice.spatial) spatial = spatialize(*voice.spatial, listener_);

  voice.rate.advance();
  // Clamped again because Doppler can push the product out of range: 4 × 1.2 = 4.8 becomes 4. `r0`
  // is the rate the last quantum ended on, so the glide has no step at the boundary.
  const double r1 = std::clamp(static_cast<double>(voice.rate.value()) * spatial.doppler, 0.01, 4.0);
  const double r0 = voice.rate_now;
  voice.rate_now = r1;

  // An empty source keeps this default: one silent quantum, then finished.
  SourceOutput out{1, true};
  if (auto* sample = std::get_if<VoiceSource::Sample>(&voice.source.kind)) {
    out = render_sample(*sample, SampleLoop{voice.looping, voice.loop_start, voice.loop_end}, r0, r1, offset,
                        voice_left_, voice_right_);
  } else if (auto* stream = std::get_if<VoiceSource::Stream>(&voice.source.kind)) {
    const StreamStatus status = stream->reader.render(r0, r1, voice_left_, voice_right_);
    // Starved: silent this quantum, with gains, sends and state held until data comes.
    if (status == StreamStatus::Underrun) return;
    out = SourceOutput{stream->reader.channels() >= 2 ? 2u : 1u, status == StreamStatus::Finished};
  } else if (auto* granular = std::get_if<VoiceSource::Granular>(&voice.source.kind); granular && granular->source) {
    out = SourceOutput{2, render_granular(*granular->source, r0, r1, voice.looping, voice_left_, voice_right_)};
  } else {
    voice_left_.fill(0.0f);
    voice_right_.fill(0.0f);
  }

  // Reading each ramp before and after `advance` gives its values at both edges of the quantum,
  // and the products form one line: fade 1 to 0.5 with gain 0.8 and spatial gain 1 goes from 0.8
  // to 0.4. The next quantum picks up at the end values, so no step is heard.
  const float g0 = voice.gain.value();
  voice.gain.advance();
  const float g1 = voice.gain.value();
  const float f0 = voice.fade.value();
  voice.fade.advance();
  const float f1 = voice.fade.value();
  const float s_prev = std::isnan(voice.spatial_gain_prev) ? spatial.gain : voice.spatial_gain_prev;
  const float line0 = f0 * g0 * s_prev;
  const float line1 = f1 * g1 * spatial.gain;
  voice.spatial_gain_prev = spatial.gain;

  std::span<float, kQuantumFrames> left = voice_left_;
  std::span<float, kQuantumFrames> right = voice_right_;
  if (!voice.spatial) {
    apply_gain_line(voice_left_, line0, line1);
    if (out.channels == 2) {
      apply_gain_line(voice_right_, line0, line1);
    } else {
      voice_right_ = voice_left_;
    }
  } else {
    for (std::size_t i = 0; i < kQuantumFrames; ++i) {
      spatial_mono_[i] = out.channels == 2 ? (voice_left_[i] + voice_right_[i]) * 0.5f : voice_left_[i];
    }
    // Occlusion muffles the voice; once clear again the filter forgets what it held.
    if (spatial.cutoff < 20000.0f || voice.air_cutoff_prev < 20000.0f) {
      state_variable_filter(voice.air_filter, spatial_mono_, 0, voice.air_cutoff_prev, spatial.cutoff, 0.707f,
                            sample_rate_);
      if (spatial.cutoff >= 20000.0f) voice.air_filter = {};
    }
    voice.air_cutoff_prev = spatial.cutoff;
    apply_gain_line(spatial_mono_, line0, line1);
    if (voice.spatial->use_spatializer && voice.spatializer_attached != 0 && spatializer_) {
      spatializer_->process(voice.spatializer_voice, spatial_mono_, spatial.direction, spatial_left_, spatial_right_);
    } else {
      const float pan = std::clamp(spatial.direction[0], -1.0f, 1.0f);
      // Equal-power pan: the squares of the two gains sum to 1. Pan 0 gives about 0.707 on both
      // sides; pan 1 gives left 0 and right 1.
      const float theta = (pan + 1.0f) * kQuarterPi;
      const float gl = std::cos(theta);
      const float gr = std::sin(theta);
      const float pl = std::isnan(voice.pan_prev[0]) ? gl : voice.pan_prev[0];
      const float pr = std::isnan(voice.pan_prev[1]) ? gr : voice.pan_prev[1];
      spatial_left_.fill(0.0f);
      spatial_right_.fill(0.0f);
      add_with_gain_line(spatial_left_, spatial_mono_, pl, gl);
      add_with_gain_line(spatial_right_, spatial_mono_, pr, gr);
      voice.pan_prev = {gl, gr};
    }
    left = spatial_left_;
    right = spatial_right_;
  }

  BusState& bus = buses_[voice.bus];
  for (std::size_t i = 0; i < kQuantumFrames; ++i) {
    bus.left[i] += left[i];
    bus.right[i] += right[i];
  }
  // Sends take the signal after gain, fade and panning, so a fading voice fades in its sends too.
  for (SendState& send : voice.sends) {
    if (!send.active) continue;
    const float h0 = send.gain.value();
    send.gain.advance();
    const float h1 = send.gain.value();
    add_with_gain_line(buses_[send.bus].left, left, h0, h1);
    add_with_gain_line(buses_[send.bus].right, right, h0, h1);
  }

  // A ramp at rest returns its exact target, so comparing with 0 is reliable. A pause that has
  // reached silence wins over a source that has just ended, which keeps the voice resumable. A
  // source that ends during a running fade finishes the voice without waiting for the fade.
  if (voice.fade.at_rest()) {
    const float v = voice.fade.value();
    if (voice.state == VoiceState::Pausing) {
      if (v == 0.0f) {
        voice.state = VoiceState::Paused;
      } else if (out.finished) {
        voice.state = VoiceState::Finished;
      }
    } else if (voice.state == VoiceState::Stopping) {
      if (v == 0.0f || out.finished) voice.state = VoiceState::Finished;
    } else if (out.finished) {
      voice.state = VoiceState::Finished;
    }
  } else if (out.finished) {
    voice.state = VoiceState::Finished;
  }
  if (voice.state == VoiceState::Finished) release(slot);
}

// A bus passes its signal on as it is processed, so its parent and send targets must come later in
// `routing_.order` to carry it this quantum; what is added to an already processed bus is cleared
// when the next quantum starts.
void RenderState::process_buses() {
  // Several buses may write the device output: each adds into the master, clipped once at the
  // end, so one such bus gives exactly its clipped signal and a second is not lost.
  master_.fill(0.0f);
  for (std::size_t i = 0; i < routing_.count; ++i) {
    const std::uint8_t b = routing_.order[i];
    BusState& bus = buses_[b];
    if (bus.effects) {
      // Effects run in place even when no voice feeds the bus, so tails can ring out.
      for (const auto& effect : bus.effects->effects) {
        const std::optional<std::uint8_t> key = effect->sidechain_bus();
        // An effect keyed to its own bus or an unknown one gets no sidechain. Otherwise it reads
        // what the key bus holds at this moment: its processed signal if that bus came earlier in
        // the order, else only the input gathered so far.
        if (key && *key != b && *key < kBusCount) {
          const Sidechain sidechain{buses_[*key].left, buses_[*key].right};
          effect->process(bus.left, bus.right, sample_rate_, &sidechain);
        } else {
          effect->process(bus.left, bus.right, sample_rate_, nullptr);
        }
      }
    }
    const float b0 = bus.gain.value() * bus.mute.value() * bus.level.value();
    bus.gain.advance();
    bus.mute.advance();
    bus.level.advance();
    const float b1 = bus.gain.value() * bus.mute.value() * bus.level.value();
    apply_gain_line(bus.left, b0, b1);
    apply_gain_line(bus.right, b0, b1);
    for (std::size_t j = 0; j < kQuantumFrames; ++j) {
      // A NaN or infinity would spread through sends and parents, and the final clamp lets NaN
      // through, so such samples become silence here.
      if (!std::isfinite(bus.left[j])) bus.left[j] = 0.0f;
      if (!std::isfinite(bus.right[j])) bus.right[j] = 0.0f;
    }
    for (SendState& send : bus.sends) {
      // A send to the bus itself would add its own signal to it again, so it is skipped.
      if (!send.active || send.bus == b) continue;
      const float h0 = send.gain.value();
      send.gain.advance();
      const float h1 = send.gain.value();
      add_with_gain_line(buses_[send.bus].left, bus.left, h0, h1);
      add_with_gain_line(buses_[send.bus].right, bus.right, h0, h1);
    }
    const std::uint8_t parent = routing_.parent[b];
    if (parent == kDeviceOutput) {
      for (std::size_t j = 0; j < kQuantumFrames; ++j) {
        master_[2 * j] += bus.left[j];
        master_[2 * j + 1] += bus.right[j];
      }
    } else {
      BusState& into = buses_[parent];
      for (std::size_t j = 0; j < kQuantumFrames; ++j) {
        into.left[j] += bus.left[j];
        into.right[j] += bus.right[j];
      }
    }
  }
  for (float& s : master_) s = std::clamp(s, -1.0f, 1.0f);
}

}  // namespace vesk_audio
