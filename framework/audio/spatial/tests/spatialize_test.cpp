/*
 * Checks spatialize and distance_gain against hand-worked values, then hears the result through a
 * rendered voice. The first three tests pass parameters built by at straight to the functions; the
 * last plays clips through a RenderRig and inspects the interleaved stereo quanta it returns, with
 * sine_clip as the source and peak as the level meter. Each test builds its own parameters,
 * listeners and rigs, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "framework/audio/engine/render/tests/render_rig.h"
#include "framework/audio/spatial/spatialize.h"

namespace vesk_audio {
namespace {

using testing::constant;
using testing::RenderRig;

// Without a model the distance leaves the gain at 1, so the cone and occlusion checks see their
// own effect alone.
SpatialParams at(Vec3 position, Attenuation model = NoAttenuation{}) {
  SpatialParams p;
  p.attenuation = model;
  p.position = position;
  return p;
}

TEST(SpatializeTest, DistanceModels) {
  CurveDistance curve;
  curve.points[0] = {1.0f, 1.0f};
  curve.points[1] = {3.0f, 0.5f};
  // The negative gain makes the clamp visible: at 4.5 the line from 0.5 to −1 gives 0.5 − 1.5 ×
  // 0.75 = −0.625, which must come out as 0.
  curve.points[2] = {5.0f, -1.0f};
  curve.point_count = 3;
  struct Case {
    std::string name;
    Attenuation model;
    float distance;
    float gain;
  };
  // The inverse model at 2 gives 1 / (1 + 1 × (2 − 1)) = 0.5. At its maximum distance it must be
  // exactly 0, not the 0.01 that formula yields, and a negative rolloff acts as none.
  const std::vector<Case> cases = {
      {"inverse at 2", InverseDistance{1, 100, 1}, 2, 0.5f},
      {"inverse inside min", InverseDistance{1, 100, 1}, 0.5f, 1.0f},
      {"inverse at max", InverseDistance{1, 100, 1}, 100, 0.0f},
      {"inverse, no rolloff", InverseDistance{1, 100, -2}, 50, 1.0f},
      {"linear min = max, at it", LinearDistance{10, 10}, 10, 1.0f},
      {"linear min = max, beyond", LinearDistance{10, 10}, 10.5f, 0.0f},
      {"linear halfway", LinearDistance{0, 10}, 5, 0.5f},
      {"curve before", curve, 0.0f, 1.0f},
      {"curve between", curve, 2.0f, 0.75f},
      {"curve raised to 0", curve, 4.5f, 0.0f},
      {"curve past the end", curve, 9.0f, 0.0f},
      {"none", NoAttenuation{}, 1e6f, 1.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(distance_gain(c.model, c.distance), c.gain) << c.name;
}

TEST(SpatializeTest, ListenerFrameAndCone) {
  // At the listener: straight ahead, and a cone has no say.
  SpatialParams centred = at({0, 0, 0}, InverseDistance{});
  centred.cone_inner_deg = 10.0f;
  centred.cone_outer_deg = 20.0f;
  centred.cone_outer_gain = 0.0f;
  SpatialFrame frame = spatialize(centred, Listener{});
  EXPECT_EQ(frame.direction, (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(frame.gain, 1.0f);

  // Facing −z with +y up, +x is straight to the right.
  frame = spatialize(at({5, 0, 0}), Listener{});
  EXPECT_FLOAT_EQ(frame.direction[0], 1.0f);
  EXPECT_FLOAT_EQ(frame.direction[2], 0.0f);
  // A listener whose up is its forward falls back to world up; one with no forward faces −z.
  Listener odd;
  odd.forward = {0, 0, 0};
  odd.up = {0, 0, -1};
  frame = spatialize(at({0, 0, -3}), odd);
  EXPECT_FLOAT_EQ(frame.direction[2], 1.0f);
  // The check straight ahead passes with any up vector; this one needs the fallback, as right is
  // forward × up: (0, 0, −1) × (0, 1, 0) = (1, 0, 0).
  frame = spatialize(at({2, 0, 0}), odd);
  EXPECT_FLOAT_EQ(frame.direction[0], 1.0f);

  // The listener at +x sees the source's axis 67.5° off: a full angle of 135°, halfway from
  // the inner 90° to the outer 180°.
  SpatialParams cone = at({0, 0, 0});
  const float half = 67.5f / 57.29578f;
  cone.cone_direction = {std::cos(half), std::sin(half), 0.0f};
  cone.cone_inner_deg = 90.0f;
  cone.cone_outer_deg = 180.0f;
  cone.cone_outer_gain = 0.2f;
  Listener beside;
  beside.position = {1, 0, 0};
  // Halfway between the full gain 1 and the outer gain 0.2: 1 + 0.5 × (0.2 − 1) = 0.6.
  EXPECT_NEAR(spatialize(cone, beside).gain, 0.6f, 1e-4);
  cone.cone_direction = {-1, 0, 0};  // facing away
  EXPECT_NEAR(spatialize(cone, beside).gain, 0.2f, 1e-6);
  cone.cone_direction = {0, 0, 0};  // no axis: no cone
  EXPECT_EQ(spatialize(cone, beside).gain, 1.0f);
}

TEST(SpatializeTest, DopplerAndOcclusion) {
  SpatialParams ahead = at({0, 0, -10});
  ahead.doppler_factor = 1.0f;
  Listener approaching;
  // A tenth of the speed of sound, towards the source: the pitch rises by 0.1 × the Doppler
  // factor, so 1.1 at factor 1 and 1.05 at 0.5.
  approaching.velocity = {0, 0, -34.3f};
  EXPECT_NEAR(spatialize(ahead, approaching).doppler, 1.1f, 1e-6);
  ahead.doppler_factor = 0.5f;
  EXPECT_NEAR(spatialize(ahead, approaching).doppler, 1.05f, 1e-6);
  ahead.doppler_factor = 0.0f;
  EXPECT_EQ(spatialize(ahead, approaching).doppler, 1.0f);

  SpatialParams hidden = at({0, 0, -1});
  hidden.occlusion = 1.0f;
  hidden.obstruction = 1.0f;
  const SpatialFrame frame = spatialize(hidden, Listener{});
  // Both amounts at 1 act as 1 in total, not 1.7: 24 dB down and a cutoff of 20000 × 0.02 = 400.
  EXPECT_NEAR(20.0f * std::log10(frame.gain), -24.0f, 1e-4);
  EXPECT_NEAR(frame.cutoff, 400.0f, 1e-2);
  hidden.occlusion = 0.0f;
  hidden.obstruction = 0.5f;  // the obstruction alone, weighed at 0.7
  // The cutoff falls exponentially with the amount: 0.5 × 0.7 = 0.35, about 5086 Hz.
  EXPECT_NEAR(spatialize(hidden, Listener{}).cutoff, 20000.0f * std::pow(0.02f, 0.35f), 1e-1);
  hidden.obstruction = 0.0f;
  EXPECT_EQ(spatialize(hidden, Listener{}).cutoff, 20000.0f);
}

// At 6000 Hz a cycle is exactly 8 samples, so the samples themselves reach the crests and peak can
// read the true amplitude.
std::shared_ptr<const SampleData> sine_clip(float frequency, std::size_t frames) {
  SampleData data{{}, 48000, 1};
  for (std::size_t i = 0; i < frames; ++i) {
    data.samples.push_back(std::sin(2.0f * std::numbers::pi_v<float> * frequency * static_cast<float>(i) / 48000.0f));
  }
  return std::make_shared<const SampleData>(std::move(data));
}

float peak(const std::vector<float>& stereo, std::size_t channel) {
  float p = 0.0f;
  // Left and right samples alternate, so a channel is every second sample starting at its own
  // index.
  for (std::size_t i = channel; i < stereo.size(); i += 2) p = std::max(p, std::fabs(stereo[i]));
  return p;
}

TEST(SpatializeTest, VoicesArePlacedPannedAndMuffled) {
  RenderRig rig;
  PlayParams right = RenderRig::ui();
  right.spatial = at({3, 0, 0});
  rig.play(constant(0.5f, 1000), right);
  const auto out = rig.quantum();
  EXPECT_NEAR(out[0], 0.0f, 1e-7);
  // A source fully to the right keeps its whole level there, with no centre-pan loss.
  EXPECT_FLOAT_EQ(out[1], 0.5f);

  // Fully occluded, a 6 kHz tone loses far more than the 24 dB of the gain alone.
  RenderRig muffled;
  PlayParams hidden = RenderRig::ui();
  hidden.spatial = at({0, 0, -1});
  hidden.spatial->occlusion = 1.0f;
  hidden.spatial->obstruction = 1.0f;
  muffled.play(sine_clip(6000.0f, 48000), hidden);
  // Lets the filter's start-up pass before the level is measured in the fifth quantum.
  for (int i = 0; i < 4; ++i) (void)muffled.quantum();
  // A source straight ahead reaches each side at cos(π/4), about 0.707; dividing by it leaves only
  // the loss from occlusion.
  const float level = peak(muffled.quantum(), 0) / std::cos(0.7853982f);
  // 0.063 is the 24 dB gain; the further factor 0.1 demands at least 20 dB more from the low-pass.
  EXPECT_LT(level, 0.063f * 0.1f);
  EXPECT_EQ(muffled.state.voice(0).air_cutoff_prev, spatialize(*hidden.spatial, Listener{}).cutoff);
}

}  // namespace
}  // namespace vesk_audio
