/*
 * Draws the sky pass into a 2×2 target and checks which source each pixel comes from: the stylised
 * sky, the sky-view table, the fog or the clear colour. Helpers build the uniform blocks byte by
 * byte, with a camera that gives all pixels one view direction, so one expected colour serves the
 * whole target. The fixture creates the layouts and a single-sample pipeline, and its draw method
 * uploads a scene, runs the pass and reads the colours back. Two further tests cover the pipelines
 * themselves: reuse by sample count, and both kinds of table format.
 */
#include "framework/gpu_render/sky/sky_pass.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_utilities.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"
#include "framework/math/binary16.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::shared_context;
using vesk_render_testing::Texel;
namespace c = vesk_gpu::c;

// Byte offsets into the frame block. They have to follow the layout the shader reads; after a
// change there, the helper below would fill the wrong fields.
constexpr std::size_t sky_test_inv_view_proj = 656;
constexpr std::size_t sky_test_camera_pos = 112;

// Copies without a bounds check: offset plus the size of the values must stay within the block the
// caller allocated.
void sky_test_put(std::vector<std::byte>& bytes, std::size_t offset, std::span<const float> values) {
  std::memcpy(bytes.data() + offset, values.data(), values.size_bytes());
}

// A frame block whose inverse view-projection sends every far-plane point to `target`, seen
// from the origin: every pixel of the sky looks along `target`.
std::vector<std::byte> sky_test_frame_looking_at(std::array<float, 3> target) {
  std::vector<std::byte> bytes(scene_uniforms_size);
  // Stored by column, with three zero columns and the target as the fourth. Multiplying any point
  // (x, y, z, 1) leaves just that column, (target, 1), so the pixel's position drops out. With the
  // camera at the origin, the view direction is the target itself.
  const std::array<float, 16> inverse{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, target[0], target[1], target[2], 1};
  sky_test_put(bytes, sky_test_inv_view_proj, inverse);
  const std::array<float, 4> camera{0, 0, 0, 1};
  sky_test_put(bytes, sky_test_camera_pos, camera);
  return bytes;
}

struct SkyTestAtmosphere {
  std::array<float, 4> sun{0, 0, 0, 0};  // xyz direction, w illuminance (0: no sun)
};

std::vector<std::byte> sky_test_atmosphere(const SkyTestAtmosphere& input) {
  std::vector<std::byte> bytes(atmosphere_block_size);
  const std::array<float, 4> radii{6360.0f, 6460.0f, 15.0f, 0};
  // The camera's height of 6360.5 is measured from the planet's centre, which puts it 0.5 above
  // the first radius. Bytes not written here stay zero.
  const std::array<float, 4> camera{0, 6360.5f, 0, 0.99999f};
  sky_test_put(bytes, 48, radii);
  sky_test_put(bytes, 80, input.sun);
  sky_test_put(bytes, 96, camera);
  return bytes;
}

// Zenith, middle and horizon colours in two bands; `on` selects the stylised sky.
std::vector<std::byte> sky_test_style(bool on) {
  std::vector<std::byte> bytes(stylised_sky_block_size);
  const std::array<float, 12> colours{0.1f, 0.2f, 0.9f, 0, 0.3f, 0.4f, 0.8f, 0, 0.8f, 0.7f, 0.6f, 0};
  sky_test_put(bytes, 0, colours);
  // The fourth value is the flag that turns the stylised sky on. Haze strength is 0, so the
  // colours come out unmixed with haze.
  const std::array<float, 8> params_bands{0.3f, 0.0f, 0.05f, on ? 1.0f : 0.0f, 0.1f, 0.6f, 0, 0};
  sky_test_put(bytes, 96, params_bands);
  return bytes;
}

// Expects width × layers texels, layer by layer, for a texture one row high.
vesk_gpu::TextureHandle sky_test_half_texture(const GpuContext& gpu, std::uint32_t width, std::uint32_t layers,
                                              const std::vector<Texel>& texels) {
  const auto texture = gpu.device.create_texture({.label = "sky-test-texels",
                                                  .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                                  .width = width,
                                                  .height = 1,
                                                  .format = c::WGPUTextureFormat::RGBA16Float,
                                                  .depth_or_array_layers = layers});
  std::vector<std::byte> bytes;
  for (const Texel& t : texels) {
    for (const float x : t) {
      // Each channel becomes two bytes, low byte first, so a texel takes 8 bytes. That is where
      // the row length of width × 8 in the upload comes from.
      const std::uint16_t half = vesk_math::f32_to_binary16(x);
      bytes.push_back(static_cast<std::byte>(half & 0xff));
      bytes.push_back(static_cast<std::byte>(half >> 8));
    }
  }
  gpu.device.write_texture(texture, bytes, width * 8, width, 1, layers);
  return texture;
}

// Inputs of one draw. The number of volume_layers sets the layer count of the fog texture, so the
// list must not be empty.
struct SkyScene {
  std::vector<std::byte> frame;
  std::vector<std::byte> atmosphere;
  std::vector<std::byte> style;
  std::vector<Texel> volume_layers;  // one 1x1 texel per layer, the last one the fog
  vesk_gpu::ClearColor clear{};
  float clear_depth = 1.0f;
};

class SkyPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& made = shared_context(vesk_gpu::Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    gpu = made->get();
    const vesk_gpu::BindGroupLayoutEntry frame_entry{.binding = 0,
                                                     .visibility = c::shader_stage::Vertex | c::shader_stage::Fragment,
                                                     .kind = vesk_gpu::BindingKind::uniform_buffer,
                                                     .min_binding_size = scene_uniforms_size};
    frame_layout = create_bind_layout(gpu->device, {"sky-test-frame", {frame_entry}});
    // The sky's pipeline layout is built on the frame layout, so that one has to exist first; the
    // pipeline in turn needs the layout and the cache set below.
    layouts = create_sky_layouts(gpu->device, frame_layout.handle);
    sky.cache = device_pipeline_cache(*gpu);
    sky.layout = layouts.pipeline;
    // Builds the single-sample pipeline up front, because draw looks it up with at(1), which
    // throws when the entry is missing.
    auto ensured = vesk_gpu::block_on(ensure_sky_pipeline(sky, gpu->device, 1));
    ASSERT_TRUE(ensured) << to_string(ensured.error());
  }

  // Runs one sky pass over cleared colour and depth targets and returns the four pixels. The
  // resources are made anew for each call, so a test can change the scene and draw again.
  std::vector<Texel> draw(const SkyScene& scene) {
    const auto& device = gpu->device;
    auto uniform = [&](const char* label, const std::vector<std::byte>& bytes) {
      auto buffer = create_buffer_with_data(device, label, c::buffer_usage::Uniform, bytes);
      EXPECT_TRUE(buffer) << buffer.error();
      // The lambda returns a value and so cannot use a fatal assertion; after the recorded failure
      // it hands back an empty handle.
      return buffer ? *buffer : vesk_gpu::BufferHandle{};
    };
    const vesk_gpu::BindEntry frame_entries[] = {{0, vesk_gpu::BufferRange{uniform("sky-test-frame", scene.frame)}}};
    const auto frame_group = create_bind_group_from_entries(device, "sky-test-frame", frame_layout.handle, frame_entries);
    const auto transmittance = sky_test_half_texture(*gpu, 1, 1, {{1, 1, 1, 1}});
    // Sky-view: u = 0 red, u = 1 green.
    const auto skyview = sky_test_half_texture(*gpu, 2, 1, {{1, 0, 0, 1}, {0, 1, 0, 1}});
    const auto layers = static_cast<std::uint32_t>(scene.volume_layers.size());
    const auto volume = sky_test_half_texture(*gpu, 1, layers, scene.volume_layers);
    const auto sampler = device.create_sampler({.label = "sky-test",
                                                .mag_filter = vesk_gpu::FilterMode::linear,
                                                .min_filter = vesk_gpu::FilterMode::linear});
    const vesk_gpu::BindEntry sky_entries[] = {
        {0, vesk_gpu::BufferRange{uniform("sky-test-atmosphere", scene.atmosphere)}},
        {1, vesk_gpu::create_view(transmittance)},
        {2, vesk_gpu::create_view(skyview)},
        {3, sampler},
        {4, vesk_gpu::create_view(volume, {.dimension = vesk_gpu::ViewDimension::d2_array})},
        {5, vesk_gpu::BufferRange{uniform("sky-test-style", scene.style)}},
    };
    const auto sky_group = create_bind_group_from_entries(device, "sky", layouts.sky.handle, sky_entries);
    const auto colour = device.create_texture(
        {.label = "sky-test-colour",
         .usage = c::texture_usage::RenderAttachment | c::texture_usage::CopySrc,
         .width = 2,
         .height = 2,
         .format = c::WGPUTextureFormat::RGBA16Float});
    const auto depth = device.create_texture({.label = "sky-test-depth",
                                              .usage = c::texture_usage::RenderAttachment,
                                              .width = 2,
                                              .height = 2,
                                              .format = c::WGPUTextureFormat::Depth32Float});
    auto encoder = device.create_command_encoder("sky-test");
    {
      // The inner scope ends the pass before the encoder is finished; WebGPU does not accept
      // finishing an encoder with a pass still open.
      const vesk_gpu::ColorAttachment colours[] = {{.view = vesk_gpu::create_view(colour), .clear = scene.clear}};
      auto pass = begin_render_pass_labelled(encoder, "sky-test", colours,
                                             vesk_gpu::DepthAttachment{.view = vesk_gpu::create_view(depth),
                                                                       .clear = scene.clear_depth});
      pass.set_pipeline(sky.by_sample_count.at(1));
      pass.set_bind_group(0, frame_group);
      pass.set_bind_group(1, sky_group);
      pass.draw(3);
    }
    device.submit_one(encoder.finish("sky-test"));
    return vesk_render_testing::texels_of(*gpu, colour, c::WGPUTextureFormat::RGBA16Float, 2, 2);
  }

  const GpuContext* gpu = nullptr;
  BindLayout frame_layout;
  SkyLayouts layouts;
  SkyPipelines sky;
};

// Two layers: a bright one that lets nothing through, and last a black one with transmittance 1,
// which changes nothing. Reading the wrong layer would bring in values near 5 and fail the colour
// checks.
const std::vector<Texel> clear_fog = {{5, 5, 5, 0}, {0, 0, 0, 1}};

TEST_F(SkyPassTest, DrawsOnlyWhereNoSurfaceIsNearerThanTheFarPlane) {
  if (gpu == nullptr) return;
  SkyScene scene{sky_test_frame_looking_at({0, 1, 0}), sky_test_atmosphere({}), sky_test_style(true), clear_fog,
                 {0.25, 0.5, 0.75, 1}};
  // Depth 0.5 is nearer than the far plane, so the sky is rejected and the clear colour stays. At
  // 1.0 the sky's depth equals the stored one and must still pass the comparison.
  scene.clear_depth = 0.5f;
  for (const Texel& texel : draw(scene)) {
    vesk_render_testing::expect_texel_near(texel, {0.25f, 0.5f, 0.75f, 1}, 1e-3f, "behind a surface");
  }
  scene.clear_depth = 1.0f;
  for (const Texel& texel : draw(scene)) {
    vesk_render_testing::expect_texel_near(texel, {0.1f, 0.2f, 0.9f, 1}, 1e-3f, "the zenith colour at the far plane");
  }
}

TEST_F(SkyPassTest, WithoutSkyOrSunTheLastFogSliceGoesOverTheClearColour) {
  if (gpu == nullptr) return;
  // With the style off and no sun, the fog is the one contribution. Red is 0.2 + 0.4 × 0.5 = 0.4,
  // green 0.1 + 0.2 = 0.3 and blue 0 + 0.2 = 0.2. The pass adds alpha 1 - 0.5 = 0.5 to the
  // remaining 0.5, which gives 1.
  const SkyScene scene{sky_test_frame_looking_at({0, 1, 0}), sky_test_atmosphere({}), sky_test_style(false),
                       {{5, 5, 5, 0}, {0.2f, 0.1f, 0.0f, 0.5f}}, {0.4, 0.4, 0.4, 1}};
  for (const Texel& texel : draw(scene)) {
    // fog + clear × fog transmittance; alpha premultiplied over.
    vesk_render_testing::expect_texel_near(texel, {0.4f, 0.3f, 0.2f, 1.0f}, 2e-3f, "fog alone");
  }
}

TEST_F(SkyPassTest, LightViewCosineOfAVanishingHorizontalViewIsOne) {
  if (gpu == nullptr) return;
  const SkyTestAtmosphere sun{{0.6f, 0.8f, 0.0f, 1.0f}};
  struct Case {
    const char* name;
    std::array<float, 3> view;
    Texel want;
  };
  // The sky-view column: u = sqrt(0.5 - cos / 2), so cosine 1 reads the red column and -1
  // (looking away from the sun along the horizon) the green one.
  const Case cases[] = {{"zenith", {0, 1, 0}, {1, 0, 0, 1}}, {"away from the sun", {-1, 0, 0}, {0, 1, 0, 1}}};
  for (const Case& test : cases) {
    const SkyScene scene{sky_test_frame_looking_at(test.view), sky_test_atmosphere(sun), sky_test_style(false),
                         clear_fog, {0, 0, 0, 1}};
    for (const Texel& texel : draw(scene)) vesk_render_testing::expect_texel_near(texel, test.want, 2e-3f, test.name);
  }
}

TEST_F(SkyPassTest, EnsuringASampleCountTwiceBuildsOnePipeline) {
  if (gpu == nullptr) return;
  const auto first = sky.by_sample_count.at(1);
  auto again = ensure_sky_pipeline(sky, gpu->device, 1);
  // A single poll with an empty waker, without block_on: the future must finish at once because
  // the pipeline is already held. Comparing the pointers afterwards shows that the entry was not
  // replaced by an equal one.
  const auto ready = again.poll(vesk::Waker());
  ASSERT_TRUE(ready.has_value()) << "a held sample count is ready at once";
  EXPECT_TRUE(*ready);
  EXPECT_EQ(sky.by_sample_count.size(), 1u);
  EXPECT_EQ(sky.by_sample_count.at(1).get(), first.get());
  // Another sample count adds an entry beside the first.
  auto four = vesk_gpu::block_on(ensure_sky_pipeline(sky, gpu->device, 4));
  ASSERT_TRUE(four) << to_string(four.error());
  EXPECT_EQ(sky.by_sample_count.size(), 2u);
}

TEST(SkyPipeline, CompilesWithAndWithoutEncodedTables) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::null));
  const vesk_gpu::BindGroupLayoutEntry frame_entry{.binding = 0,
                                                   .visibility = c::shader_stage::Vertex | c::shader_stage::Fragment,
                                                   .kind = vesk_gpu::BindingKind::uniform_buffer,
                                                   .min_binding_size = scene_uniforms_size};
  const BindLayout frame_layout = create_bind_layout(gpu.device, {"sky-test-frame", {frame_entry}});
  for (const bool float_targets : {true, false}) {
    SCOPED_TRACE(float_targets ? "float targets" : "encoded tables");
    // A new set for each round, so the pipeline found at the end was built with this round's
    // settings.
    SkyPipelines sky;
    sky.cache = device_pipeline_cache(gpu);
    sky.layout = create_sky_layouts(gpu.device, frame_layout.handle).pipeline;
    sky.float_targets = float_targets;
    // The settings have to be in place before the description is made, because the shader defines
    // follow from them: ENCODED_LUTS is present just when float targets are off.
    if (!float_targets) sky.color_format = {vesk_gpu::FormatKind::rgba8_unorm};
    const FullscreenPipelineDesc desc = sky_pipeline_desc(sky, 1);
    EXPECT_EQ(desc.defines.contains("ENCODED_LUTS"), !float_targets);
    ASSERT_TRUE(desc.depth_stencil);
    // The sky tests against depth without writing it, so the stored surface depths survive the
    // pass.
    EXPECT_EQ(desc.depth_stencil->depth_write_enabled, false);
    auto built = vesk_gpu::block_on(ensure_sky_pipeline(sky, gpu.device, 1));
    ASSERT_TRUE(built) << to_string(built.error());
    EXPECT_TRUE(sky.by_sample_count.contains(1));
  }
}

}  // namespace
