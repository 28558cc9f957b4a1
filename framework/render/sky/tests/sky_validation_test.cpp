/*
 * Checks which skies and fogs are accepted, and the exact message each rejected one gets. The
 * table tests start from a fixture that passes, let one row change it, and compare the result with
 * that row's text, where an empty text stands for success. Rows that break two rules at once pin
 * which check runs first. The last test joins both validators behind one call and shows the sky
 * being reported ahead of the fog, wrapped as a render error.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "framework/render/sky/sky_validation.h"

namespace vesk_render::sky {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Passes validation as it stands, so a row that alters one field fails for that field alone. A
// value added here must stay in range, or the rows will report the wrong message. The cloud count
// sits exactly on the limit of 16, and cloud_drift keeps its default, which the "valid" row
// therefore covers too.
StylisedSky valid_sky() {
  const vesk_math::LinearRgba c{0.5f, 0.5f, 0.5f, 1.0f};
  StylisedSky sky;
  // Times 0 and 60 are strictly rising and below the period of 120, as the key rules require.
  sky.keys = {{c, c, c, c, c, c, 0.0f}, {c, c, c, c, c, c, 60.0f}};
  sky.bands = {0.1f, 0.6f};
  sky.haze_height = 0.2f;
  sky.haze_strength = 0.5f;
  sky.cloud_elevation = {0.1f, 0.5f};
  sky.cloud_size = {0.05f, 0.1f};
  sky.cloud_count = 16;
  sky.cloud_softness = 0.01f;
  sky.cloud_opacity = 1.0f;
  sky.disc_radius = 0.05f;
  sky.disc_softness = 0.01f;
  sky.period = 120.0f;
  sky.band_softness = 0.02f;
  return sky;
}

TEST(StylisedSkyValidation, EachCheckInOrder) {
  struct Case {
    const char* what;
    // Takes the time by reference as well, so a row can spoil the time, the sky or both.
    std::function<void(StylisedSky&, float&)> change;
    std::string message;  // empty: passes
  };
  // The NaN time row also clears the keys, yet expects the time message: the time is checked
  // before the keys. Limits are tried from both sides. A key at 120 fails because the period
  // itself is excluded, while bands at 1.5707964, pi/2 as a float, pass. Negative zero passes
  // because it compares equal to 0, and 1e-40 passes as a height because a subnormal is still
  // above 0. A cloud elevation of {-0.1, 0.2} is finite and low first, so it gets past the range
  // check and reaches the one for [0, pi/2].
  const Case cases[] = {
      {"valid", [](StylisedSky&, float&) {}, ""},
      {"nan time before any key", [](StylisedSky& s, float& t) { t = kNan; s.keys.clear(); }, "sky time must be finite"},
      {"period 0", [](StylisedSky& s, float&) { s.period = 0.0f; }, "stylised sky period must be positive and finite"},
      {"period inf", [](StylisedSky& s, float&) { s.period = kInf; }, "stylised sky period must be positive and finite"},
      {"no keys", [](StylisedSky& s, float&) { s.keys.clear(); }, "stylised sky needs at least one key"},
      {"key at the period", [](StylisedSky& s, float&) { s.keys[1].time = 120.0f; },
       "stylised sky key 1 time must be on [0, period)"},
      {"negative key time", [](StylisedSky& s, float&) { s.keys[0].time = -1.0f; },
       "stylised sky key 0 time must be on [0, period)"},
      {"key time -0", [](StylisedSky& s, float&) { s.keys[0].time = -0.0f; }, ""},
      {"equal key times", [](StylisedSky& s, float&) { s.keys[1].time = 0.0f; },
       "stylised sky keys must be sorted by time"},
      {"nan cloud colour", [](StylisedSky& s, float&) { s.keys[0].cloud.g = kNan; },
       "stylised sky key 0 colours must be finite"},
      {"bands high first", [](StylisedSky& s, float&) { s.bands = {0.6f, 0.1f}; },
       "stylised sky bands must be two elevations on [0, pi/2], low first"},
      {"band above pi/2", [](StylisedSky& s, float&) { s.bands = {0.1f, 1.6f}; },
       "stylised sky bands must be two elevations on [0, pi/2], low first"},
      {"bands at pi/2", [](StylisedSky& s, float&) { s.bands = {1.5707964f, 1.5707964f}; }, ""},
      {"band softness", [](StylisedSky& s, float&) { s.band_softness = -0.1f; },
       "stylised sky band softness must not be negative"},
      {"haze height 0", [](StylisedSky& s, float&) { s.haze_height = 0.0f; },
       "stylised sky haze height must be positive"},
      {"subnormal haze height", [](StylisedSky& s, float&) { s.haze_height = 1e-40f; }, ""},
      {"haze strength", [](StylisedSky& s, float&) { s.haze_strength = 1.5f; },
       "stylised sky haze strength must be within 0..=1"},
      {"20 clouds", [](StylisedSky& s, float&) { s.cloud_count = 20; }, "stylised sky draws at most 16 clouds"},
      {"elevation high first", [](StylisedSky& s, float&) { s.cloud_elevation = {0.5f, 0.2f}; },
       "stylised sky cloud elevation must be a finite range, low first"},
      {"size not finite", [](StylisedSky& s, float&) { s.cloud_size = {0.05f, kInf}; },
       "stylised sky cloud size must be a finite range, low first"},
      {"elevation below 0", [](StylisedSky& s, float&) { s.cloud_elevation = {-0.1f, 0.2f}; },
       "stylised sky clouds sit on [0, pi/2] of elevation"},
      {"size from 0", [](StylisedSky& s, float&) { s.cloud_size = {0.0f, 0.1f}; },
       "stylised sky cloud size must be positive"},
      {"drift", [](StylisedSky& s, float&) { s.cloud_drift = {0.0f, kNan}; }, "stylised sky cloud drift must be finite"},
      {"cloud softness", [](StylisedSky& s, float&) { s.cloud_softness = kNan; },
       "stylised sky cloud softness must not be negative"},
      {"cloud opacity", [](StylisedSky& s, float&) { s.cloud_opacity = -0.5f; },
       "stylised sky cloud opacity must be within 0..=1"},
      {"disc radius", [](StylisedSky& s, float&) { s.disc_radius = 0.0f; }, "stylised sky disc radius must be positive"},
      {"disc softness", [](StylisedSky& s, float&) { s.disc_softness = -1.0f; },
       "stylised sky disc softness must not be negative"},
      {"disc softness -0", [](StylisedSky& s, float&) { s.disc_softness = -0.0f; }, ""},
  };
  for (const Case& c : cases) {
    // Built anew for each row, since the change edits it in place and would otherwise leak into
    // the next row.
    StylisedSky sky = valid_sky();
    float time = 30.0f;
    c.change(sky, time);
    const auto checked = validate_stylised_sky(sky, time);
    if (c.message.empty()) {
      // The streamed part is evaluated only when the expectation fails, so error() is not read on
      // a success.
      EXPECT_TRUE(checked) << c.what << ": " << checked.error();
    } else {
      // ASSERT rather than EXPECT: it leaves the test at once, so the next line never asks a
      // successful result for its error.
      ASSERT_FALSE(checked) << c.what;
      EXPECT_EQ(checked.error(), c.message) << c.what;
    }
  }
}

// With no sky given, a NaN time is still refused and a finite one accepted; resolve then yields no
// frame, not a default one.
TEST(StylisedSkyValidation, TheTimeIsCheckedWithoutAStylisedSky) {
  const auto nan_time = validate_stylised_sky(std::nullopt, kNan);
  ASSERT_FALSE(nan_time);
  EXPECT_EQ(nan_time.error(), "sky time must be finite");
  EXPECT_TRUE(validate_stylised_sky(std::nullopt, 5.0f));
  EXPECT_FALSE(StylisedSky::resolve(std::nullopt, 5.0f, {0.0f, 1.0f, 0.0f}));
}

// Also the basis of the density checks below, which depend on density 0.02, height 5 and falloff
// 0.1. Anisotropy keeps its default.
FogSettings valid_fog() {
  FogSettings fog;
  fog.albedo = {0.8f, 0.8f, 0.9f, 1.0f};
  fog.ambient = {0.1f, 0.1f, 0.1f, 1.0f};
  fog.density = 0.02f;
  fog.height = 5.0f;
  fog.height_falloff = 0.1f;
  fog.max_distance = 200.0f;
  return fog;
}

TEST(FogValidation, EachCheckInOrder) {
  struct Case {
    const char* what;
    std::function<void(FogSettings&)> change;
    std::string message;
  };
  // Three fields share this one text, so on a failure the row's name is what tells them apart.
  const std::string ranges = "fog density and height falloff must not be negative and max_distance must be positive";
  // Both ends of the anisotropy range are allowed: 0.99 passes and 0.991 does not. A NaN in the
  // ambient alpha counts too, so finiteness covers alpha as well as the colour channels.
  const Case cases[] = {
      {"valid", [](FogSettings&) {}, ""},
      {"anisotropy 0.99", [](FogSettings& f) { f.anisotropy = 0.99f; }, ""},
      {"anisotropy -0.99", [](FogSettings& f) { f.anisotropy = -0.99f; }, ""},
      {"anisotropy 0.991", [](FogSettings& f) { f.anisotropy = 0.991f; }, "fog anisotropy must be within -0.99..=0.99"},
      {"max distance 0", [](FogSettings& f) { f.max_distance = 0.0f; }, ranges},
      {"negative density", [](FogSettings& f) { f.density = -0.1f; }, ranges},
      {"negative falloff", [](FogSettings& f) { f.height_falloff = -0.1f; }, ranges},
      {"nan ambient alpha", [](FogSettings& f) { f.ambient.a = kNan; }, "fog values must be finite"},
      // Finiteness comes first, whatever else is wrong.
      {"inf height and bad anisotropy", [](FogSettings& f) { f.height = kInf; f.anisotropy = 2.0f; },
       "fog values must be finite"},
  };
  for (const Case& c : cases) {
    FogSettings fog = valid_fog();
    c.change(fog);
    const auto checked = validate_fog(fog);
    if (c.message.empty()) {
      EXPECT_TRUE(checked) << c.what;
    } else {
      ASSERT_FALSE(checked) << c.what;
      EXPECT_EQ(checked.error(), c.message) << c.what;
    }
  }
  // Height 2 lies below the fog height of 5, where the density stays at its full 0.02.
  EXPECT_FLOAT_EQ(fog_density_at(valid_fog(), 2.0f), 0.02f);
  // Height 15 is 10 above the fog height; 10 * 0.1 gives an exponent of -1, so about 0.0074 is
  // left.
  EXPECT_FLOAT_EQ(fog_density_at(valid_fog(), 15.0f), 0.02f * std::exp(-1.0f));
}

TEST(SkyPreparation, TheSkyFailsBeforeTheFogAsAPrepareError) {
  FogSettings bad_fog = valid_fog();
  bad_fog.max_distance = 0.0f;
  // Holds no stylised sky, only a NaN time, which is enough to fail.
  const FrameSky bad_sky{std::nullopt, kNan};
  const auto both = validate_sky_and_fog(bad_sky, bad_fog);
  ASSERT_FALSE(both);
  // The operation "prepare" is kept in the error but left out of its text, so the two are compared
  // separately.
  EXPECT_EQ(both.error(), (RenderError{Backend{"prepare", "sky time must be finite"}}));
  EXPECT_EQ(to_string(both.error()), "render backend: sky time must be finite");
  const auto fog_only = validate_sky_and_fog(std::nullopt, bad_fog);
  ASSERT_FALSE(fog_only);
  EXPECT_EQ(std::get<Backend>(fog_only.error()).operation, "prepare");
  EXPECT_TRUE(validate_sky_and_fog(FrameSky{valid_sky(), 3.0f}, valid_fog()));
  // Absent settings are valid: neither a sky nor a fog is required.
  EXPECT_TRUE(validate_sky_and_fog(std::nullopt, std::nullopt));
}

}  // namespace
}  // namespace vesk_render::sky
