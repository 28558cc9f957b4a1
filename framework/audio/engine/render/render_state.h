#pragma once
// The audio thread's half of the playback engine. The device's data callback calls `render`;
// everything it touches was allocated when the state was built, and whatever it is done with
// (finished sources, replaced effect chains) goes back through the return ring to be freed on
// the control side. It never allocates, frees, locks or waits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "framework/audio/engine/audio_engine.h"
#include "framework/audio/engine/render/ramp.h"

namespace vesk_audio {

enum class VoiceState : std::uint8_t { Free = 0, Playing = 1, Pausing = 2, Paused = 3, Stopping = 4, Finished = 5 };

// A send of a voice or a bus as the render step runs it.
struct SendState {
  Ramp gain = Ramp::resting(0.0f, RampCurve::Exponential);
  std::uint8_t bus = 0;
  bool active = false;
};

struct VoiceSlot {
  VoiceSource source;
  std::optional<SpatialParams> spatial;  // none: a plain voice
  std::array<SendState, kSendSlots> sends{};
  double rate_now = 1.0;
  std::uint64_t loop_start = 0;
  std::uint64_t loop_end = 0;  // 0: the sample's end
  std::array<float, 2> pan_prev{1.0f, 1.0f};
  std::array<float, 2> air_filter{};  // occlusion low-pass state
  std::uint64_t start_at = 0;
  std::uint16_t spatializer_attached = 0;
  std::uint16_t spatializer_voice = 0;
  Ramp gain = Ramp::resting(1.0f, RampCurve::Exponential);
  Ramp fade = Ramp::resting(1.0f, RampCurve::Exponential);
  Ramp rate = Ramp::resting(1.0f, RampCurve::Geometric);
  std::uint32_t generation = 0;
  float spatial_gain_prev = 1.0f;
  float air_cutoff_prev = 20000.0f;
  bool looping = false;
  VoiceState state = VoiceState::Free;
  std::uint8_t bus = 0;
};

struct BusState {
  std::array<SendState, kSendSlots> sends{};
  std::array<float, kQuantumFrames> left{};
  std::array<float, kQuantumFrames> right{};
  std::unique_ptr<EffectChain> effects;
  Ramp gain = Ramp::resting(1.0f, RampCurve::Exponential);
  Ramp mute = Ramp::resting(1.0f, RampCurve::Linear);
  Ramp level = Ramp::resting(1.0f, RampCurve::Exponential);
};

class RenderState {
 public:
  explicit RenderState(RenderSeed seed);
  RenderState(RenderState&&) = default;
  RenderState& operator=(RenderState&&) = delete;
  ~RenderState();

  // Fills all of `output` (interleaved, any length) from 128-frame stereo quanta, fitted to
  // `channels` (0 counts as 1): a mono device gets the average, channels past the second are
  // silent. Returns the frames touched, ceil(size / channels).
  std::size_t render(std::span<float> output, std::size_t channels);

  const VoiceSlot& voice(std::uint32_t slot) const { return voices_.at(slot); }
  const BusState& bus(std::uint8_t index) const { return buses_.at(index); }
  const Listener& listener() const { return listener_; }
  const Routing& routing() const { return routing_; }
  std::uint64_t now() const { return now_; }

 private:
  void render_quantum();
  void handle(EngineCommand& command);
  void play(command::Play& play);
  void set_send(SendState& send, const SendSlot& slot, std::uint32_t frames);
  VoiceSlot* valid_voice(std::uint32_t slot, std::uint32_t generation);
  void return_chain(std::unique_ptr<EffectChain> chain);
  void return_replaced_source(VoiceSource source, std::uint32_t slot, std::uint32_t generation);
  void forget(VoiceSource source);
  void release(std::uint32_t slot);
  void process_voice(std::uint32_t slot);
  void process_buses();
  void reset_spatializer_voice(std::uint16_t voice);

  RingConsumer<EngineCommand> commands_;
  RingProducer<ReturnedItem> returns_;
  std::shared_ptr<EngineStats> stats_;
  std::vector<VoiceSlot> voices_;
  std::vector<BusState> buses_;
  Routing routing_;
  Listener listener_;
  std::unique_ptr<Spatializer> spatializer_;
  float sample_rate_ = 48000.0f;
  std::uint64_t now_ = 0;
  std::array<float, 2 * kQuantumFrames> master_{};
  std::size_t read_position_ = kQuantumFrames;
  std::array<float, kQuantumFrames> voice_left_{};
  std::array<float, kQuantumFrames> voice_right_{};
  std::array<float, kQuantumFrames> spatial_mono_{};
  std::array<float, kQuantumFrames> spatial_left_{};
  std::array<float, kQuantumFrames> spatial_right_{};
  std::unique_ptr<EffectChain> parked_chain_;
  // Where a source that found the return ring full is moved so that it is never destroyed on
  // this thread: each one overwrites the last without running its destructor, which keeps its
  // references (and so its data) alive for good rather than freeing them here.
  alignas(VoiceSource) std::byte forgotten_[sizeof(VoiceSource)];
};

}  // namespace vesk_audio
