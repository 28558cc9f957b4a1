// The IBL fill's decisions on lavapipe: which source fills the cubes, what is kept between
// frames, and that every refusal of the device ends in the CPU twins.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/ibl_cubemap/ibl_frame_fill.h"
#include "framework/gpu_render/ibl_cubemap/ibl_sky_fill.h"
#include "framework/gpu_render/sky/sky_cube.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::shared_context;
using vesk_render_testing::Texel;
namespace c = vesk_gpu::c;

// A square texture of six array layers, wrapped in the target type the fills write to. CopyDst
// admits the twins' texture uploads and CopySrc the readback in fill_test_texels. The target
// repeats size, mips and format because the helpers below read them from there, so they must match
// the texture.
IblCubeTarget fill_test_cube(const GpuContext& gpu, std::uint32_t size, std::uint32_t mips, c::WGPUTextureFormat format) {
  return {.texture = gpu.device.create_texture(
              {.label = "fill-test-cube",
               .usage = c::texture_usage::TextureBinding | c::texture_usage::CopyDst | c::texture_usage::CopySrc,
               .width = size,
               .height = size,
               .format = format,
               .mip_level_count = mips,
               .depth_or_array_layers = 6}),
          .size = size,
          .layers = 6,
          .mips = mips,
          .format = format};
}

// The specular cube has a full chain of four mips, 8, 4, 2 and 1 texels wide. The irradiance cube
// is 4 wide with one mip, so the two can't be mixed up by their sizes.
IblFillTargets fill_test_targets(const GpuContext& gpu, c::WGPUTextureFormat format = c::WGPUTextureFormat::RGBA16Float) {
  return {.specular = fill_test_cube(gpu, 8, 4, format), .irradiance = fill_test_cube(gpu, 4, 1, format)};
}

// Mip 0 of every face, face-major.
std::vector<Texel> fill_test_texels(const GpuContext& gpu, const IblCubeTarget& cube) {
  // Six faces one after another: for the 8-wide specular cube, face f, line y, column x is texel f
  // * 64 + y * 8 + x, 384 in all.
  return vesk_render_testing::texels_of(gpu, cube.texture, cube.format, cube.size, cube.size, 6);
}

// Every texel of every mip set to one colour, to see whether a fill wrote the cube.
void mark(const GpuContext& gpu, const IblCubeTarget& cube, const Rgb& colour) {
  // One sample per mip is enough, since the radiance callback ignores its direction and any
  // average of one colour is that colour. The write goes through the CPU twin and touches no
  // IblFillState, so a fill can't tell that the cube was overwritten.
  const PrefilterPlan plan{.samples = std::vector<std::uint32_t>(cube.mips, 1), .face_size = cube.size, .mip_count = cube.mips};
  prefilter_cube_cpu(gpu.device, plan, cube, [&](const auto&) { return colour; });
}

// The emptiness check keeps a failed readback from passing with no texel compared. An ASSERT in a
// helper leaves only the helper; the calling test goes on.
void expect_all(const std::vector<Texel>& texels, const Texel& want, const std::string& where) {
  ASSERT_FALSE(texels.empty()) << where;
  for (const Texel& texel : texels) vesk_render_testing::expect_texel_near(texel, want, 1e-3f, where);
}

// The face count is a parameter so that a test can register an incomplete cube. A face holds size
// * size * 4 floats, 64 for size 4, and every fourth one is alpha, set to 1.
EnvironmentCube uniform_cube(std::uint32_t size, std::size_t faces, float value) {
  EnvironmentCube cube{.faces = {}, .face_size = size};
  for (std::size_t f = 0; f < faces; ++f) {
    CpuFace face(std::size_t{size} * size * 4, value);
    for (std::size_t i = 3; i < face.size(); i += 4) face[i] = 1.0f;
    cube.faces.push_back(std::move(face));
  }
  return cube;
}

// The disc stands straight up and is brighter than the rest of the sky, while twin_specular
// samples the radiance without it. A fill that let the disc into the specular cube would therefore
// differ from the twin around the upward direction. The zenith's blue is adjustable to get a value
// above 1.
sky::StylisedSkyFrame fill_test_sky(float zenith = 0.9f) {
  sky::StylisedSkyFrame sky;
  sky.zenith = {0.1f, 0.2f, zenith, 1};
  sky.middle = {0.3f, 0.5f, 0.8f, 1};
  sky.horizon = {0.9f, 0.7f, 0.5f, 1};
  sky.haze = {0.95f, 0.9f, 0.85f, 1};
  sky.disc = {5.0f, 5.0f, 4.0f, 1};
  sky.disc_visible = true;
  sky.disc_dir = {0.0f, 1.0f, 0.0f};
  sky.disc_radius = 0.3f;
  sky.bands = {0.15f, 0.7f};
  sky.band_softness = 0.2f;
  return sky;
}

// With the default tag and id the environment names no registered cube, which leaves the choice to
// the intensity and to whether a sky is passed.
scene::FrameEnvironment environment_with(float ibl_intensity, std::uint32_t tag = 0, EnvironmentId id = {}) {
  scene::FrameEnvironment environment;
  environment.ibl_intensity = ibl_intensity;
  environment.cube = {.tag = tag, .id = id};
  return environment;
}

TEST(IblSkyFill, OffLeavesBothCubes) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const IblFillTargets targets = fill_test_targets(gpu);
  mark(gpu, targets.specular, {0.25f, 0.5f, 0.75f});
  mark(gpu, targets.irradiance, {0.75f, 0.5f, 0.25f});
  IblFillState state;
  // NaN belongs with the off values, but it fails every ordered comparison: a check for intensity
  // <= 0 would let it through, while one for not (intensity > 0) stops it.
  for (const float intensity : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    // A usable sky is passed each time, so the outcome is decided by the intensity and not by a
    // lack of something to draw.
    EXPECT_EQ(sky_ibl_fill(gpu, state, targets, environment_with(intensity), fill_test_sky()), IblFillOutcome(IblFillOff{}));
  }
  expect_all(fill_test_texels(gpu, targets.specular), {0.25f, 0.5f, 0.75f, 1}, "specular");
  expect_all(fill_test_texels(gpu, targets.irradiance), {0.75f, 0.5f, 0.25f, 1}, "irradiance");
}

TEST(IblSkyFill, RegisteredCubeRunsFirstAndOnce) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const IblFillTargets targets = fill_test_targets(gpu);
  mark(gpu, targets.irradiance, {0.75f, 0.5f, 0.25f});
  IblFillState state;
  state.environment_cubes[{7, 9}] = uniform_cube(4, 6, 0.5f);
  // A key left by an earlier sky. The environment fill has to drop it, because the specular cube
  // no longer holds that sky; if it stayed, a return to the same sky would count as unchanged and
  // the environment would remain in the cube.
  state.specular_sky_key = fill_test_sky();
  // Intensity 0 does not stop a registered cube.
  const IblFillOutcome first = sky_ibl_fill(gpu, state, targets, environment_with(0.0f, 1, {7, 9}), std::nullopt);
  // The outcome's fields are the status, the reason for leaving the GPU path (empty here), the
  // cube's id and whether this call changed anything.
  EXPECT_EQ(first, IblFillOutcome(IblEnvironmentFill{EnvironmentFillStatus::gpu, "", {7, 9}, true}));
  EXPECT_FALSE(state.specular_sky_key);
  expect_all(fill_test_texels(gpu, targets.specular), {0.5f, 0.5f, 0.5f, 1}, "the prefiltered uniform cube");
  // The environment path writes the specular cube alone, so the mark from the start of the test is
  // still there.
  expect_all(fill_test_texels(gpu, targets.irradiance), {0.75f, 0.5f, 0.25f, 1}, "irradiance untouched");
  // The same id with the same state: the fill is remembered in the state, so nothing is
  // prefiltered a second time and changed is false.
  const IblFillOutcome second = sky_ibl_fill(gpu, state, targets, environment_with(0.0f, 1, {7, 9}), std::nullopt);
  EXPECT_EQ(second, IblFillOutcome(IblEnvironmentFill{EnvironmentFillStatus::unchanged, "", {7, 9}, false}));
  // An id nobody registered is not the environment path.
  EXPECT_EQ(sky_ibl_fill(gpu, state, targets, environment_with(0.0f, 1, {1, 1}), std::nullopt),
            IblFillOutcome(IblFillOff{}));
}

TEST(IblSkyFill, InvalidRegisteredCubeIsReportedAndStored) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const IblFillTargets targets = fill_test_targets(gpu);
  mark(gpu, targets.specular, {0.25f, 0.5f, 0.75f});
  IblFillState state;
  // Five faces instead of six. The cube is still found under its id, so the environment path is
  // taken and has to report the fault itself.
  state.environment_cubes[{3, 0}] = uniform_cube(4, 5, 0.5f);
  const IblFillOutcome outcome = sky_ibl_fill(gpu, state, targets, environment_with(1.0f, 1, {3, 0}), std::nullopt);
  EXPECT_EQ(outcome, IblFillOutcome(IblEnvironmentFill{
                         EnvironmentFillStatus::cpu,
                         "render backend: ibl_env_cube_prefilter_device: environment cube needs 6 faces, got 5",
                         {3, 0},
                         true}));
  // The attempt is stored as done even though it failed. The next call below then answers
  // unchanged, so a bad cube is reported once and not on every frame.
  EXPECT_TRUE(state.environment_filled);
  expect_all(fill_test_texels(gpu, targets.specular), {0.25f, 0.5f, 0.75f, 1}, "the cube is not sampled");
  EXPECT_EQ(std::get<IblEnvironmentFill>(sky_ibl_fill(gpu, state, targets, environment_with(1.0f, 1, {3, 0}),
                                                      std::nullopt)).status,
            EnvironmentFillStatus::unchanged);
}

// What the CPU twins write for the sky, for comparison with a fill.
std::vector<Texel> twin_specular(const GpuContext& gpu, const sky::StylisedSkyFrame& sky, c::WGPUTextureFormat format) {
  // A cube of its own with the same size and mip count as the specular cube of fill_test_targets,
  // so the two readbacks can be compared index by index. The format is passed in because it
  // decides the rounding and clamping of the stored texels.
  const IblCubeTarget cube = fill_test_cube(gpu, 8, 4, format);
  prefilter_cube_cpu(gpu.device, plan_prefilter(8), cube, [&](const std::array<float, 3>& d) {
    const auto c = sky.radiance_without_disc({d[0], d[1], d[2]});
    return Rgb{c.r, c.g, c.b};
  });
  return fill_test_texels(gpu, cube);
}

TEST(IblSkyFill, NoComputeFillsBothCubesByTheTwins) {
  GpuOptions options;
  // These limits give a context without compute shaders, which the ASSERT below confirms before
  // anything is concluded from the fill. The options differ from the shared context's, hence a
  // context made for this test.
  options.limits_policy = LimitsPolicy::webgl2;
  const auto made = vesk_render_testing::make_context(vesk_gpu::Backend::vulkan, options);
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& gpu = **made;
  ASSERT_FALSE(gpu.compute);
  const IblFillTargets targets = fill_test_targets(gpu);
  // The sky's largest red without the disc is 0.95, so a mark of 9 can't be mistaken for sky
  // light: a red below 2 in the check further down means that the texel was overwritten.
  mark(gpu, targets.irradiance, {9.0f, 9.0f, 9.0f});
  IblFillState state;
  const sky::StylisedSkyFrame sky = fill_test_sky();
  EXPECT_EQ(sky_ibl_fill(gpu, state, targets, environment_with(1.0f), sky), IblFillOutcome(IblFillSky{}));
  const auto got = fill_test_texels(gpu, targets.specular);
  const auto want = twin_specular(gpu, sky, c::WGPUTextureFormat::RGBA16Float);
  ASSERT_EQ(got.size(), want.size());
  // The tolerance is 0 because both cubes come from the same twin, plan and format, so their
  // texels have to agree exactly.
  for (std::size_t i = 0; i < got.size(); ++i) vesk_render_testing::expect_texel_near(got[i], want[i], 0.0f, "texel " + std::to_string(i));
  for (const Texel& texel : fill_test_texels(gpu, targets.irradiance)) EXPECT_LT(texel[0], 2.0f) << "irradiance written";
  // Both keys are stored after a fill by the twins too, so an unchanged sky is not convolved on
  // the CPU again each frame.
  EXPECT_TRUE(state.specular_sky_key && state.irradiance_sky_key);
}

TEST(IblSkyFill, EightBitSpecularTakesTheTwinAndClamps) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  // The check that sends this format away from the rendered sky cube, called directly because the
  // fill's own outcome, IblFillSky, carries no reason.
  const auto refused = check_sky_cube_target(gpu.adapter, c::WGPUTextureFormat::RGBA8Unorm, "specular cube");
  ASSERT_FALSE(refused);
  EXPECT_EQ(to_string(refused.error()),
            "render unavailable: sky_ibl_fill_device: the specular cube is Rgba8Unorm on this device; the rendered "
            "sky cube needs Rgba16Float");
  const IblFillTargets targets = fill_test_targets(gpu, c::WGPUTextureFormat::RGBA8Unorm);
  IblFillState state;
  const sky::StylisedSkyFrame sky = fill_test_sky(3.0f);  // a zenith above 1
  EXPECT_EQ(sky_ibl_fill(gpu, state, targets, environment_with(1.0f), sky), IblFillOutcome(IblFillSky{}));
  const auto got = fill_test_texels(gpu, targets.specular);
  EXPECT_EQ(got, twin_specular(gpu, sky, c::WGPUTextureFormat::RGBA8Unorm));
  // The upward face looks at the zenith: its blue clamps to 1.
  EXPECT_EQ(got[2 * 64 + 27][2], 1.0f);
}

TEST(IblSkyFill, SkyKeysRefillOnlyOnChangeAndNaNAlways) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const IblFillTargets targets = fill_test_targets(gpu);
  IblFillState state;
  sky::StylisedSkyFrame sky = fill_test_sky();
  // True means that a refill is needed, so a missing key counts as different.
  EXPECT_TRUE(compare_sky_keys(std::nullopt, sky));
  EXPECT_FALSE(compare_sky_keys(sky, sky));
  ASSERT_EQ(sky_ibl_fill(gpu, state, targets, environment_with(1.0f), sky), IblFillOutcome(IblFillSky{}));
  // The mark goes behind the state's back. If it survives the next call, the fill was skipped; if
  // it were gone, the cube was written again.
  mark(gpu, targets.specular, {0.25f, 0.5f, 0.75f});
  ASSERT_EQ(sky_ibl_fill(gpu, state, targets, environment_with(1.0f), sky), IblFillOutcome(IblFillSky{}));
  expect_all(fill_test_texels(gpu, targets.specular), {0.25f, 0.5f, 0.75f, 1}, "an unchanged sky is not refilled");
  // NaN is unequal to itself, so a key that contains one never matches, not even its own copy. The
  // sky is then refilled every frame, which costs time but can't leave a stale cube.
  sky.haze_strength = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(compare_sky_keys(sky, sky));
  // Two frames are needed: the first would refill anyway, because the stored key still has the
  // finite haze strength. Only the second compares a NaN key with the same NaN sky.
  for (int frame = 0; frame < 2; ++frame) {
    mark(gpu, targets.specular, {0.25f, 0.5f, 0.75f});
    sky_ibl_fill(gpu, state, targets, environment_with(1.0f), sky);
    EXPECT_NE(fill_test_texels(gpu, targets.specular)[2 * 64][0], 0.25f) << "frame " << frame;
  }
}

TEST(IblSkyFill, GradientPrefiltersAndClearsTheKeys) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const IblFillTargets targets = fill_test_targets(gpu);
  IblFillState state;
  // Traces of both other sources. The gradient overwrites the specular cube, so each has to be
  // cleared, or a return to that sky or environment would be taken for already filled.
  state.specular_sky_key = fill_test_sky();
  state.environment_filled = true;
  scene::FrameEnvironment environment = environment_with(1.0f);
  // Sky and ground are the same grey, so every direction and every weighting of samples gives 0.5
  // and the test needs no model of the filter.
  environment.sky_color = {0.5f, 0.5f, 0.5f, 1};
  environment.ground_color = {0.5f, 0.5f, 0.5f, 1};
  EXPECT_EQ(sky_ibl_fill(gpu, state, targets, environment, std::nullopt), IblFillOutcome(IblFillGradient{}));
  EXPECT_FALSE(state.specular_sky_key || state.environment_filled);
  expect_all(fill_test_texels(gpu, targets.specular), {0.5f, 0.5f, 0.5f, 1}, "a flat gradient");
}

TEST(IblFrameFill, RecreatedCubesAreFilledAgain) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  IblFillTargets targets = fill_test_targets(gpu);
  IblResources ibl;
  // The resources share their textures with targets, so marks and readbacks through targets reach
  // the very cubes that the frame fill writes. The highest mip is 3 because the cube has four.
  ibl.cube = targets.specular.texture;
  ibl.irradiance = targets.irradiance.texture;
  ibl.max_mip = 3.0f;
  scene::FrameDrawList list;
  list.environment = environment_with(1.0f);
  list.sky = sky::FrameSky{.stylised = sky::StylisedSky{}, .time = 0.0f};
  // Starts null; the first call creates the state, and the caller has to keep it for the following
  // frames or nothing could be skipped.
  std::shared_ptr<IblFillState> state;
  ASSERT_TRUE(sky_ibl_fill_for_frame(gpu, state, ibl, list));
  ASSERT_TRUE(state && state->last_outcome);
  mark(gpu, targets.specular, {0.25f, 0.5f, 0.75f});
  // True is returned although nothing is written: the result says that the cubes hold usable
  // light, not that they changed. The last call of the test, with intensity 0, gives false.
  EXPECT_TRUE(sky_ibl_fill_for_frame(gpu, state, ibl, list));
  expect_all(fill_test_texels(gpu, targets.specular), {0.25f, 0.5f, 0.75f, 1}, "the same sky and cube: kept");
  // A quality change makes new cubes; the keys belonged to the old ones.
  const IblCubeTarget recreated = fill_test_cube(gpu, 8, 4, c::WGPUTextureFormat::RGBA16Float);
  // Size, mips and format equal the old cube's, so only the texture itself tells them apart. The
  // mark makes a wrongly skipped fill visible.
  mark(gpu, recreated, {0.25f, 0.5f, 0.75f});
  ibl.cube = recreated.texture;
  EXPECT_TRUE(sky_ibl_fill_for_frame(gpu, state, ibl, list));
  EXPECT_NE(fill_test_texels(gpu, recreated)[0][0], 0.25f);
  list.environment.ibl_intensity = 0.0f;
  EXPECT_FALSE(sky_ibl_fill_for_frame(gpu, state, ibl, list));
}

// A device that refuses the prefilter's output buffer: the environment path ends in the twin,
// which uploads every face and mip, and the outcome says why.
class IblFillRefusedBuffer : public vesk_render_testing::ScriptedNullContext {
 protected:
  // Refuses just the buffer with this label and passes all others to the real entry, so the rest
  // of the device keeps working. It is static because the entry table holds plain function
  // pointers, and the label is compared by its length since it need not end in a zero.
  static c::WGPUBuffer create_buffer(c::WGPUDevice device, const c::WGPUBufferDescriptor* d) {
    if (std::string_view(d->label.data, d->label.length) == "ibl-env-cube-prefilter-out") return nullptr;
    return vesk_gpu::ScriptedTable::active().real().device_create_buffer(device, d);
  }
  void script_entries(vesk_gpu::EntryTable& scripted) override { scripted.device_create_buffer = &create_buffer; }
};

TEST_F(IblFillRefusedBuffer, EnvironmentPathFallsBackToTheTwin) {
  if (!set_up()) return;
  const IblFillTargets targets = fill_test_targets(*context);
  IblFillState state;
  state.environment_cubes[{5, 5}] = uniform_cube(4, 6, 0.5f);
  // Taken after the targets are made, so that only the writes of the fill itself are counted.
  const std::size_t uploads = script->count("wgpuQueueWriteTexture");
  const IblFillOutcome outcome =
      sky_ibl_fill(*context, state, targets, environment_with(1.0f, 1, {5, 5}), std::nullopt);
  const auto& fill = std::get<IblEnvironmentFill>(outcome);
  EXPECT_EQ(fill.status, EnvironmentFillStatus::cpu);
  EXPECT_TRUE(fill.changed);
  // Which refusal is met depends on the device: with compute the path gets as far as the refused
  // buffer, without it the path ends before any buffer is asked for. Both have to end in the twin.
  if (context->compute) {
    EXPECT_TRUE(fill.reason.starts_with("render backend: ")) << fill.reason;
  } else {
    EXPECT_EQ(fill.reason,
              "render unavailable: the environment-cube prefilter needs compute shaders, which this device does not run");
  }
  // The input cube (one write) when the device path got that far, then 6 faces × 4 mips.
  EXPECT_GE(script->count("wgpuQueueWriteTexture") - uploads, 24u) << fill.reason;
}

}  // namespace
