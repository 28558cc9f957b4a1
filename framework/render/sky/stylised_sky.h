#pragma once
// A stylised sky: a day cycle of colour keys, procedural clouds and a sun or moon disc. Each
// frame the renderer resolves it at the sky time and the sun direction into a StylisedSkyFrame,
// the block the sky shaders read, and fills the image-based lighting's environment from the
// frame's radiance without the disc.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/math/colour.h"
#include "framework/math/vector.h"

namespace vesk_render::sky {

// One colour key of the cycle: 25 floats, as the sky's uniform block packs them.
struct StylisedSkyKey {
  vesk_math::LinearRgba zenith;
  vesk_math::LinearRgba middle;
  vesk_math::LinearRgba horizon;  // also every direction below the horizon
  vesk_math::LinearRgba haze;
  vesk_math::LinearRgba cloud;
  vesk_math::LinearRgba disc;
  float time = 0.0f;  // seconds into the cycle, in [0, period)
  friend bool operator==(const StylisedSkyKey&, const StylisedSkyKey&) = default;
};
static_assert(sizeof(StylisedSkyKey) == 100);

struct StylisedSkyFrame;

struct StylisedSky {
  std::vector<StylisedSkyKey> keys;  // sorted by strictly increasing time
  // Elevations (radians) of the horizon-to-middle and middle-to-zenith band edges.
  std::array<float, 2> bands{};
  float haze_height = 0.0f;  // elevation the haze reaches
  float haze_strength = 0.0f;
  std::uint64_t cloud_seed = 0;
  std::array<float, 2> cloud_elevation{};  // low, high
  std::array<float, 2> cloud_size{};       // angular radii, low, high
  std::array<float, 2> cloud_drift{};      // azimuth and elevation, radians per second of sky time
  std::uint32_t cloud_count = 0;
  float cloud_softness = 0.0f;  // width of a cloud's edge, radians
  float cloud_opacity = 0.0f;
  float disc_radius = 0.0f;  // angular radius of the sun or moon
  float disc_softness = 0.0f;
  // Show the disc opposite the sun while the sun is below the horizon.
  bool moon = false;
  float period = 0.0f;  // seconds
  float band_softness = 0.0f;  // half-width of a band edge
  friend bool operator==(const StylisedSky&, const StylisedSky&) = default;

  // The sky at `sky_time` with the sun towards `sun_direction`; nothing without a sky. The sky is
  // resolved as it is: validate it first (sky_validation.h).
  static std::optional<StylisedSkyFrame> resolve(const std::optional<StylisedSky>& sky, float sky_time,
                                                 vesk_math::Vec3 sun_direction);
};

// A frame's sky: the time is checked whenever the frame has one, also when it holds no
// stylised sky (which then resolves to no frame).
struct FrameSky {
  std::optional<StylisedSky> stylised;
  float time = 0.0f;  // seconds, not wrapped by the period
  friend bool operator==(const FrameSky&, const FrameSky&) = default;
};

// The two keys a time falls between: colours are cur + (next - cur) * frac.
struct SkyKeyBlend {
  std::size_t cur = 0;
  std::size_t next = 0;
  float span = 0.0f;  // seconds from cur to next, wrapping over the period
  float frac = 0.0f;  // 0 when the span is 0 (a single key)
};
// Over no keys both ends are index 0 of the built-in black key.
SkyKeyBlend sky_key_blend(const std::vector<StylisedSkyKey>& keys, float period, float sky_time);

// Per cloud: azimuth, elevation and angular radius, after drift.
using CloudPlacement = std::array<float, 3>;

// The resolved sky of one frame, which the sky shaders read and the image-based lighting keys
// its cache on.
struct StylisedSkyFrame {
  std::vector<CloudPlacement> clouds;
  bool disc_visible = false;
  vesk_math::LinearRgba disc;
  vesk_math::Vec3 disc_dir{0.0f, 1.0f, 0.0f};
  float disc_radius = 0.0f;
  float disc_softness = 0.0f;
  vesk_math::LinearRgba zenith;
  vesk_math::LinearRgba middle;
  vesk_math::LinearRgba horizon;
  vesk_math::LinearRgba haze;
  std::array<float, 2> bands{};
  vesk_math::LinearRgba cloud;
  float haze_height = 0.0f;
  float haze_strength = 0.0f;
  float band_softness = 0.0f;
  float cloud_softness = 0.0f;
  float cloud_opacity = 0.0f;
  friend bool operator==(const StylisedSkyFrame&, const StylisedSkyFrame&) = default;

  // Bands, haze and clouds towards `direction` (normalised here; a degenerate one counts as up).
  vesk_math::LinearRgba radiance_without_disc(vesk_math::Vec3 direction) const;
  // The same with the sun or moon disc over it, as the sky backdrop draws it.
  vesk_math::LinearRgba radiance(vesk_math::Vec3 direction) const;
};

}  // namespace vesk_render::sky

// A world may hold the scene's sky as a resource.
template <>
struct vesk::TypeName<vesk_render::sky::FrameSky> : vesk::NamedAs<"vesk_render::sky::FrameSky"> {};
