/*
 * Checks a frame's sky and fog in a fixed order and stops at the first failure.
 * validate_sky_and_fog runs validate_stylised_sky, then validate_fog, and wraps whichever plain
 * message comes back in a Backend error. StylisedSky::resolve takes its sky unchecked and relies
 * on the ranges kept here, so validation has to come first.
 */
#include "framework/render/sky/sky_validation.h"

#include <cmath>

#include <fmt/format.h>

#include "framework/render/sky/cloud_shape.h"

namespace vesk_render::sky {

namespace {

// The band and cloud elevations' upper end.
constexpr float kHalfPi = 1.5707964f;

// The comparison alone would refuse NaN but let infinity through.
bool finite_positive(float v) { return std::isfinite(v) && v > 0.0f; }
// Both zeros pass.
bool finite_not_negative(float v) { return std::isfinite(v) && v >= 0.0f; }
bool finite_unit(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }
// Equal ends pass, which gives every cloud the same elevation or size.
bool finite_range(const std::array<float, 2>& range) {
  return std::isfinite(range[0]) && std::isfinite(range[1]) && range[0] <= range[1];
}

bool colours_finite(const StylisedSkyKey& key) {
  for (const vesk_math::LinearRgba& c : {key.zenith, key.middle, key.horizon, key.haze, key.cloud, key.disc}) {
    if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) || !std::isfinite(c.a)) return false;
  }
  return true;
}

std::unexpected<std::string> sky_failure(std::string message) { return std::unexpected(std::move(message)); }

}  // namespace

std::expected<void, std::string> validate_stylised_sky(const std::optional<StylisedSky>& maybe_sky, float sky_time) {
  // An infinite time would make the fmod that wraps it into the period return NaN.
  if (!std::isfinite(sky_time)) return sky_failure("sky time must be finite");
  // A frame without a stylised sky is valid once its time is.
  if (!maybe_sky) return {};
  const StylisedSky& sky = *maybe_sky;
  // Comes before the keys because their times are compared with the period, and because fmod by a
  // zero period gives NaN.
  if (!finite_positive(sky.period)) return sky_failure("stylised sky period must be positive and finite");
  if (sky.keys.empty()) return sky_failure("stylised sky needs at least one key");
  for (std::size_t i = 0; i < sky.keys.size(); ++i) {
    const StylisedSkyKey& key = sky.keys[i];
    // With a period of 24, times 0 and 23.9 pass, while 24 fails because it is the same moment as
    // 0.
    if (!(finite_not_negative(key.time) && key.time < sky.period)) {
      return sky_failure(fmt::format("stylised sky key {} time must be on [0, period)", i));
    }
    // sky_key_blend keeps the last key at or before the time, so it needs them in order; of two
    // keys with equal times, the earlier could never be the current one.
    if (i > 0 && !(sky.keys[i - 1].time < key.time)) return sky_failure("stylised sky keys must be sorted by time");
    if (!colours_finite(key)) return sky_failure(fmt::format("stylised sky key {} colours must be finite", i));
  }
  const auto [band_low, band_high] = sky.bands;
  // finite_range has already put low before high, so one bound on each end confines both.
  if (!(finite_range(sky.bands) && band_high <= kHalfPi && band_low >= 0.0f)) {
    return sky_failure("stylised sky bands must be two elevations on [0, pi/2], low first");
  }
  if (!finite_not_negative(sky.band_softness)) return sky_failure("stylised sky band softness must not be negative");
  if (!finite_positive(sky.haze_height)) return sky_failure("stylised sky haze height must be positive");
  if (!finite_unit(sky.haze_strength)) return sky_failure("stylised sky haze strength must be within 0..=1");
  // Too many clouds is an error here, although resolve would also cap the count at kMaxClouds.
  if (sky.cloud_count > kMaxClouds) return sky_failure(fmt::format("stylised sky draws at most {} clouds", kMaxClouds));
  if (!finite_range(sky.cloud_elevation)) {
    return sky_failure("stylised sky cloud elevation must be a finite range, low first");
  }
  if (!finite_range(sky.cloud_size)) return sky_failure("stylised sky cloud size must be a finite range, low first");
  // This limits where clouds are placed before drift; the drift itself only has to be finite.
  if (!(sky.cloud_elevation[0] >= 0.0f && sky.cloud_elevation[1] <= kHalfPi)) {
    return sky_failure("stylised sky clouds sit on [0, pi/2] of elevation");
  }
  // Testing the low end is enough, since the range is known to be ordered.
  if (!(sky.cloud_size[0] > 0.0f)) return sky_failure("stylised sky cloud size must be positive");
  if (!std::isfinite(sky.cloud_drift[0]) || !std::isfinite(sky.cloud_drift[1])) {
    return sky_failure("stylised sky cloud drift must be finite");
  }
  if (!finite_not_negative(sky.cloud_softness)) return sky_failure("stylised sky cloud softness must not be negative");
  if (!finite_unit(sky.cloud_opacity)) return sky_failure("stylised sky cloud opacity must be within 0..=1");
  if (!finite_positive(sky.disc_radius)) return sky_failure("stylised sky disc radius must be positive");
  if (!finite_not_negative(sky.disc_softness)) return sky_failure("stylised sky disc softness must not be negative");
  return {};
}

std::expected<void, RenderError> validate_sky_and_fog(const std::optional<FrameSky>& sky,
                                                      const std::optional<FogSettings>& fog) {
  if (sky) {
    // Called even when the frame holds no stylised sky, so that its time is still checked.
    if (auto checked = validate_stylised_sky(sky->stylised, sky->time); !checked) {
      return std::unexpected(RenderError{Backend{"prepare", std::move(checked.error())}});
    }
  }
  if (fog) {
    if (auto checked = validate_fog(*fog); !checked) {
      return std::unexpected(RenderError{Backend{"prepare", std::move(checked.error())}});
    }
  }
  return {};
}

}  // namespace vesk_render::sky
