/*
 * Builds bus effects from their settings and runs them one quantum at a time. The make functions
 * allocate the state and put every ramp at rest on its starting value; afterwards set_param
 * retargets those ramps and process_effect advances them. Processing copies the dry input to the
 * wet buffers, lets the held kind work on them, then blends wet and dry by the mix. A parameter
 * meant for another kind of effect is ignored.
 */
#include "framework/audio/engine/effect/bus_effect.h"

#include <algorithm>
#include <cmath>

namespace vesk_audio {

namespace {

using Buffer = std::span<float, kQuantumFrames>;
using ConstBuffer = std::span<const float, kQuantumFrames>;

// Even a request for 0 frames becomes a ramp of at least kMinRampFrames, so a ramped parameter
// does not jump.
std::uint32_t param_frames(std::uint32_t frames) { return std::max(frames, kMinRampFrames); }

void run_equalizer(Equalizer& eq, Buffer left, Buffer right, float sample_rate) {
  for (EqBand& band : eq.bands) {
    // Coefficients cost several trigonometric and power calls, so they are worked out again only
    // while a ramp of the band is moving. The bands run in series, each one filtering the output
    // of the band before.
    if (!band.freq_ramp.at_rest() || !band.gain_ramp.at_rest() || !band.q_ramp.at_rest()) {
      band.freq_ramp.advance();
      band.gain_ramp.advance();
      band.q_ramp.advance();
      band.coeffs = cookbook_coefficients(band.shape, band.freq_ramp.value(), band.q_ramp.value(),
                                          band.gain_ramp.value(), sample_rate);
    }
    biquad(band.left, band.coeffs, left);
    biquad(band.right, band.coeffs, right);
  }
}

void run_filter(Filter& f, Buffer left, Buffer right, float sample_rate) {
  // The cutoff is read on both sides of a single advance, so left and right glide over the same
  // range. Advancing once per channel would run the ramp at double speed.
  const float c0 = f.cutoff.value();
  f.cutoff.advance();
  const float c1 = f.cutoff.value();
  state_variable_filter(f.left, left, f.mode, c0, c1, f.q, sample_rate);
  state_variable_filter(f.right, right, f.mode, c0, c1, f.q, sample_rate);
}

}  // namespace

BusEffect::BusEffect(EffectKind k, float rate)
    : wet_left(kQuantumFrames, 0.0f), wet_right(kQuantumFrames, 0.0f), kind(std::move(k)), sample_rate(rate) {}

void BusEffect::process(Buffer left, Buffer right, float rate, const Sidechain* sidechain) {
  process_effect(*this, left, right, sidechain, rate);
}

void process_effect(BusEffect& effect, Buffer left, Buffer right, const Sidechain* sidechain, float sample_rate) {
  const float m0 = effect.mix.value();
  // The mix advances before the early return, so its ramp keeps time even while the effect is
  // bypassed.
  effect.mix.advance();
  const float m1 = effect.mix.value();
  // The effect's own state stands still while it is skipped: a delay line, for example, neither
  // records nor plays. Both ends of the mix must be 0, or the first quantum of a fade-in would be
  // lost.
  if (effect.bypass || (m0 == 0.0f && m1 == 0.0f)) return;
  const Buffer wet_left(effect.wet_left.data(), kQuantumFrames);
  const Buffer wet_right(effect.wet_right.data(), kQuantumFrames);
  // The dry signal has to survive until the crossfade, so the kinds write their result to these
  // copies only.
  std::copy(left.begin(), left.end(), wet_left.begin());
  std::copy(right.begin(), right.end(), wet_right.begin());

  struct Visitor {
    Buffer left, right, wet_left, wet_right;
    const Sidechain* sidechain;
    float rate;
    void operator()(Equalizer& eq) const { run_equalizer(eq, wet_left, wet_right, rate); }
    void operator()(Filter& f) const { run_filter(f, wet_left, wet_right, rate); }
    void operator()(Compressor& c) const {
      // Without a sidechain the compressor is keyed by its own dry input.
      const ConstBuffer key_left = sidechain ? sidechain->left : ConstBuffer(left);
      const ConstBuffer key_right = sidechain ? sidechain->right : ConstBuffer(right);
      process_compressor(c.state, left, right, key_left, key_right, wet_left, wet_right);
    }
    void operator()(Delay& d) const { process_delay(d.state, wet_left, wet_right); }
    void operator()(Reverb& r) const { process_reverb(r.state, left, right, wet_left, wet_right); }
    void operator()(Convolver& c) const {
      c.left.process(left, wet_left);
      c.right.process(right, wet_right);
    }
  };
  std::visit(Visitor{left, right, wet_left, wet_right, sidechain, sample_rate}, effect.kind);

  for (std::size_t i = 0; i < kQuantumFrames; ++i) {
    // The weight starts at m0 and stops one step short of m1, where the next quantum begins. For a
    // mix going from 0 to 1 over the quantum, frame 64 gets 0.5.
    const float m = m0 + (m1 - m0) / static_cast<float>(kQuantumFrames) * static_cast<float>(i);
    left[i] = left[i] + (wet_left[i] - left[i]) * m;
    right[i] = right[i] + (wet_right[i] - right[i]) * m;
  }
}

void BusEffect::set_param(const EffectParam& p) {
  const std::uint32_t frames = param_frames(p.frames);
  switch (static_cast<EffectParamKind>(p.kind)) {
    case EffectParamKind::Mix: mix.retarget(std::clamp(p.value, 0.0f, 1.0f), frames); return;
    // The switch travels in sub_index, not in value, and takes effect without a ramp.
    case EffectParamKind::Bypass: bypass = p.sub_index != 0; return;
    case EffectParamKind::FilterCutoff:
      if (auto* f = std::get_if<Filter>(&kind)) f->cutoff.retarget(std::max(p.value, 10.0f), frames);
      return;
    case EffectParamKind::FilterQ:
      if (auto* f = std::get_if<Filter>(&kind)) f->q = std::max(p.value, 0.05f);
      return;
    case EffectParamKind::EqBand:
      if (auto* eq = std::get_if<Equalizer>(&kind); eq && p.sub_index < eq->bands.size()) {
        EqBand& band = eq->bands[p.sub_index];
        band.freq = p.value;
        band.q = p.value2;
        band.gain_db = p.value3;
        // Only the low byte names the shape, so 0x104 selects shape 4. The coefficients are left
        // alone here; run_equalizer derives them from the new shape as the ramps move.
        band.shape = static_cast<std::uint8_t>(p.shape & 0xffu);
        band.freq_ramp.retarget(p.value, frames);
        band.q_ramp.retarget(p.value2, frames);
        band.gain_ramp.retarget(p.value3, frames);
      }
      return;
    case EffectParamKind::DelayTime:
      if (auto* d = std::get_if<Delay>(&kind)) {
        // Seconds become frames at the effect's rate, so 0.25 s at 48000 Hz is 12000. The upper
        // limit keeps the read position inside the allocated line.
        d->state.time.retarget(std::clamp(p.value * sample_rate, 1.0f, delay_time_limit(d->state)), frames);
      }
      return;
    case EffectParamKind::DelayFeedback:
      // Feedback stays below 1, so each repeat is weaker than the last.
      if (auto* d = std::get_if<Delay>(&kind)) d->state.feedback.retarget(std::clamp(p.value, 0.0f, 0.98f), frames);
      return;
    case EffectParamKind::ReverbDecay:
      if (auto* r = std::get_if<Reverb>(&kind)) set_reverb_decay(r->state, p.value);
      return;
    case EffectParamKind::CompressorThreshold:
      if (auto* c = std::get_if<Compressor>(&kind)) c->state.threshold_db = p.value;
      return;
  }
}

std::unique_ptr<BusEffect> make_equalizer(float sample_rate, std::vector<EqBandSettings> bands) {
  Equalizer eq;
  for (const EqBandSettings& s : bands) {
    EqBand band;
    band.freq = s.freq;
    band.q = s.q;
    band.gain_db = s.gain_db;
    band.shape = s.shape;
    band.freq_ramp = Ramp::resting(s.freq, RampCurve::Geometric);
    band.gain_ramp = Ramp::resting(s.gain_db, RampCurve::Linear);
    band.q_ramp = Ramp::resting(s.q, RampCurve::Linear);
    // These must be computed now: the ramps start at rest, and run_equalizer would otherwise go on
    // using the default coefficients, which pass the signal unchanged.
    band.coeffs = cookbook_coefficients(s.shape, s.freq, s.q, s.gain_db, sample_rate);
    eq.bands.push_back(band);
  }
  return std::make_unique<BusEffect>(std::move(eq), sample_rate);
}

std::unique_ptr<BusEffect> make_filter(float sample_rate, std::uint32_t mode, float cutoff, float q) {
  Filter f;
  f.mode = mode;
  f.q = std::max(q, 0.05f);
  f.cutoff = Ramp::resting(std::max(cutoff, 10.0f), RampCurve::Geometric);
  return std::make_unique<BusEffect>(std::move(f), sample_rate);
}

std::unique_ptr<BusEffect> make_compressor(float sample_rate, const CompressorSettings& s) {
  auto smoothing = [&](float seconds) {
    // 10 ms at 48000 Hz gives exp(-1/480), about 0.998. A time of 0 would divide by zero, so it
    // maps to 0, which means no smoothing.
    return seconds > 0.0f ? std::exp(-1.0f / (seconds * sample_rate)) : 0.0f;
  };
  Compressor c;
  c.state.threshold_db = s.threshold_db;
  c.state.ratio = s.ratio;
  c.state.knee_db = s.knee_db;
  c.state.makeup_db = s.makeup_db;
  c.state.attack_coeff = smoothing(s.attack_seconds);
  c.state.release_coeff = smoothing(s.release_seconds);
  auto effect = std::make_unique<BusEffect>(std::move(c), sample_rate);
  if (s.sidechain_bus) {
    effect->sidechain_enabled = true;
    effect->sidechain_bus_index = *s.sidechain_bus;
  }
  return effect;
}

std::unique_ptr<BusEffect> make_delay(float sample_rate, const DelaySettings& s) {
  const std::size_t length =
      s.line_samples != 0 ? s.line_samples : static_cast<std::size_t>(2.0f * sample_rate) + 2;
  Delay d;
  d.state.left = DelayLine::with_length(length, 3);
  d.state.right = DelayLine::with_length(length, 3);
  d.state.damping = std::clamp(s.damping, 0.0f, 1.0f);
  // The lines have to exist before this point, since the time limit is derived from the state that
  // holds them.
  d.state.time =
      Ramp::resting(std::clamp(s.time_seconds * sample_rate, 1.0f, delay_time_limit(d.state)), RampCurve::Linear);
  d.state.feedback = Ramp::resting(std::clamp(s.feedback, 0.0f, 0.98f), RampCurve::Linear);
  return std::make_unique<BusEffect>(std::move(d), sample_rate);
}

std::unique_ptr<BusEffect> make_reverb(float sample_rate, const ReverbSettings& settings) {
  return std::make_unique<BusEffect>(Reverb{make_reverb_state(sample_rate, settings)}, sample_rate);
}

std::expected<std::unique_ptr<BusEffect>, AudioError> make_convolver(float sample_rate, std::span<const float> left,
                                                                     std::span<const float> right) {
  // ChannelConvolver aborts on an empty response, so that case is turned into an error before one
  // is built.
  if (left.empty()) return std::unexpected(AudioError::invalid_argument("impulse response has no samples"));
  const std::span<const float> second = right.empty() ? left : right;
  // Each channel gets its own convolver even when the response is shared, because each keeps its
  // own input history.
  return std::make_unique<BusEffect>(Convolver{ChannelConvolver(left), ChannelConvolver(second)}, sample_rate);
}

}  // namespace vesk_audio
