#pragma once
// The effects a bus chain runs: one record per effect with the common wet mix and bypass frame,
// and the kind's own state. Effects are built here, on the control side, with everything they
// will ever need allocated; on the audio thread they only process and take parameter changes.
//
// Construction defaults (each overridable through the settings records):
// - equalizer: a low shelf at 100 Hz (q 0.707), a peak at 1 kHz (q 1) and a high shelf at 8 kHz
//   (q 0.707), all at 0 dB;
// - filter: low-pass at 1 kHz, q 0.707;
// - compressor: threshold −18 dB, ratio 4, knee 6 dB, makeup 0 dB, attack 10 ms and release
//   100 ms as per-sample smoothing factors exp(−1 / (time × rate));
// - delay: lines of 2 s plus 2 samples, 250 ms, feedback 0.3, damping 0.5;
// - reverb: see reverb.h;
// - convolver: the response cut into blocks of 128 from its first sample.
// A new effect is fully wet (mix 1), not bypassed, with no sidechain.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "framework/audio/dsp/convolver/convolver.h"
#include "framework/audio/dsp/delay/delay_line.h"
#include "framework/audio/dsp/dynamics/compressor.h"
#include "framework/audio/dsp/reverb/reverb.h"
#include "framework/audio/engine/audio_error.h"
#include "framework/audio/engine/effect/filters.h"
#include "framework/audio/engine/effect_chain.h"
#include "framework/audio/engine/render/ramp.h"

namespace vesk_audio {

// The parameter kinds of a SetEffectParam command.
enum class EffectParamKind : std::uint8_t {
  Mix = 0,
  Bypass = 1,
  FilterCutoff = 2,
  FilterQ = 3,
  EqBand = 4,
  DelayTime = 5,
  DelayFeedback = 6,
  ReverbDecay = 7,
  CompressorThreshold = 8,
};

struct EqBand {
  std::array<float, 2> left{};
  std::array<float, 2> right{};
  float freq = 1000.0f;
  float q = 0.707f;
  float gain_db = 0.0f;
  std::uint8_t shape = 4;
  BiquadCoefficients coeffs;
  Ramp freq_ramp = Ramp::resting(1000.0f, RampCurve::Geometric);
  Ramp gain_ramp = Ramp::resting(0.0f, RampCurve::Linear);
  Ramp q_ramp = Ramp::resting(0.707f, RampCurve::Linear);
};

struct EqBandSettings {
  float freq = 1000.0f;
  float q = 0.707f;
  float gain_db = 0.0f;
  std::uint8_t shape = 4;  // 0 low-pass .. 6 high shelf
};

struct Equalizer {
  std::vector<EqBand> bands;
};
struct Filter {
  std::array<float, 2> left{};
  std::array<float, 2> right{};
  float q = 0.707f;
  Ramp cutoff = Ramp::resting(1000.0f, RampCurve::Geometric);
  std::uint32_t mode = 0;
};
struct Compressor {
  CompressorState state;
};
struct Delay {
  DelayState state;
};
struct Reverb {
  ReverbState state;
};
struct Convolver {
  ChannelConvolver left;
  ChannelConvolver right;
};

using EffectKind = std::variant<Equalizer, Filter, Compressor, Delay, Reverb, Convolver>;

class BusEffect : public Effect {
 public:
  explicit BusEffect(EffectKind kind, float sample_rate);

  void process(std::span<float, kQuantumFrames> left, std::span<float, kQuantumFrames> right, float sample_rate,
               const Sidechain* sidechain) override;
  void set_param(const EffectParam& param) override;
  std::optional<std::uint8_t> sidechain_bus() const override {
    return sidechain_enabled ? std::optional<std::uint8_t>(sidechain_bus_index) : std::nullopt;
  }

  std::vector<float> wet_left;
  std::vector<float> wet_right;
  EffectKind kind;
  Ramp mix = Ramp::resting(1.0f, RampCurve::Linear);
  bool sidechain_enabled = false;
  std::uint8_t sidechain_bus_index = 0;
  bool bypass = false;
  float sample_rate;  // for parameters given in seconds
};

// Runs the kind over the wet copies and crossfades them into the buffers by the mix.
void process_effect(BusEffect& effect, std::span<float, kQuantumFrames> left, std::span<float, kQuantumFrames> right,
                    const Sidechain* sidechain, float sample_rate);

struct CompressorSettings {
  float threshold_db = -18.0f;
  float ratio = 4.0f;
  float knee_db = 6.0f;
  float makeup_db = 0.0f;
  float attack_seconds = 0.010f;
  float release_seconds = 0.100f;
  std::optional<std::uint8_t> sidechain_bus;
};

struct DelaySettings {
  std::uint32_t line_samples = 0;  // 0: 2 s at the rate, plus 2
  float time_seconds = 0.25f;
  float feedback = 0.3f;
  float damping = 0.5f;
};

std::unique_ptr<BusEffect> make_equalizer(float sample_rate, std::vector<EqBandSettings> bands = {
                                                                 {100.0f, 0.707f, 0.0f, 5},
                                                                 {1000.0f, 1.0f, 0.0f, 4},
                                                                 {8000.0f, 0.707f, 0.0f, 6},
                                                             });
std::unique_ptr<BusEffect> make_filter(float sample_rate, std::uint32_t mode = 0, float cutoff = 1000.0f,
                                       float q = 0.707f);
std::unique_ptr<BusEffect> make_compressor(float sample_rate, const CompressorSettings& settings = {});
std::unique_ptr<BusEffect> make_delay(float sample_rate, const DelaySettings& settings = {});
std::unique_ptr<BusEffect> make_reverb(float sample_rate, const ReverbSettings& settings = {});
// A response without taps is refused; an empty right channel uses the left one.
std::expected<std::unique_ptr<BusEffect>, AudioError> make_convolver(float sample_rate, std::span<const float> left,
                                                                     std::span<const float> right = {});

}  // namespace vesk_audio
