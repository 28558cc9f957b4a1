// The sky and fog preparation: the checks and their texts, the three blocks, the tables' dirty
// rule and which frames write the volume.
#include "framework/gpu_render/atmosphere/sky_prepare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "framework/gpu_render/tests/render_gpu.h"

namespace sky_prepare_test_cases {

using namespace vesk_render;

// Used as a bad frame time: an error with a stylised sky or an atmosphere, ignored when there is
// no sky.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A sky that passes every check, so a case can break one field and know which rule answered. The
// block test reads these same numbers back at fixed offsets, so a change here must be made there
// too.
sky::StylisedSky test_sky() {
  sky::StylisedSky s;
  sky::StylisedSkyKey key;
  key.zenith = {0.1f, 0.2f, 0.9f, 1.0f};
  key.horizon = {0.8f, 0.7f, 0.6f, 1.0f};
  key.disc = {1.0f, 0.9f, 0.5f, 1.0f};
  // With a single key there is nothing to blend, so resolving at time 0 gives back exactly these
  // colours.
  key.time = 0.0f;
  s.keys = {key};
  s.period = 10.0f;
  s.bands = {0.1f, 0.6f};
  s.band_softness = 0.05f;
  s.haze_height = 0.3f;
  s.haze_strength = 0.5f;
  s.cloud_count = 3;
  s.cloud_elevation = {0.1f, 0.5f};
  s.cloud_size = {0.05f, 0.1f};
  s.cloud_softness = 0.02f;
  s.cloud_opacity = 0.8f;
  s.disc_radius = 0.05f;
  s.disc_softness = 0.01f;
  return s;
}

// Sets only the two values the tests vary; the other fields keep their defaults.
sky::FogSettings fog_of(float density, float max_distance) {
  sky::FogSettings fog;
  fog.density = density;
  fog.max_distance = max_distance;
  return fog;
}

// Turns the outcome of the checks into one string, so the table can compare success and failure
// alike. An error of another kind, or from another operation than prepare, becomes a text that no
// case expects and so fails the comparison.
std::string prepare_message(const SkyFrameSettings& settings) {
  const auto result = validate_sky_settings(settings);
  if (result) return "ok";
  const auto* backend = std::get_if<vesk_render::Backend>(&result.error());
  if (backend == nullptr || backend->operation != "prepare") return "not a prepare error";
  return backend->message;
}

// Copies 16 bytes out instead of casting the pointer, which would break the aliasing rules.
// Nothing checks the range here: the caller must keep offset + 16 within the bytes.
std::array<float, 4> vec4_at(std::span<const std::byte> bytes, std::size_t offset) {
  std::array<float, 4> v;
  std::memcpy(v.data(), bytes.data() + offset, 16);
  return v;
}

TEST(SkyPrepareChecks, EachRuleWithItsText) {
  struct Case {
    const char* label;
    // A plain function pointer, so the lambdas in the table cannot capture anything; whatever a
    // case needs it must build itself.
    void (*change)(SkyFrameSettings&);
    const char* message;
  };
  // Several rows sit right on a limit: time 0 passes while time 10, the period itself, fails, and
  // 17 clouds is one more than the 16 allowed.
  const Case cases[] = {
      {"valid", [](SkyFrameSettings&) {}, "ok"},
      {"key at time 0", [](SkyFrameSettings& f) { std::get<sky::StylisedSky>(f.sky).keys[0].time = 0.0f; }, "ok"},
      {"key at the period", [](SkyFrameSettings& f) { std::get<sky::StylisedSky>(f.sky).keys[0].time = 10.0f; },
       "stylised sky key 0 time must be on [0, period)"},
      {"two equal times",
       [](SkyFrameSettings& f) {
         auto& s = std::get<sky::StylisedSky>(f.sky);
         // The copy has the same time as the first key, so the order must be strictly rising: a
         // tie counts as unsorted.
         s.keys.push_back(s.keys[0]);
       },
       "stylised sky keys must be sorted by time"},
      {"bands (0, 0)", [](SkyFrameSettings& f) { std::get<sky::StylisedSky>(f.sky).bands = {0.0f, 0.0f}; }, "ok"},
      {"bands (0.2, 0.1)", [](SkyFrameSettings& f) { std::get<sky::StylisedSky>(f.sky).bands = {0.2f, 0.1f}; },
       "stylised sky bands must be two elevations on [0, pi/2], low first"},
      {"high band past pi/2",
       [](SkyFrameSettings& f) { std::get<sky::StylisedSky>(f.sky).bands = {0.1f, 1.5707964f + 0.001f}; },
       "stylised sky bands must be two elevations on [0, pi/2], low first"},
      {"zero softness everywhere",
       [](SkyFrameSettings& f) {
         auto& s = std::get<sky::StylisedSky>(f.sky);
         // Zero is a legal width for all three soft edges, unlike the disc radius, which must be
         // above zero.
         s.band_softness = s.cloud_softness = s.disc_softness = 0.0f;
       },
       "ok"},
      {"sky time", [](SkyFrameSettings& f) { f.time = kNaN; }, "sky time must be finite"},
      {"no key", [](SkyFrameSettings& f) { std::get<sky::StylisedSky>(f.sky).keys.clear(); },
       "stylised sky needs at least one key"},
      {"period", [](SkyFrameSettings& f) { std::get<sky::StylisedSky>(f.sky).period = 0.0f; },
       "stylised sky period must be positive and finite"},
      {"clouds", [](SkyFrameSettings& f) { std::get<sky::StylisedSky>(f.sky).cloud_count = 17; },
       "stylised sky draws at most 16 clouds"},
      {"disc radius", [](SkyFrameSettings& f) { std::get<sky::StylisedSky>(f.sky).disc_radius = 0.0f; },
       "stylised sky disc radius must be positive"},
      {"atmosphere time", [](SkyFrameSettings& f) { f.sky = PhysicalAtmosphere{}, f.time = kNaN; },
       "sky time must be finite"},
      {"atmosphere radii",
       [](SkyFrameSettings& f) {
         PhysicalAtmosphere a;
         // Equal radii leave a shell of no thickness, so top must be strictly greater.
         a.top_radius = a.bottom_radius;
         f.sky = a;
       },
       "atmosphere top_radius must exceed a positive bottom_radius"},
      {"atmosphere bottom zero",
       [](SkyFrameSettings& f) {
         PhysicalAtmosphere a;
         // The default top still exceeds 0, so only the demand for a positive bottom can reject
         // this one.
         a.bottom_radius = 0.0f;
         f.sky = a;
       },
       "atmosphere top_radius must exceed a positive bottom_radius"},
      {"atmosphere scale",
       [](SkyFrameSettings& f) {
         PhysicalAtmosphere a;
         a.world_units_per_km = 0.0f;
         f.sky = a;
       },
       "sky world_units_per_km must be positive and sun_illuminance not negative"},
      {"atmosphere sun",
       [](SkyFrameSettings& f) {
         PhysicalAtmosphere a;
         // The scale keeps its valid default, so this reaches the second half of the rule, which
         // shares its text with the case before.
         a.sun_illuminance = -1.0f;
         f.sky = a;
       },
       "sky world_units_per_km must be positive and sun_illuminance not negative"},
      {"no sky ignores the time", [](SkyFrameSettings& f) { f.sky = NoSky{}, f.time = kNaN; }, "ok"},
      {"fog", [](SkyFrameSettings& f) { f.fog = fog_of(-1.0f, 10.0f); },
       "fog density and height falloff must not be negative and max_distance must be positive"},
  };
  for (const Case& test : cases) {
    SkyFrameSettings settings;
    // The stylised sky has to be in place before the change runs: std::get throws if the variant
    // holds another kind. Fresh settings on each turn keep one case's damage out of the next.
    settings.sky = test_sky();
    test.change(settings);
    EXPECT_EQ(prepare_message(settings), test.message) << test.label;
  }
}

TEST(SkyPrepareBlocks, StylisedAtmosphereAndVolumeLayouts) {
  // Without a resolved sky the whole block is zero rather than left unset.
  EXPECT_EQ(stylised_sky_block(std::nullopt), (std::array<std::byte, 416>{}));
  const auto frame = sky::StylisedSky::resolve(test_sky(), 0.0f, {0.0f, 1.0f, 0.0f});
  ASSERT_TRUE(frame);
  const auto block = stylised_sky_block(frame);
  // The fourth float is 0 although the key's alpha is 1: alpha is not carried into the block.
  EXPECT_EQ(vec4_at(block, 0), (std::array<float, 4>{0.1f, 0.2f, 0.9f, 0.0f}));
  EXPECT_EQ(vec4_at(block, 80), (std::array<float, 4>{1.0f, 0.9f, 0.5f, 0.0f})) << "a visible disc";
  // Haze height, haze strength and band softness come first; the next row holds the two bands,
  // cloud softness and cloud opacity.
  EXPECT_EQ(vec4_at(block, 96), (std::array<float, 4>{0.3f, 0.5f, 0.05f, 1.0f}));
  EXPECT_EQ(vec4_at(block, 112), (std::array<float, 4>{0.1f, 0.6f, 0.02f, 0.8f}));
  // The sun direction shares its row with the disc radius in the fourth float.
  EXPECT_EQ(vec4_at(block, 128), (std::array<float, 4>{0.0f, 1.0f, 0.0f, 0.05f}));
  // Disc softness, then the cloud count stored as a float.
  EXPECT_EQ(vec4_at(block, 144), (std::array<float, 4>{0.01f, 3.0f, 0.0f, 0.0f}));
  // Compared with the resolved frame because test_sky gives only ranges for the clouds, not their
  // places.
  EXPECT_EQ(vec4_at(block, 160)[2], frame->clouds[0][2]);
  // Clouds take 16 bytes each from offset 160, so three of them end at 208, where the first unused
  // slot begins. The 256 bytes up to 416 hold exactly the 16 clouds the checks allow.
  EXPECT_EQ(vec4_at(block, 160 + 16 * 3), (std::array<float, 4>{})) << "unused cloud slots";
  // The sun below the horizon without a moon: no disc colour and no radius.
  const auto night = stylised_sky_block(sky::StylisedSky::resolve(test_sky(), 0.0f, {0.0f, -1.0f, 0.0f}));
  EXPECT_EQ(vec4_at(night, 80), (std::array<float, 4>{}));
  EXPECT_EQ(vec4_at(night, 128)[3], 0.0f);

  PhysicalAtmosphere a;
  a.world_units_per_km = 2.0f;
  a.origin_altitude = 0.5f;
  a.ozone_half_width = 0.0f;
  const auto atmo = atmosphere_block(a, {0.0f, 0.0f, 0.0f}, {4.0f, 6.0f, -2.0f});
  EXPECT_EQ(vec4_at(atmo, 80), (std::array<float, 4>{0.0f, 1.0f, 0.0f, 1.0f})) << "a zero sun points up";
  EXPECT_EQ(vec4_at(atmo, 48)[2], 0.001f) << "the ozone half width is floored";
  const auto camera = vec4_at(atmo, 96);
  // The eye is divided by 2 units per km, so (4, 6, -2) becomes (2, 3, -1). Height also gains the
  // bottom radius and the origin altitude: 6360 + 0.5 + 3 = 6363.5.
  EXPECT_EQ(camera[0], 2.0f);
  EXPECT_EQ(camera[1], 6360.0f + 0.5f + 3.0f);
  EXPECT_EQ(camera[2], -1.0f);
  EXPECT_FLOAT_EQ(camera[3], std::cos(0.0093f / 2.0f));
  // The sun direction is normalised: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
  EXPECT_EQ(vec4_at(atmosphere_block(a, {0.0f, 3.0f, 4.0f}, {}), 80), (std::array<float, 4>{0.0f, 0.6f, 0.8f, 1.0f}));

  const auto plain = sky_volume_blocks(std::nullopt, nullptr, 300.0f, 640, 360, 256);
  ASSERT_EQ(plain.size(), 64u * 256u);
  // Block 5 starts at byte 1280 and carries its own index first, then the number of blocks;
  // without fog the last float is the far distance passed in.
  EXPECT_EQ(vec4_at(plain, 5 * 256), (std::array<float, 4>{5.0f, 64.0f, 0.5f, 300.0f}));
  EXPECT_EQ(vec4_at(plain, 16), (std::array<float, 4>{0.0f, 0.0f, 0.1f, 0.3f}));
  EXPECT_EQ(vec4_at(plain, 32), (std::array<float, 4>{0.9f, 0.9f, 0.9f, 0.0f}));
  EXPECT_EQ(vec4_at(plain, 48), (std::array<float, 4>{0.05f, 0.06f, 0.08f, 0.001f}));
  EXPECT_EQ(vec4_at(plain, 64), (std::array<float, 4>{640.0f, 360.0f, 0.0f, 0.0f}));
  EXPECT_EQ(vec4_at(plain, 80), (std::array<float, 4>{})) << "past the block, up to the stride";
  sky::FogSettings fog{.albedo = {0.5f, 0.4f, 0.3f, 1.0f}, .ambient = {0.1f, 0.2f, 0.3f, 1.0f}, .density = 0.2f,
                       .height = 1.0f, .height_falloff = 0.5f, .anisotropy = 0.4f, .max_distance = 0.5f};
  // A stride of 80 packs the blocks with no padding. The fog's max distance of 0.5 replaces the
  // 300 passed in and is then raised to 1.
  const auto foggy = sky_volume_blocks(fog, &a, 300.0f, 640, 360, 80);
  EXPECT_EQ(vec4_at(foggy, 0)[3], 1.0f) << "far is the fog's max distance, at least 1";
  EXPECT_EQ(vec4_at(foggy, 16), (std::array<float, 4>{0.2f, 1.0f, 0.5f, 0.4f}));
  EXPECT_EQ(vec4_at(foggy, 32), (std::array<float, 4>{0.5f, 0.4f, 0.3f, 1.0f}));
  EXPECT_EQ(vec4_at(foggy, 48), (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.5f}));
}

TEST(SkyPrepareFrames, DirtyTablesAndVolumeWrites) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  namespace c = vesk_gpu::c;
  const auto buffer = [&](const char* label, std::uint64_t size) {
    auto made = gpu.device.create_buffer({label, c::buffer_usage::Uniform | c::buffer_usage::CopyDst, size});
    EXPECT_TRUE(made) << made.error();
    // ASSERT macros return void and cannot be used in a lambda that returns a handle, so a failed
    // creation is recorded and an empty handle returned.
    return made ? *made : vesk_gpu::BufferHandle{};
  };
  // The sizes follow the blocks: 416 bytes of stylised sky, 112 of atmosphere, and 64 volume
  // blocks at a stride of 256.
  SkyTargets targets{buffer("sky", 416), buffer("atmosphere", 112), buffer("volume", 64 * 256), 256};
  // One state goes through all the calls below, and the dirty flag depends on what earlier calls
  // left in it, so their order matters.
  SkyState state;
  camera::FrameCamera camera;

  SkyFrameSettings settings;
  settings.sky = PhysicalAtmosphere{};
  auto first = prepare_sky(state, targets, gpu.device, settings, camera, 64, 36);
  ASSERT_TRUE(first);
  // The first call has no earlier tables to compare with, so they count as dirty; an atmosphere
  // writes the volume even without fog.
  EXPECT_EQ(*first, (SkyFlags{true, true, true, true}));
  settings.sun_direction = {0.3f, 0.9f, 0.1f};
  camera.eye = {5.0f, 2.0f, 1.0f};
  EXPECT_EQ(prepare_sky(state, targets, gpu.device, settings, camera, 64, 36)->luts_dirty, false)
      << "sun and camera move only the block";
  // This changes the atmosphere itself, which the tables are built from, so they must be made
  // again.
  std::get<PhysicalAtmosphere>(settings.sky).rayleigh_scale_height = 7.0f;
  EXPECT_EQ(prepare_sky(state, targets, gpu.device, settings, camera, 64, 36)->luts_dirty, true);
  // With no fog to limit it, the volume reaches to the camera's far plane.
  EXPECT_EQ(state.volume_far, camera.far);

  SkyFrameSettings fog_only;
  fog_only.fog = fog_of(0.0f, 50.0f);
  EXPECT_EQ(*prepare_sky(state, targets, gpu.device, fog_only, camera, 64, 36), SkyFlags{})
      << "fog of density 0 and no atmosphere writes no volume";
  fog_only.fog->density = 0.1f;
  EXPECT_EQ(*prepare_sky(state, targets, gpu.device, fog_only, camera, 64, 36), (SkyFlags{false, false, true, false}));
  // Now the fog's max distance sets the reach instead of the camera.
  EXPECT_EQ(state.volume_far, 50.0f);

  SkyFrameSettings styled;
  styled.sky = test_sky();
  styled.fog = fog_of(0.0f, 50.0f);
  // A stylised sky alone does not call for the volume, and neither does fog of density 0.
  EXPECT_EQ(*prepare_sky(state, targets, gpu.device, styled, camera, 64, 36), (SkyFlags{true, false, false, false}));
  styled.time = kNaN;
  // The preparation runs the checks itself and returns an error instead of flags.
  EXPECT_FALSE(prepare_sky(state, targets, gpu.device, styled, camera, 64, 36));
  EXPECT_EQ(*prepare_sky(state, targets, gpu.device, SkyFrameSettings{}, camera, 64, 36), SkyFlags{});
}

}  // namespace sky_prepare_test_cases
