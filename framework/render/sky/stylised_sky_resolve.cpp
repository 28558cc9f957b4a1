/*
 * Turns a sky description into the values for one frame. StylisedSky::resolve has sky_key_blend
 * find the two keys around the time, mixes their colours, aims the disc from the sun, places the
 * clouds from the seed and copies the remaining settings. Nothing carries over between frames, so
 * equal inputs give an equal frame.
 */
#include <algorithm>
#include <cmath>

#include "framework/random/xoshiro.h"
#include "framework/render/sky/cloud_shape.h"
#include "framework/render/sky/stylised_sky.h"
#include "framework/render/sky/unit_direction.h"

namespace vesk_render::sky {

namespace {

using vesk_math::LinearRgba;
using vesk_math::Vec3;

// fmod made non-negative by one period, the way the cycle wraps a time before its start.
float wrap_into_period(float value, float period) {
  // fmod keeps the sign of its first argument: -1 over a period of 24 stays -1, and adding the
  // period makes it 23.
  float wrapped = std::fmod(value, period);
  if (wrapped < 0.0f) wrapped += std::fabs(period);
  return wrapped;
}

LinearRgba blend_key_colour(const LinearRgba& from, const LinearRgba& to, float frac) {
  return {from.r + (to.r - from.r) * frac, from.g + (to.g - from.g) * frac, from.b + (to.b - from.b) * frac,
          from.a + (to.a - from.a) * frac};
}

// Static, so the references resolve takes to it stay valid.
const StylisedSkyKey& black_key() {
  static const LinearRgba black{0.0f, 0.0f, 0.0f, 1.0f};
  static const StylisedSkyKey key{black, black, black, black, black, black, 0.0f};
  return key;
}

}  // namespace

SkyKeyBlend sky_key_blend(const std::vector<StylisedSkyKey>& keys, float period, float sky_time) {
  // The zero indices returned here must not be used on the empty list; resolve substitutes
  // black_key.
  if (keys.empty()) return {};
  const float t = wrap_into_period(sky_time, period);
  // Before the first key the cycle is still in the last key's stretch from the previous round.
  std::size_t cur = keys.size() - 1;
  // With keys at 6 and 18, a period of 24 and time 3, no key matches and cur stays at 1. The next
  // key is 0, the span wraps from -12 to 12, and the fraction is 9 / 12 = 0.75.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].time <= t) cur = i;
  }
  const std::size_t next = (cur + 1) % keys.size();
  const float span = wrap_into_period(keys[next].time - keys[cur].time, period);
  // A single key is its own successor, giving a span of 0 that must not be divided by.
  const float frac = span > 0.0f ? wrap_into_period(t - keys[cur].time, period) / span : 0.0f;
  return {cur, next, span, frac};
}

std::optional<StylisedSkyFrame> StylisedSky::resolve(const std::optional<StylisedSky>& sky, float sky_time,
                                                     Vec3 sun_direction) {
  if (!sky) return std::nullopt;
  const Vec3 sun = unit_direction_or(sun_direction, Vec3{0.0f, 1.0f, 0.0f});

  const SkyKeyBlend blend = sky_key_blend(sky->keys, sky->period, sky_time);
  const StylisedSkyKey& cur = sky->keys.empty() ? black_key() : sky->keys[blend.cur];
  const StylisedSkyKey& next = sky->keys.empty() ? black_key() : sky->keys[blend.next];

  StylisedSkyFrame frame;
  frame.zenith = blend_key_colour(cur.zenith, next.zenith, blend.frac);
  frame.middle = blend_key_colour(cur.middle, next.middle, blend.frac);
  frame.horizon = blend_key_colour(cur.horizon, next.horizon, blend.frac);
  frame.haze = blend_key_colour(cur.haze, next.haze, blend.frac);
  frame.cloud = blend_key_colour(cur.cloud, next.cloud, blend.frac);
  frame.disc = blend_key_colour(cur.disc, next.disc, blend.frac);

  // A sun exactly on the horizon still shows its disc. Below it, without the moon, the disc stays
  // hidden and disc_dir keeps its default.
  if (sun.y >= 0.0f) {
    frame.disc_visible = true;
    frame.disc_dir = sun;
  } else if (sky->moon) {
    frame.disc_visible = true;
    frame.disc_dir = {-sun.x, -sun.y, -sun.z};
  }

  const std::uint32_t count = std::min(sky->cloud_count, kMaxClouds);
  frame.clouds.reserve(count);
  vesk_random::Xoshiro256 rng = vesk_random::Xoshiro256::from_seed(sky->cloud_seed);
  const auto [elevation_low, elevation_high] = sky->cloud_elevation;
  const auto [size_low, size_high] = sky->cloud_size;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each cloud takes three draws in this order. Reordering them would move the clouds of
    // existing seeds, while raising the count leaves the earlier clouds in place.
    const float a = rng.unit();
    const float b = rng.unit();
    const float c = rng.unit();
    // Drift uses the unwrapped sky time, so clouds do not jump when the colour cycle restarts.
    // Only the azimuth is wrapped; elevation keeps drifting.
    float azimuth = std::fmod(a * kTwoPi + sky->cloud_drift[0] * sky_time, kTwoPi);
    if (azimuth < 0.0f) azimuth += kTwoPi;
    const float elevation =
        elevation_low + b * (elevation_high - elevation_low) + sky->cloud_drift[1] * sky_time;
    const float radius = size_low + c * (size_high - size_low);
    frame.clouds.push_back({azimuth, elevation, radius});
  }

  frame.disc_radius = sky->disc_radius;
  frame.disc_softness = sky->disc_softness;
  frame.bands = sky->bands;
  frame.haze_height = sky->haze_height;
  frame.haze_strength = sky->haze_strength;
  frame.band_softness = sky->band_softness;
  frame.cloud_softness = sky->cloud_softness;
  frame.cloud_opacity = sky->cloud_opacity;
  return frame;
}

}  // namespace vesk_render::sky
