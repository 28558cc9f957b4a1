// The radiance rule the sky backdrop, the environment cube and the image-based lighting share.
// The sky shaders compute the same thing; this is the reference they are held to, so the steps
// keep the shaders' order of operations.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "framework/render/sky/cloud_shape.h"
#include "framework/render/sky/stylised_sky.h"
#include "framework/render/sky/unit_direction.h"

namespace vesk_render::sky {

namespace {

using vesk_math::LinearRgba;
using vesk_math::Vec3;

constexpr float kPi = std::numbers::pi_v<float>;

// The cubic step; edges closer than 1e-9 make it a hard step at e0.
float sky_smoothstep(float e0, float e1, float x) {
  // Zero softness makes both edges equal, and the division below would then be by zero.
  if (std::fabs(e1 - e0) <= 1e-9f) return x < e0 ? 0.0f : 1.0f;
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

LinearRgba mix_towards(const LinearRgba& from, const LinearRgba& to, float amount) {
  return {from.r + (to.r - from.r) * amount, from.g + (to.g - from.g) * amount, from.b + (to.b - from.b) * amount,
          from.a + (to.a - from.a) * amount};
}

// Azimuth runs from +x towards +z with y up, matching the atan2(d.z, d.x) that
// radiance_without_disc uses.
Vec3 direction_of(float azimuth, float elevation) {
  const float ce = std::cos(elevation);
  return {ce * std::cos(azimuth), std::sin(elevation), ce * std::sin(azimuth)};
}

// Into (-pi, pi].
float wrap_azimuth_difference(float difference) {
  // Lets a cloud cross the seam: azimuth -0.1 against a cloud at 6.2 differs by -6.3, the ceil
  // gives -1, and the result is about -0.017.
  return difference - kTwoPi * std::ceil((difference - kPi) / kTwoPi);
}

// Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN; hence
// the clamp.
float angle_between(Vec3 a, Vec3 b) { return std::acos(std::clamp(vesk_math::dot(a, b), -1.0f, 1.0f)); }

}  // namespace

LinearRgba StylisedSkyFrame::radiance_without_disc(Vec3 direction) const {
  const Vec3 d = unit_direction_or(direction, Vec3{0.0f, 1.0f, 0.0f});
  // Directions below the horizon skip the bands, haze and clouds altogether.
  if (d.y < 0.0f) return horizon;

  const float elevation = std::asin(std::min(d.y, 1.0f));
  // The softness is a half-width: an edge at 0.3 with softness 0.1 blends from 0.2 to 0.4 and is
  // half mixed at 0.3.
  const float t0 = sky_smoothstep(bands[0] - band_softness, bands[0] + band_softness, elevation);
  const float t1 = sky_smoothstep(bands[1] - band_softness, bands[1] + band_softness, elevation);
  LinearRgba colour = mix_towards(horizon, middle, t0);
  colour = mix_towards(colour, zenith, t1);

  // Haze is at full strength on the horizon and gone at haze_height.
  const float haze_amount = haze_strength * (1.0f - sky_smoothstep(0.0f, haze_height, elevation));
  colour = mix_towards(colour, haze, haze_amount);

  if (clouds.empty() || !(cloud_opacity > 0.0f)) return colour;
  const float azimuth = std::atan2(d.z, d.x);
  const Vec3 here = direction_of(azimuth, elevation);
  for (const CloudPlacement& placement : clouds) {
    const auto [cloud_azimuth, cloud_elevation, r] = placement;
    const float da = wrap_azimuth_difference(azimuth - cloud_azimuth);
    const float de = elevation - cloud_elevation;
    // The extents come from the lobes, 0.65 + 0.62 = 1.27 and 0.22 + 0.62 = 0.84, so changing
    // kCloudLobes means changing them too.
    if (std::fabs(da) > kCloudExtentAzimuth * r || std::fabs(de) > kCloudExtentElevation * r) continue;
    float distance = std::numeric_limits<float>::infinity();
    for (const CloudLobe& lobe : kCloudLobes) {
      const Vec3 centre =
          direction_of(cloud_azimuth + lobe.azimuth_offset * r, cloud_elevation + lobe.elevation_offset * r);
      // Negative inside a lobe; taking the minimum merges the three lobes into one outline.
      distance = std::min(distance, angle_between(here, centre) - lobe.radius * r);
    }
    // The edge fades inwards: full opacity from cloud_softness inside the outline, nothing at the
    // outline itself. Later clouds are mixed over earlier ones.
    const float alpha = cloud_opacity * (1.0f - sky_smoothstep(-cloud_softness, 0.0f, distance));
    colour = mix_towards(colour, cloud, alpha);
  }
  return colour;
}

LinearRgba StylisedSkyFrame::radiance(Vec3 direction) const {
  LinearRgba colour = radiance_without_disc(direction);
  if (!disc_visible || !(disc_radius > 0.0f)) return colour;
  const Vec3 d = unit_direction_or(direction, Vec3{0.0f, 1.0f, 0.0f});
  const float angle = angle_between(d, disc_dir);
  // The disc's edge also fades inwards, reaching zero at disc_radius, so softness never enlarges
  // the disc.
  const float alpha = 1.0f - sky_smoothstep(disc_radius - disc_softness, disc_radius, angle);
  return mix_towards(colour, disc, alpha);
}

}  // namespace vesk_render::sky
