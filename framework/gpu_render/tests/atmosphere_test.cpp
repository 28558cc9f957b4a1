/*
 * Builds the atmosphere tables and the froxel volume, draws them with real pipelines on a Vulkan
 * device and checks the texels read back. The uniform blocks are packed by hand as bytes, and a
 * single helper records and submits each draw. A test writes the uniform first, then draws
 * transmittance, multiple scattering and sky view in that order, since a later table samples the
 * earlier ones. What a test wants to read goes into a separate copyable target, so the tables that
 * feed other draws keep their contents. Formats and slot sizes are checked without a device, and
 * pipeline variants on the null backend.
 */
#include "framework/gpu_render/atmosphere/atmosphere_luts.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/atmosphere/froxel_volume.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"
#include "framework/gpu_render/scene_pass/scene_utilities.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/scene_placeholder_groups.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::shared_context;
using vesk_render_testing::Texel;
namespace c = vesk_gpu::c;

// Copies one vec4, 16 bytes, to a byte offset. There is no bounds check, so offset + 16 must not
// exceed the size of the vector.
void atmo_test_put(std::vector<std::byte>& bytes, std::size_t offset, std::array<float, 4> values) {
  std::memcpy(bytes.data() + offset, values.data(), sizeof values);
}

// An Earth-like atmosphere in kilometres, the camera 500 m up, the sun 30 degrees high.
std::vector<std::byte> atmo_test_earth(float ground_albedo) {
  // The vector starts zeroed, so a field not written below reads as zero in the shader.
  std::vector<std::byte> bytes(atmosphere_block_size);
  atmo_test_put(bytes, 0, {5.802e-3f, 13.558e-3f, 33.1e-3f, 8.0f});
  atmo_test_put(bytes, 16, {3.996e-3f, 4.44e-3f, 1.2f, 0.8f});
  atmo_test_put(bytes, 32, {0.65e-3f, 1.881e-3f, 0.085e-3f, 25.0f});
  atmo_test_put(bytes, 48, {6360.0f, 6460.0f, 15.0f, 0.0f});
  atmo_test_put(bytes, 64, {ground_albedo, ground_albedo, ground_albedo, 0.0f});
  // The sun direction is a unit vector with y up: sin 30° = 0.5 and cos 30° = 0.8660254.
  atmo_test_put(bytes, 80, {0.0f, 0.5f, 0.8660254f, 10.0f});
  // The camera position is measured from the planet's centre: 6360.5 less the ground radius of
  // 6360 leaves 0.5 km.
  atmo_test_put(bytes, 96, {0.0f, 6360.5f, 0.0f, 0.99996f});
  return bytes;
}

// Records one draw in its own encoder and submits it before returning. Each group is bound at the
// index it is paired with, so a caller may pass any subset of the groups its pipeline's layout
// asks for.
void atmo_test_draw(const GpuContext& gpu, const vesk_gpu::RenderPipelineHandle& pipeline,
                    const std::vector<std::pair<std::uint32_t, vesk_gpu::BindGroupHandle>>& groups,
                    const vesk_gpu::TextureViewHandle& target, std::span<const std::uint32_t> group0_offsets = {}) {
  auto encoder = gpu.device.create_command_encoder("atmosphere-test");
  {
    // The inner block destroys the pass before finish is called on the encoder; WebGPU does not
    // let an encoder finish while a pass is still open.
    auto pass = encoder.begin_render_pass("atmosphere-test", target, {});
    pass.set_pipeline(pipeline);
    for (const auto& [index, group] : groups) {
      // Only group 0 receives the dynamic offsets. The other groups get an empty span, because
      // WebGPU requires the offset count to equal the number of dynamic buffers in the group's
      // layout.
      pass.set_bind_group(index, group, index == 0 ? group0_offsets : std::span<const std::uint32_t>{});
    }
    // No vertex buffer is bound, so the vertex shader has to place the three corners from the
    // vertex index alone.
    pass.draw(3);
  }
  // Queue writes and submissions take effect in order. Submitting here lets a test rewrite the
  // uniform between two draws and have each draw see the values written last before it; batching
  // the draws into one submission would show them all the final values.
  gpu.device.submit_one(encoder.finish("atmosphere-test"));
}

// CopySrc is what allows the texels to be read back. The format is fixed at RGBA16Float, so only
// pipelines built with float targets can draw into this texture.
vesk_gpu::TextureHandle atmo_test_target(const GpuContext& gpu, std::uint32_t width, std::uint32_t height) {
  return gpu.device.create_texture({.label = "atmosphere-test-target",
                                    .usage = c::texture_usage::RenderAttachment | c::texture_usage::CopySrc,
                                    .width = width,
                                    .height = height,
                                    .format = c::WGPUTextureFormat::RGBA16Float});
}

// Without float targets the tables fall back to normalized formats, and the shader has to be told
// through ENCODED_LUTS. Formats and define must change together, or the shader would write and
// read values in the wrong encoding.
TEST(AtmosphereFormats, EncodedTablesWithoutFloatTargets) {
  const AtmosphereFormats with = atmosphere_formats(true);
  EXPECT_EQ(with.lut, c::WGPUTextureFormat::RGBA16Float);
  EXPECT_EQ(with.volume, c::WGPUTextureFormat::RGBA16Float);
  EXPECT_FALSE(with.defines.contains("ENCODED_LUTS"));
  const AtmosphereFormats without = atmosphere_formats(false);
  EXPECT_EQ(without.lut, c::WGPUTextureFormat::RGB10A2Unorm);
  EXPECT_EQ(without.volume, c::WGPUTextureFormat::RGBA8Unorm);
  EXPECT_TRUE(without.defines.contains("ENCODED_LUTS"));
}

// Holds the shared Vulkan context and the helpers for building and drawing tables. The pointer
// stays null if SetUp ends before assigning it, which is why each test body begins with a null
// check.
class AtmosphereLutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& made = shared_context(vesk_gpu::Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    gpu = made->get();
  }
  // ASSERT macros return void and cannot be used in a function with a result, so a failure is
  // recorded with EXPECT and reported as nullopt. The caller must still assert on the optional
  // before using it.
  std::optional<AtmosphereLuts> build(bool float_targets) {
    SceneShaderConfig config;
    config.float_targets = float_targets;
    auto luts = vesk_gpu::block_on(build_atmosphere_luts(device_pipeline_cache(*gpu), gpu->device, config));
    // The streamed error is evaluated only when the expectation fails, so error() is not called on
    // a successful result.
    EXPECT_TRUE(luts) << to_string(luts.error());
    if (!luts) return std::nullopt;
    return std::move(*luts);
  }
  // The enum value indexes both the pipelines and the groups, so the two arrays must keep the
  // enum's order. The target is passed separately, which lets one pipeline fill either its own
  // table or a test's readable texture.
  void draw(const AtmosphereLuts& luts, AtmosphereLut which, const vesk_gpu::TextureViewHandle& target) {
    const auto index = static_cast<std::size_t>(which);
    atmo_test_draw(*gpu, luts.pipelines[index], {{0, luts.groups[index]}}, target);
  }
  const GpuContext* gpu = nullptr;
};

TEST_F(AtmosphereLutTest, TablesDrawIntoTheirOwnTexturesInBothFormats) {
  if (gpu == nullptr) return;
  for (const bool float_targets : {true, false}) {
    SCOPED_TRACE(float_targets ? "float targets" : "encoded tables");
    auto luts = build(float_targets);
    ASSERT_TRUE(luts);
    EXPECT_EQ(luts->formats.lut, atmosphere_formats(float_targets).lut);
    gpu->device.write_buffer(luts->uniform, 0, atmo_test_earth(0.3f));
    // Each pipeline's target format matches its table's.
    gpu->device.push_error_scope(vesk_gpu::ErrorFilter::validation);
    draw(*luts, AtmosphereLut::transmittance, luts->transmittance);
    draw(*luts, AtmosphereLut::multiscatter, luts->multiscatter);
    draw(*luts, AtmosphereLut::skyview, luts->skyview);
    auto popped = vesk_gpu::block_on(gpu->device.pop_error_scope());
    // The outer result tells whether popping the scope worked; the optional inside it holds a
    // validation error, if one was caught. Its message is dereferenced only when the expectation
    // fails, that is, when there is an error to print.
    ASSERT_TRUE(popped) << popped.error();
    EXPECT_FALSE(popped->has_value()) << (*popped)->message;
  }
}

TEST_F(AtmosphereLutTest, TransmittanceFallsTowardTheHorizon) {
  if (gpu == nullptr) return;
  auto luts = build(true);
  ASSERT_TRUE(luts);
  gpu->device.write_buffer(luts->uniform, 0, atmo_test_earth(0.3f));
  const auto target = atmo_test_target(*gpu, transmittance_lut_width, transmittance_lut_height);
  draw(*luts, AtmosphereLut::transmittance, vesk_gpu::create_view(target));
  const auto texels = vesk_render_testing::texels_of(*gpu, target, c::WGPUTextureFormat::RGBA16Float,
                                                     transmittance_lut_width, transmittance_lut_height);
  ASSERT_EQ(texels.size(), std::size_t{transmittance_lut_width * transmittance_lut_height});
  for (const Texel& t : texels) {
    // Written as a positive range test so that NaN fails too, since any comparison with NaN is
    // false. The small margin above 1 allows for rounding in the shader and in the half floats.
    for (std::size_t k = 0; k < 3; ++k) ASSERT_TRUE(t[k] >= 0.0f && t[k] <= 1.0f + 1e-3f) << t[k];
    EXPECT_EQ(t[3], 1.0f);
  }
  // The bottom row: straight up (u = 0) keeps more light than along the ground (u = 1), and blue
  // is scattered more than red.
  const Texel up = texels[0];
  // Row 0 holds the first transmittance_lut_width texels, so its last column is at width - 1.
  const Texel horizon = texels[transmittance_lut_width - 1];
  EXPECT_GT(up[0], 0.8f);
  EXPECT_LT(horizon[0], up[0]);
  EXPECT_LT(up[2], up[0]);
}

// Draws both tables with a black and then a white ground. Sky view must come out identical, while
// multiple scattering must get brighter, so the bounce enters the sky only through the
// multiple-scattering table and is not counted twice.
TEST_F(AtmosphereLutTest, SkyViewAddsNoGroundBounceWhileMultipleScatteringDoes) {
  if (gpu == nullptr) return;
  auto luts = build(true);
  ASSERT_TRUE(luts);
  gpu->device.write_buffer(luts->uniform, 0, atmo_test_earth(0.0f));
  draw(*luts, AtmosphereLut::transmittance, luts->transmittance);
  draw(*luts, AtmosphereLut::multiscatter, luts->multiscatter);
  const auto dark_ground = atmo_test_target(*gpu, skyview_lut_width, skyview_lut_height);
  draw(*luts, AtmosphereLut::skyview, vesk_gpu::create_view(dark_ground));
  const auto dark_ms = atmo_test_target(*gpu, multiscatter_lut_size, multiscatter_lut_size);
  // The same table as the one just drawn for sky view, drawn again into a texture that can be read
  // back.
  draw(*luts, AtmosphereLut::multiscatter, vesk_gpu::create_view(dark_ms));
  // A white ground, with the multiple-scattering table left as the dark ground made it.
  gpu->device.write_buffer(luts->uniform, 0, atmo_test_earth(1.0f));
  const auto white_ground = atmo_test_target(*gpu, skyview_lut_width, skyview_lut_height);
  draw(*luts, AtmosphereLut::skyview, vesk_gpu::create_view(white_ground));
  const auto white_ms = atmo_test_target(*gpu, multiscatter_lut_size, multiscatter_lut_size);
  draw(*luts, AtmosphereLut::multiscatter, vesk_gpu::create_view(white_ms));
  const auto half = c::WGPUTextureFormat::RGBA16Float;
  const auto dark = vesk_render_testing::texels_of(*gpu, dark_ground, half, skyview_lut_width, skyview_lut_height);
  const auto white = vesk_render_testing::texels_of(*gpu, white_ground, half, skyview_lut_width, skyview_lut_height);
  ASSERT_EQ(dark.size(), white.size());
  ASSERT_FALSE(dark.empty());
  // Rows below v = 0.5 look below the horizon and end on the ground.
  for (std::uint32_t row = skyview_lut_height / 2 + 1; row < skyview_lut_height; ++row) {
    for (std::uint32_t column = 0; column < skyview_lut_width; column += 37) {
      const std::size_t i = std::size_t{row} * skyview_lut_width + column;
      for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(std::isfinite(dark[i][k]) && dark[i][k] >= 0.0f);
        // Exact equality is intended: if the albedo takes no part in sky view, both draws do the
        // same arithmetic on the same inputs, and a tolerance could hide a faint bounce.
        EXPECT_EQ(dark[i][k], white[i][k]) << "row " << row << " column " << column;
      }
    }
  }
  // Two black tables would also compare equal, so this texel from the upper half shows that the
  // draw really produced light.
  EXPECT_GT(dark[std::size_t{10} * skyview_lut_width + 96][2], 0.0f) << "the sky above the horizon is lit";
  const auto ms_dark = vesk_render_testing::texels_of(*gpu, dark_ms, half, multiscatter_lut_size, multiscatter_lut_size);
  const auto ms_white =
      vesk_render_testing::texels_of(*gpu, white_ms, half, multiscatter_lut_size, multiscatter_lut_size);
  // The sun high over the lowest row: the multiple-scattering integration sees the bright ground.
  const std::size_t low_row_high_sun = multiscatter_lut_size - 2;
  EXPECT_GT(ms_white[low_row_high_sun][0], ms_dark[low_row_high_sun][0]);
}

TEST_F(AtmosphereLutTest, MultipleScatteringStartsTenMetresAboveTheGround) {
  if (gpu == nullptr) return;
  auto luts = build(true);
  ASSERT_TRUE(luts);
  gpu->device.write_buffer(luts->uniform, 0, atmo_test_earth(1.0f));
  // Drawn while the uniform still describes the full 100 km atmosphere, so the multiple-scattering
  // draw below samples an ordinary transmittance table and not one made for the flat shell.
  draw(*luts, AtmosphereLut::transmittance, luts->transmittance);
  // A shell of no thickness: every row sits at the offset above the ground. From there the
  // downward directions reach the white, sunlit ground a few metres away; on the ground itself
  // they would start inside the planet, unlit, and gather nothing.
  std::vector<std::byte> shell = atmo_test_earth(1.0f);
  // Only the vec4 at byte 48 changes: the top radius drops from 6460 to 6360, equal to the ground
  // radius.
  atmo_test_put(shell, 48, {6360.0f, 6360.0f, 15.0f, 0.0f});
  gpu->device.write_buffer(luts->uniform, 0, shell);
  const auto target = atmo_test_target(*gpu, multiscatter_lut_size, multiscatter_lut_size);
  draw(*luts, AtmosphereLut::multiscatter, vesk_gpu::create_view(target));
  const auto texels = vesk_render_testing::texels_of(*gpu, target, c::WGPUTextureFormat::RGBA16Float,
                                                     multiscatter_lut_size, multiscatter_lut_size);
  ASSERT_EQ(texels.size(), std::size_t{multiscatter_lut_size * multiscatter_lut_size});
  // The first and last rows stand for the two ends of the height range. With no thickness between
  // them, both depend on the offset to be lit.
  for (const std::uint32_t row : {0u, multiscatter_lut_size - 1}) {
    const Texel& high_sun = texels[std::size_t{row} * multiscatter_lut_size + multiscatter_lut_size - 2];
    EXPECT_TRUE(std::isfinite(high_sun[0])) << "row " << row;
    EXPECT_GT(high_sun[0], 0.01f) << "row " << row;
  }
}

// The block takes 80 bytes and is rounded up to the device's uniform offset alignment: 80 becomes
// 256 at 256, 128 at 64, and stays 80 at 16. An alignment of 0 means no rounding and must not lead
// to a division by zero.
TEST(FroxelSlots, SliceUniformsStartAtAlignedOffsets) {
  struct Case {
    std::uint32_t alignment;
    std::uint64_t slot;
  };
  for (const Case& test : {Case{256, 256}, Case{64, 128}, Case{16, 80}, Case{0, 80}}) {
    EXPECT_EQ(froxel_slot_size(test.alignment), test.slot) << "alignment " << test.alignment;
  }
  // 64 slices of 256 bytes each make 16384.
  EXPECT_EQ(froxel_slot_size(256) * froxel_slices, 16384u);
}

class FroxelVolumeTest : public AtmosphereLutTest {};

// Packs the uniform block of one slice, five vec4 values filling 80 bytes. Only the slice index
// differs between calls, so any difference between the slices drawn comes from that index and from
// what they read.
std::vector<std::byte> froxel_test_slice(float index) {
  std::vector<std::byte> bytes(froxel_volume_block_size);
  atmo_test_put(bytes, 0, {index, float(froxel_slices), 0.1f, 100.0f});
  atmo_test_put(bytes, 16, {0.0f, 0.0f, 0.1f, 0.3f});  // no fog
  atmo_test_put(bytes, 32, {0.8f, 0.8f, 0.8f, 0.0f});  // atmosphere off
  atmo_test_put(bytes, 48, {0.1f, 0.1f, 0.1f, 0.001f});
  atmo_test_put(bytes, 64, {64.0f, 36.0f, 0.0f, 0.0f});
  return bytes;
}

// With no fog and no atmosphere a slice adds nothing of its own, so its output shows exactly what
// it took over: nothing for slice 0, the previous texture for slice 1.
TEST_F(FroxelVolumeTest, WithoutMediaEachSliceKeepsWhatTheSlicesBeforeGathered) {
  if (gpu == nullptr) return;
  SceneShaderConfig config;
  auto luts = build(true);
  ASSERT_TRUE(luts);
  gpu->device.write_buffer(luts->uniform, 0, atmo_test_earth(0.3f));
  const SceneLayouts layouts = create_scene_layouts(gpu->device, config);
  const auto limits = gpu->device.limits();
  ASSERT_TRUE(limits);
  const std::uint32_t alignment = limits->min_uniform_buffer_offset_alignment;
  auto volume = vesk_gpu::block_on(build_froxel_volume(device_pipeline_cache(*gpu), gpu->device, config, *luts,
                                                        {layouts.group0.handle, layouts.lights.handle}, alignment));
  ASSERT_TRUE(volume) << to_string(volume.error());
  EXPECT_EQ(volume->slot_size, froxel_slot_size(alignment));
  // Slices 0 and 1 are enough to cover both the start of the chain and a step along it. Each block
  // begins at a multiple of the slot size, not of the block size.
  for (std::uint32_t j = 0; j < 2; ++j) gpu->device.write_buffer(volume->uniform, j * volume->slot_size, froxel_test_slice(float(j)));
  // Every ray looks down -z from the origin.
  std::vector<std::byte> frame(scene_uniforms_size);
  // Lands at byte 704. The three vec4 values from byte 656 up to there stay zero, so the screen
  // position cannot turn the ray.
  atmo_test_put(frame, 656 + 48, {0.0f, 0.0f, -1.0f, 1.0f});
  atmo_test_put(frame, 112, {0.0f, 0.0f, 0.0f, 1.0f});
  atmo_test_put(frame, 64, {0.0f, 1.0f, 0.0f, 1.0f});
  auto frame_buffer = create_buffer_with_data(gpu->device, "froxel-test-frame", c::buffer_usage::Uniform, frame);
  ASSERT_TRUE(frame_buffer);
  const auto group0 = vesk_render_testing::placeholder_group(
      *gpu, layouts.group0.handle, layouts.entries.group0,
      {{0, vesk_gpu::BufferRange{*frame_buffer, 0, scene_uniforms_size}}});
  const auto lights = vesk_render_testing::placeholder_group(*gpu, layouts.lights.handle, layouts.entries.lights);
  // "froxel-previous" holds something slice 0 must not read.
  std::vector<Texel> previous(std::size_t{froxel_width} * froxel_height, Texel{0.3f, 0.2f, 0.1f, 0.5f});
  std::vector<std::byte> bytes;
  for (const Texel& t : previous) {
    for (const float x : t) push_unorm_half(bytes, x);
  }
  // Four half floats of 2 bytes make 8 bytes a texel, hence the row pitch of froxel_width * 8.
  gpu->device.write_texture(volume->previous, bytes, froxel_width * 8, froxel_width, froxel_height);
  // One dynamic offset for group 0, zero because the frame buffer holds a single block.
  const std::uint32_t offsets[] = {0};
  for (std::uint32_t j = 0; j < 2; ++j) {
    // Nothing here copies slice 0's result into the previous texture between the two draws, so
    // slice 1 reads the planted values and can be told apart from slice 0.
    atmo_test_draw(*gpu, volume->pipeline, {{0, group0}, {1, volume->groups[j]}, {2, lights}}, volume->slice_views[j],
                   offsets);
  }
  const auto texels = vesk_render_testing::texels_of(*gpu, volume->volume, c::WGPUTextureFormat::RGBA16Float,
                                                     froxel_width, froxel_height, 2);
  ASSERT_EQ(texels.size(), std::size_t{froxel_width} * froxel_height * 2);
  const std::size_t layer = std::size_t{froxel_width} * froxel_height;
  // The first texel, one in row 18 at column 31, and the last of the layer. Adding layer to the
  // index reaches the same texel in slice 1.
  for (const std::size_t i : {std::size_t{0}, std::size_t{froxel_width * 18 + 31}, layer - 1}) {
    vesk_render_testing::expect_texel_near(texels[i], {0, 0, 0, 1}, 1e-3f, "slice 0 starts empty");
    // 0.3, 0.2 and 0.1 have no exact half float, so the comparison needs a tolerance.
    vesk_render_testing::expect_texel_near(texels[layer + i], previous[i], 1e-3f, "slice 1 keeps the previous");
  }
}

// Builds all eight combinations of the three switches. Nothing is drawn, so the null backend is
// enough.
TEST(FroxelPipeline, CompilesForEveryLightingPath) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::null));
  const auto limits = gpu.device.limits();
  ASSERT_TRUE(limits);
  for (const bool clustered : {false, true}) {
    for (const bool float_targets : {true, false}) {
      for (const bool pcss : {false, true}) {
        SCOPED_TRACE(testing::Message() << "clustered " << clustered << ", float targets " << float_targets
                                        << ", pcss " << pcss);
        SceneShaderConfig config;
        config.clustered = clustered;
        config.float_targets = float_targets;
        config.pcss = pcss;
        auto luts = vesk_gpu::block_on(build_atmosphere_luts(device_pipeline_cache(gpu), gpu.device, config));
        ASSERT_TRUE(luts) << to_string(luts.error());
        // The layouts come from the same config as the pipelines. Both sides have to agree on the
        // bindings that a switch adds or changes.
        const SceneLayouts layouts = create_scene_layouts(gpu.device, config);
        auto volume = vesk_gpu::block_on(build_froxel_volume(device_pipeline_cache(gpu), gpu.device, config, *luts,
                                                              {layouts.group0.handle, layouts.lights.handle},
                                                              limits->min_uniform_buffer_offset_alignment));
        ASSERT_TRUE(volume) << to_string(volume.error());
        auto sky = create_sky_bindings(gpu.device, *luts, *volume, layouts.group0.handle);
        ASSERT_TRUE(sky) << sky.error();
      }
    }
  }
}

}  // namespace
