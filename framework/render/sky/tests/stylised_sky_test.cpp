#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/render/sky/stylised_sky.h"

namespace vesk_render::sky {
namespace {

using vesk_math::LinearRgba;
using vesk_math::Vec3;

// A key whose six colours are all `v` (alpha 1) at `time`.
StylisedSkyKey flat_key(float v, float time) {
  const LinearRgba c{v, v, v, 1.0f};
  return {c, c, c, c, c, c, time};
}

StylisedSky two_key_sky() {
  StylisedSky sky;
  sky.keys = {flat_key(0.0f, 0.0f), flat_key(1.0f, 60.0f)};
  sky.period = 120.0f;
  return sky;
}

TEST(StylisedSkyResolve, OneKeyGivesItsColoursAtEveryTime) {
  StylisedSky sky;
  sky.period = 100.0f;
  sky.keys = {{{0.1f, 0.2f, 0.3f, 1.0f},
               {0.2f, 0.3f, 0.4f, 1.0f},
               {0.3f, 0.4f, 0.5f, 1.0f},
               {0.4f, 0.5f, 0.6f, 1.0f},
               {0.5f, 0.6f, 0.7f, 1.0f},
               {0.6f, 0.7f, 0.8f, 1.0f},
               40.0f}};
  const StylisedSkyKey& key = sky.keys[0];
  for (const float time : {0.0f, 39.0f, 40.0f, 77.5f, -12.0f, 1e6f}) {
    const auto frame = StylisedSky::resolve(sky, time, {0.0f, 1.0f, 0.0f});
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->zenith, key.zenith) << time;
    EXPECT_EQ(frame->middle, key.middle) << time;
    EXPECT_EQ(frame->horizon, key.horizon) << time;
    EXPECT_EQ(frame->haze, key.haze) << time;
    EXPECT_EQ(frame->cloud, key.cloud) << time;
    EXPECT_EQ(frame->disc, key.disc) << time;
  }
}

TEST(StylisedSkyResolve, KeysWrapOverThePeriod) {
  const StylisedSky sky = two_key_sky();
  for (const float time : {90.0f, -30.0f}) {
    const SkyKeyBlend blend = sky_key_blend(sky.keys, sky.period, time);
    EXPECT_EQ(blend.cur, 1u) << time;
    EXPECT_EQ(blend.next, 0u) << time;
    EXPECT_EQ(blend.span, 60.0f) << time;
    EXPECT_EQ(blend.frac, 0.5f) << time;
    const auto frame = StylisedSky::resolve(sky, time, {0.0f, 1.0f, 0.0f});
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->zenith, (LinearRgba{0.5f, 0.5f, 0.5f, 1.0f})) << time;
  }
  // Between the keys in the same round, and a time before the first key of a sky that does not
  // start at 0 (still the last key's stretch).
  const SkyKeyBlend inside = sky_key_blend(sky.keys, sky.period, 15.0f);
  EXPECT_EQ(inside.cur, 0u);
  EXPECT_EQ(inside.frac, 0.25f);
  const std::vector<StylisedSkyKey> late = {flat_key(0.0f, 30.0f), flat_key(1.0f, 90.0f)};
  const SkyKeyBlend before = sky_key_blend(late, 120.0f, 10.0f);
  EXPECT_EQ(before.cur, 1u);
  EXPECT_EQ(before.next, 0u);
  EXPECT_EQ(before.span, 60.0f);
  EXPECT_EQ(before.frac, 40.0f / 60.0f);  // 40 s past the key at 90, over the wrap
}

TEST(StylisedSkyResolve, NoKeysResolveToOpaqueBlack) {
  StylisedSky sky;
  sky.period = 10.0f;
  const auto frame = StylisedSky::resolve(sky, 3.0f, {0.0f, 1.0f, 0.0f});
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->zenith, (LinearRgba{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(frame->disc, (LinearRgba{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(StylisedSkyResolve, TheDiscIsTheSunTheMoonOrNone) {
  struct Case {
    Vec3 sun;
    bool moon;
    bool visible;
    Vec3 disc_dir;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {{0.0f, -1.0f, 0.0f}, true, true, {0.0f, 1.0f, 0.0f}},  // the moon faces away from the sun
      {{0.0f, -1.0f, 0.0f}, false, false, {0.0f, 1.0f, 0.0f}},
      {{0.0f, 0.0f, 0.0f}, false, true, {0.0f, 1.0f, 0.0f}},  // a zero sun counts as straight up
      {{nan, 1.0f, 0.0f}, false, true, {0.0f, 1.0f, 0.0f}},
      {{3.0f, 0.0f, 4.0f}, false, true, {0.6f, 0.0f, 0.8f}},  // on the horizon: still the sun
  };
  for (const Case& c : cases) {
    StylisedSky sky = two_key_sky();
    sky.moon = c.moon;
    const auto frame = StylisedSky::resolve(sky, 0.0f, c.sun);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->disc_visible, c.visible) << c.sun.x << " " << c.sun.y << " " << c.moon;
    if (c.visible) {
      EXPECT_NEAR(frame->disc_dir.x, c.disc_dir.x, 1e-6f);
      EXPECT_NEAR(frame->disc_dir.y, c.disc_dir.y, 1e-6f);
      EXPECT_NEAR(frame->disc_dir.z, c.disc_dir.z, 1e-6f);
    }
  }
  EXPECT_FALSE(StylisedSky::resolve(std::nullopt, 0.0f, {0.0f, 1.0f, 0.0f}));
}

StylisedSky cloudy_sky(std::uint64_t seed, std::uint32_t count) {
  StylisedSky sky = two_key_sky();
  sky.cloud_seed = seed;
  sky.cloud_count = count;
  sky.cloud_elevation = {0.25f, 0.75f};
  sky.cloud_size = {0.0625f, 0.125f};
  return sky;
}

TEST(StylisedSkyResolve, CloudsFollowTheSeed) {
  // Worked by hand from the generator's definition: SplitMix64 words of seed 1, then three
  // xoshiro256** outputs' top 24 bits give 0.70292181, 0.52043658 and 0.57410568.
  const auto one = StylisedSky::resolve(cloudy_sky(1, 16), 0.0f, {0.0f, 1.0f, 0.0f});
  ASSERT_TRUE(one);
  ASSERT_EQ(one->clouds.size(), 16u);
  EXPECT_EQ(one->clouds[0], (CloudPlacement{4.41658831f, 0.510218263f, 0.0983816087f}));
  EXPECT_EQ(StylisedSky::resolve(cloudy_sky(1, 16), 0.0f, {0.0f, 1.0f, 0.0f})->clouds, one->clouds);
  EXPECT_NE(StylisedSky::resolve(cloudy_sky(2, 16), 0.0f, {0.0f, 1.0f, 0.0f})->clouds, one->clouds);
  // More than the limit asked for: the limit drawn, the first ones unchanged.
  const auto many = StylisedSky::resolve(cloudy_sky(1, 20), 0.0f, {0.0f, 1.0f, 0.0f});
  EXPECT_EQ(many->clouds, one->clouds);
  for (const CloudPlacement& cloud : one->clouds) {
    EXPECT_GE(cloud[0], 0.0f);
    EXPECT_LT(cloud[0], 6.2831855f);
    EXPECT_GE(cloud[1], 0.25f);
    EXPECT_LE(cloud[1], 0.75f);
    EXPECT_GE(cloud[2], 0.0625f);
    EXPECT_LE(cloud[2], 0.125f);
  }
}

TEST(StylisedSkyResolve, DriftMovesCloudsByTheUnwrappedTime) {
  StylisedSky sky = cloudy_sky(1, 1);
  sky.cloud_drift = {-0.5f, 0.001f};
  // 130 s is past the 120 s period: the drift still uses the whole time.
  const auto drifted = StylisedSky::resolve(sky, 130.0f, {0.0f, 1.0f, 0.0f});
  ASSERT_TRUE(drifted);
  float azimuth = std::fmod(4.41658831f + -0.5f * 130.0f, 6.2831855f);
  if (azimuth < 0.0f) azimuth += 6.2831855f;
  EXPECT_NEAR(drifted->clouds[0][0], azimuth, 1e-4f);
  EXPECT_GE(drifted->clouds[0][0], 0.0f);
  EXPECT_NEAR(drifted->clouds[0][1], 0.510218263f + 0.13f, 1e-6f);
  EXPECT_EQ(drifted->clouds[0][2], 0.0983816087f);
}

// A frame with distinct band colours and nothing else unless a test adds it.
StylisedSkyFrame banded_frame() {
  StylisedSkyFrame frame;
  frame.horizon = {0.25f, 0.0f, 0.0f, 1.0f};
  frame.middle = {0.0f, 0.5f, 0.0f, 1.0f};
  frame.zenith = {0.0f, 0.0f, 0.75f, 1.0f};
  frame.haze = {1.0f, 1.0f, 1.0f, 1.0f};
  frame.cloud = {0.5f, 0.5f, 0.5f, 1.0f};
  frame.disc = {1.0f, 1.0f, 0.0f, 1.0f};
  frame.bands = {0.3f, 0.3f};
  frame.haze_height = 0.1f;
  return frame;
}

Vec3 at_elevation(float elevation) { return {std::cos(elevation), std::sin(elevation), 0.0f}; }

TEST(StylisedSkyRadiance, HardBandEdgeSplitsHorizonAndZenith) {
  const StylisedSkyFrame frame = banded_frame();
  EXPECT_EQ(frame.radiance_without_disc(at_elevation(0.29f)), frame.horizon);
  EXPECT_EQ(frame.radiance_without_disc(at_elevation(0.31f)), frame.zenith);
  EXPECT_EQ(frame.radiance_without_disc({0.0f, 1.0f, 0.0f}), frame.zenith);
  // A zero direction counts as straight up.
  EXPECT_EQ(frame.radiance_without_disc({0.0f, 0.0f, 0.0f}), frame.zenith);
  // Exactly on the edge counts as above it: straight up is pi/2 of elevation.
  StylisedSkyFrame edge_at_zenith = frame;
  edge_at_zenith.bands = {1.5707964f, 1.5707964f};
  EXPECT_EQ(edge_at_zenith.radiance_without_disc({0.0f, 1.0f, 0.0f}), frame.zenith);
  EXPECT_EQ(edge_at_zenith.radiance_without_disc(at_elevation(1.5f)), frame.horizon);
}

TEST(StylisedSkyRadiance, BelowTheHorizonIsTheHorizonColourWhateverLiesAbove) {
  StylisedSkyFrame frame = banded_frame();
  frame.haze_strength = 1.0f;
  frame.cloud_opacity = 1.0f;
  frame.clouds = {{0.0f, 0.0f, 1.0f}};
  frame.disc_visible = true;
  frame.disc_radius = 0.5f;
  frame.disc_dir = {1.0f, 0.0f, 0.0f};
  for (const Vec3 d : {Vec3{1.0f, -0.01f, 0.0f}, Vec3{0.0f, -1.0f, 0.0f}, Vec3{0.3f, -0.2f, 0.9f}}) {
    EXPECT_EQ(frame.radiance_without_disc(d), frame.horizon) << d.x << " " << d.y << " " << d.z;
  }
}

TEST(StylisedSkyRadiance, HazeFadesFromTheHorizon) {
  StylisedSkyFrame frame = banded_frame();
  frame.bands = {1.0f, 1.2f};  // the horizon band everywhere low
  frame.haze_strength = 0.5f;
  const LinearRgba at_horizon = frame.radiance_without_disc({1.0f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(at_horizon.r, 0.25f + (1.0f - 0.25f) * 0.5f);
  EXPECT_FLOAT_EQ(at_horizon.g, 0.5f);
  // Above the haze height the haze is gone.
  EXPECT_EQ(frame.radiance_without_disc(at_elevation(0.2f)), frame.horizon);
}

TEST(StylisedSkyRadiance, ACloudCentreTakesTheCloudColourAndOnlyTheFullRadianceHasTheDisc) {
  StylisedSkyFrame frame = banded_frame();
  frame.cloud_opacity = 1.0f;
  frame.cloud_softness = 0.0f;
  frame.clouds = {{1.0f, 0.6f, 0.1f}};
  const Vec3 centre{std::cos(0.6f) * std::cos(1.0f), std::sin(0.6f), std::cos(0.6f) * std::sin(1.0f)};
  EXPECT_EQ(frame.radiance_without_disc(centre), frame.cloud);
  // Outside the cloud's reach, and with the opacity at 0, the bands show.
  EXPECT_EQ(frame.radiance_without_disc({0.0f, 1.0f, 0.0f}), frame.zenith);
  frame.cloud_opacity = 0.0f;
  EXPECT_EQ(frame.radiance_without_disc(centre), frame.zenith);

  frame.disc_visible = true;
  frame.disc_radius = 0.05f;
  frame.disc_dir = {0.0f, 1.0f, 0.0f};
  EXPECT_EQ(frame.radiance_without_disc({0.0f, 1.0f, 0.0f}), frame.zenith);
  EXPECT_EQ(frame.radiance({0.0f, 1.0f, 0.0f}), frame.disc);
  EXPECT_EQ(frame.radiance(at_elevation(1.0f)), frame.zenith);  // well outside the disc
  frame.disc_visible = false;
  EXPECT_EQ(frame.radiance({0.0f, 1.0f, 0.0f}), frame.zenith);
}

TEST(StylisedSkyRadiance, ACloudAcrossTheAzimuthSeamIsStillDrawn) {
  StylisedSkyFrame frame = banded_frame();
  frame.cloud_opacity = 1.0f;
  frame.clouds = {{6.2f, 0.5f, 0.2f}};  // just below 2 pi; the direction's atan2 is about -0.083
  const float azimuth = 6.2f - 6.2831855f;
  const Vec3 d{std::cos(0.5f) * std::cos(azimuth), std::sin(0.5f), std::cos(0.5f) * std::sin(azimuth)};
  EXPECT_EQ(frame.radiance_without_disc(d), frame.cloud);
}

}  // namespace
}  // namespace vesk_render::sky
