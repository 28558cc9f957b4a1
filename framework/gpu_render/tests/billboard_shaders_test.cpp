// The particle, sprite, light-shaft and debug-line programs drawn on lavapipe and read back:
// depth fades and hard cuts, the contrast curve, the clamped edge depth read, sprite rotation,
// the shaft's refusals and end fades, and debug lines alike on Vulkan and OpenGL ES. Their
// builds on the Null and OpenGL ES devices with and without depth texel fetch.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

#include "framework/gpu_render/debug_overlay/debug_lines_pipeline.h"
#include "framework/gpu_render/light_shaft_pass/light_shaft_pipeline.h"
#include "framework/gpu_render/particle_pass/particle_pipelines.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_defines.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"
#include "framework/gpu_render/scene_pass/scene_pass_resources.h"
#include "framework/gpu_render/tests/compute_kernel.h"
#include "framework/gpu_render/tests/scene_placeholder_groups.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace billboard_shaders_test {

using namespace vesk_render;
namespace c = vesk_gpu::c;
using vesk_render_testing::Texel;
using Floats = std::vector<float>;

// Colour format the particle and shaft pipelines are built for in the drawing tests. It has to
// agree with blank_target's default RGBA16Float, since a WebGPU pipeline can only draw into
// attachments of its own format.
constexpr vesk_gpu::TextureFormat kHalf{vesk_gpu::FormatKind::rgba16_float};

// World (x, y) straight to clip (x, y) at depth 0.5; the view is the identity, so a point's view
// depth is -z.
const Floats kFlatViewProj{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1};
// Serves as the view matrix in the uniform blocks and, in draw_shaft, as the 64 bytes of an
// instance's transform.
const Floats kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Joins the parts end to end without padding, so each caller spells out full four-float rows
// itself. Two matrices and two rows, as in soft_alpha, give 16 + 16 + 4 + 4 = 40 floats.
Floats concat(std::initializer_list<Floats> parts) {
  Floats all;
  for (const Floats& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The buffer holds exactly the bytes of `values`, four per float, so the list must already have
// the size and order the shader's block or vertex layout expects.
vesk_gpu::BufferHandle floats_buffer(const GpuContext& gpu, c::WGPUFlags usage, const Floats& values) {
  return vesk_render_testing::bytes_buffer(gpu, "test", usage, std::as_bytes(std::span(values)));
}

// Stored depths as an R32Float texture, row by row (the DEPTH_FLOAT form).
vesk_gpu::TextureViewHandle float_depth(const GpuContext& gpu, std::uint32_t w, std::uint32_t h, const Floats& z) {
  // `z` must hold w x h values.
  const auto texture = gpu.device.create_texture({.label = "test-depth",
                                                  .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                                  .width = w,
                                                  .height = h,
                                                  .format = c::WGPUTextureFormat::R32Float});
  // One 4-byte float per texel makes a row w * 4 bytes; the 40-wide shaft depth, for example, has
  // rows of 160 bytes.
  gpu.device.write_texture(texture, std::as_bytes(std::span(z)), w * 4, w, h);
  return vesk_gpu::create_view(texture);
}

// A Depth32Float texture cleared to `z` (the depth texel fetch form).
vesk_gpu::TextureViewHandle cleared_depth(const GpuContext& gpu, std::uint32_t w, std::uint32_t h, float z) {
  const auto texture = gpu.device.create_texture(
      {.label = "test-depth",
       .usage = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding,
       .width = w,
       .height = h,
       .format = c::WGPUTextureFormat::Depth32Float});
  const auto view = vesk_gpu::create_view(texture);
  // WebGPU does not allow writing texels into a Depth32Float texture from memory, so the value
  // arrives as the clear of a pass that draws nothing. The inner block ends that pass before the
  // encoder is finished.
  auto encoder = gpu.device.create_command_encoder("test-depth");
  { auto pass = encoder.begin_render_pass("test-depth", {}, vesk_gpu::DepthAttachment{view, z}); }
  gpu.device.submit_one(encoder.finish("test-depth"));
  return view;
}

// A colour texture together with the size and format that reading it back needs.
struct Target {
  vesk_gpu::TextureHandle texture;
  std::uint32_t width;
  std::uint32_t height;
  c::WGPUTextureFormat format;
};
// draw_into loads what is already there, so tests that expect untouched pixels to read {0, 0, 0,
// 0} depend on this texture starting at zero.
Target blank_target(const GpuContext& gpu, std::uint32_t w, std::uint32_t h,
                    c::WGPUTextureFormat format = c::WGPUTextureFormat::RGBA16Float) {
  return {vesk_render_testing::texture_of(gpu, format, w, h, {}, c::texture_usage::RenderAttachment), w, h, format};
}

// One pass into `target` (loaded, not cleared); `record` sets what it draws.
template <class Record>
std::vector<Texel> draw_into(const GpuContext& gpu, const Target& target, Record record) {
  // The pass object lives in the inner block so that it has ended before finish; the readback
  // follows the submit. Texels come back row by row, so pixel (x, y) is at y * width + x.
  auto encoder = gpu.device.create_command_encoder("test");
  {
    const vesk_gpu::ColorAttachment color{.view = vesk_gpu::create_view(target.texture), .clear = std::nullopt};
    auto pass = encoder.begin_render_pass("test", std::span(&color, 1), std::nullopt);
    record(pass);
  }
  gpu.device.submit_one(encoder.finish("test"));
  return vesk_render_testing::texels_of(gpu, target.texture, target.format, target.width, target.height);
}

// Builds each variant on first use and keeps it in a static for later calls. The stored pipelines
// belong to the device of that first call and `gpu` is not looked at again, so callers must all
// pass the same context; here that is the shared Vulkan one.
const ParticlePipelines& particle_pipelines(const GpuContext& gpu, bool depth_texel_fetch) {
  static std::optional<ParticlePipelines> with_fetch, without;
  auto& slot = depth_texel_fetch ? with_fetch : without;
  if (!slot) {
    auto built = vesk_gpu::block_on(build_particle_pipelines(device_pipeline_cache(gpu), gpu.device, kHalf,
                                                             depth_texel_fetch));
    EXPECT_TRUE(built) << to_string(built.error());
    if (built) slot = *std::move(built);
  }
  return *slot;
}

// One billboard and the fade it should get. `alpha` is only the expected value: soft_alpha does
// not read it, and callers that check something else leave it 0.
struct SoftCase {
  const char* name;
  float view_depth;
  float fade_distance;
  float contrast;
  float alpha;
};

// A soft billboard filling an 8 x 8 target in front of a wall at view depth 5 (stored 0.5 of an
// orthographic 0..10 range); the centre pixel's alpha is the fade.
float soft_alpha(const GpuContext& gpu, const SoftCase& k, vesk_gpu::TextureViewHandle depth, bool depth_texel_fetch,
                 std::uint32_t x = 4, std::uint32_t y = 4, std::vector<Texel>* all = nullptr) {
  const ParticlePipelines& p = particle_pipelines(gpu, depth_texel_fetch);
  // In the third part, 0 and 10 bound the depth range, so a stored 0.5 stands for view depth 0 +
  // 0.5 x 10 = 5.
  const auto frame = floats_buffer(gpu, c::buffer_usage::Uniform,
                                   concat({kFlatViewProj, kIdentity, {k.fade_distance, 0, 10, k.contrast}, {1, 0, 0, 0}}));
  // A column-major transform followed by a white, opaque colour. The scale of 4 carries the quad
  // to or past the clip edges, and the translation sets the view depth. kFlatViewProj ignores z,
  // so moving the quad changes the fade and not its place on screen.
  const auto instance = floats_buffer(
      gpu, c::buffer_usage::Vertex,
      {4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, 0, 0, -k.view_depth, 1, 1, 1, 1, 1});
  // The view has to suit the pipeline variant: an R32Float texture without depth texel fetch, a
  // Depth32Float one with it. The wrong kind would not fit the bind group layout.
  const vesk_gpu::BindEntry entries[] = {{0, vesk_gpu::BufferRange{frame}}, {1, depth}};
  const auto group = create_bind_group_from_entries(gpu.device, "test", p.soft_layout, entries);
  const Target target = blank_target(gpu, 8, 8);
  auto texels = draw_into(gpu, target, [&](vesk_gpu::RenderPass& pass) {
    pass.set_pipeline(p.soft);
    pass.set_bind_group(0, group);
    pass.set_vertex_buffer(0, p.corners);
    pass.set_vertex_buffer(1, instance);
    pass.draw(6, 1);
  });
  // Hands over the whole target for tests that look at more than one pixel.
  if (all) *all = texels;
  // An empty readback gives -1, which no expected alpha comes near, so the caller's comparison
  // fails instead of indexing an empty vector.
  return texels.empty() ? -1.0f : texels[y * 8 + x][3];
}

TEST(ParticleShader, SoftBillboardsFadeAgainstTheSceneDepth) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  const auto wall = float_depth(gpu, 8, 8, Floats(64, 0.5f));
  // A billboard at 4.75 is 0.25 in front of the wall, a quarter of the fade distance 1. The smooth
  // step there is 0.0625 x 2.5 = 0.15625, so contrast 2 should give (0.25 + 0.15625) / 2 =
  // 0.203125.
  const float t = 0.25f;
  const float smooth = t * t * (3 - 2 * t);
  // The linear fade is (5 - view depth) / fade distance, clamped to 0..1: depth 6 gives -1 and so
  // 0, depth 2 gives 3 and so 1.
  for (const SoftCase& k : {
           SoftCase{"wholly behind the wall", 6.0f, 1.0f, 1.0f, 0.0f},
           SoftCase{"far in front", 2.0f, 1.0f, 1.0f, 1.0f},
           SoftCase{"contrast 1 is linear", 4.75f, 1.0f, 1.0f, t},
           SoftCase{"contrast below 1 is linear", 4.75f, 1.0f, 0.5f, t},
           SoftCase{"contrast 2 is halfway to the smooth step", 4.75f, 1.0f, 2.0f, (t + smooth) / 2},
       }) {
    EXPECT_NEAR(soft_alpha(gpu, k, wall, false), k.alpha, 2e-3f) << k.name;
  }
  // The same with the depth read from a depth texture.
  const auto depth = cleared_depth(gpu, 8, 8, 0.5f);
  // Clearing to 0.5 puts the wall at view depth 5 again, so the results must equal those of the
  // float texture. The last field of each case is unused; the expected value is given beside it.
  EXPECT_NEAR(soft_alpha(gpu, {"", 6.0f, 1.0f, 1.0f, 0}, depth, true), 0.0f, 2e-3f);
  EXPECT_NEAR(soft_alpha(gpu, {"", 4.75f, 1.0f, 1.0f, 0}, depth, true), t, 2e-3f);
}

// A depth texture smaller than the target: fragments past its last row or column read that edge.
TEST(ParticleShader, FragmentsPastTheDepthTextureReadItsClampedEdge) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  Floats z(16, 0.5f);
  // Column 3 and row 3 get 0.3, which is view depth 3; the inner 3 x 3 texels keep the wall at 5.
  for (std::uint32_t i = 0; i < 4; ++i) z[i * 4 + 3] = z[12 + i] = 0.3f;  // a nearer wall at the edges
  const auto depth = float_depth(gpu, 4, 4, z);
  std::vector<Texel> texels;
  // At view depth 4 with fade distance 0.5, the far wall gives (5 - 4) / 0.5 = 2, clamped to 1,
  // and the near one (3 - 4) / 0.5 = -2, clamped to 0. The picture therefore shows which texel
  // each pixel read.
  soft_alpha(gpu, {"", 4.0f, 0.5f, 1.0f, 0}, depth, false, 0, 0, &texels);
  ASSERT_EQ(texels.size(), 64u);
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      // Pixels map to depth texels one to one and are not stretched over the target. Pixel (2, 2)
      // reads the wall at 5, while (6, 1) is clamped to texel (3, 1) and reads the one at 3.
      const float want = x >= 3 || y >= 3 ? 0.0f : 1.0f;
      EXPECT_NEAR(texels[y * 8 + x][3], want, 2e-3f) << x << ", " << y;
    }
  }
}

// What the sprite tests vary. `rotation` is in radians, positive clockwise on screen; `soft` is
// the distance to fade over, with 0 for a hard cut.
struct SpriteDraw {
  float view_depth = 4.0f;
  float rotation = 0.0f;
  float soft = 0.0f;
};

// A sprite filling an 8 x 8 target in front of a wall at view depth 5; sheet: top-left texel red,
// the others white.
std::vector<Texel> draw_sprite(const GpuContext& gpu, const SpriteDraw& s) {
  const ParticlePipelines& p = particle_pipelines(gpu, false);
  // The fourth part ends in the far bound 10, so the stored 0.5 bound below is again a wall at
  // view depth 5.
  const auto frame = floats_buffer(gpu, c::buffer_usage::Uniform,
                                   concat({kFlatViewProj, kIdentity, {1, 0, 0, 0}, {0, 1, 0, 10}, {1, 0, 0, 0}}));
  // Sixteen floats for one sprite: the centre comes first, rotation is float 12 and the soft
  // distance float 14. The centre's z is -view_depth because the identity view looks down -z.
  const auto instance = floats_buffer(gpu, c::buffer_usage::Vertex,
                                      {0, 0, -s.view_depth, 2, 1, 1, 1, 1, 0, 0, 1, 1, s.rotation, 0, s.soft, 0});
  const auto sheet = vesk_render_testing::texture_of(gpu, c::WGPUTextureFormat::RGBA8Unorm, 2, 2,
                                                     {{1, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}});
  // The sheet is viewed as a 2D array although it has a single layer, because the view's dimension
  // must match the one the layout declares.
  const vesk_gpu::BindEntry entries[] = {
      {0, vesk_gpu::BufferRange{frame}},
      {1, float_depth(gpu, 8, 8, Floats(64, 0.5f))},
      {2, vesk_gpu::create_view(sheet, {.dimension = vesk_gpu::ViewDimension::d2_array})},
      {3, gpu.device.create_sampler({.label = "test-nearest"})}};
  const auto group = create_bind_group_from_entries(gpu.device, "test", p.sprite_layout, entries);
  return draw_into(gpu, blank_target(gpu, 8, 8), [&](vesk_gpu::RenderPass& pass) {
    pass.set_pipeline(p.sprites[0]);
    pass.set_bind_group(0, group);
    pass.set_vertex_buffer(0, p.corners);
    pass.set_vertex_buffer(1, instance);
    pass.draw(6, 1);
  });
}

TEST(ParticleShader, SpritesCutHardWithoutASoftDistanceAndTurnClockwise) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  const Texel red{1, 0, 0, 1}, white{1, 1, 1, 1}, none{0, 0, 0, 0};
  // 4.99 and 5.01 lie on either side of the wall at 5, so together they pin the hard cut to within
  // 0.01 of the surface.
  auto in_front = draw_sprite(gpu, {.view_depth = 4.99f});
  ASSERT_EQ(in_front.size(), 64u);
  // The target shows the 2 x 2 sheet as quadrants of 4 x 4 pixels. Pixels 1 and 6 are well inside
  // their quadrants, so the probes stay clear of the borders between sheet texels.
  vesk_render_testing::expect_texel_near(in_front[1 * 8 + 1], red, 2e-3f, "top-left, unturned");
  vesk_render_testing::expect_texel_near(in_front[1 * 8 + 6], white, 2e-3f, "top-right, unturned");
  vesk_render_testing::expect_texel_near(draw_sprite(gpu, {.view_depth = 5.01f})[1 * 8 + 6], none, 2e-3f,
                                         "just behind the surface");
  // The sprite is 0.5 in front of the wall with a soft distance of 1, so it fades to a half. All
  // four channels drop together because the output is premultiplied and the target beneath is
  // zero.
  vesk_render_testing::expect_texel_near(draw_sprite(gpu, {.view_depth = 4.5f, .soft = 1.0f})[1 * 8 + 6],
                                         {0.5f, 0.5f, 0.5f, 0.5f}, 3e-3f, "soft distance 1");
  // A quarter turn clockwise carries the top-left corner to the top right.
  auto turned = draw_sprite(gpu, {.rotation = std::numbers::pi_v<float> / 2});
  // A counter-clockwise quarter turn would carry red to the bottom left and a half turn to the
  // bottom right; either would leave this pixel white.
  vesk_render_testing::expect_texel_near(turned[1 * 8 + 6], red, 2e-3f, "top-right, turned");
  vesk_render_testing::expect_texel_near(turned[1 * 8 + 1], white, 2e-3f, "top-left, turned");
  vesk_render_testing::expect_texel_near(turned[6 * 8 + 6], white, 2e-3f, "bottom-right, turned");
}

TEST(ParticleShader, SpriteBlendModes) {
  using F = c::WGPUBlendFactor;
  // Each pair is the source factor, then the destination factor. Mode 0 is premultiplied "over"
  // and mode 1 adds the source to the target.
  EXPECT_EQ(sprite_blend(0).color, (vesk_gpu::BlendComponent{F::One, F::OneMinusSrcAlpha}));
  EXPECT_EQ(sprite_blend(1).color, (vesk_gpu::BlendComponent{F::One, F::One}));
  // Mode 2 multiplies: an opaque 0.5 over 0.5 gives 0.5 x 0.5 + 0.5 x 0 = 0.25. Mode 3 screens:
  // the same values give 0.5 + 0.5 x (1 - 0.5) = 0.75.
  EXPECT_EQ(sprite_blend(2).color, (vesk_gpu::BlendComponent{F::Dst, F::OneMinusSrcAlpha}));
  EXPECT_EQ(sprite_blend(3).color, (vesk_gpu::BlendComponent{F::One, F::OneMinusSrc}));
  // Alpha accumulates as coverage in all four modes, whatever the colour does.
  for (std::uint32_t mode = 0; mode < 4; ++mode) {
    EXPECT_EQ(sprite_blend(mode).alpha, (vesk_gpu::BlendComponent{F::One, F::OneMinusSrcAlpha}));
  }
}

// What the shaft tests vary about the light and the scene. The defaults give an unshadowed spot
// with nothing in front of its shaft.
struct ShaftLight {
  // The first three floats are the direction; all zero there makes it a point light, which has no
  // shaft.
  Floats direction{1, 0, 0, 0.95f};
  // Cosine of the outer half-angle; 0.9 is about 26 degrees.
  float outer = 0.9f;
  float stored_depth = 1.0f;  // of an orthographic 0..100 range; the quad lies at view depth 0
  // Shadowed in slot 0 through an atlas cleared to this depth: 0 is a wall in front of everything.
  std::optional<float> shadow_atlas = std::nullopt;
};

// A quad in the plane z = 0 covering x 0..10 of a 40 x 3 target, lit by a spot at the origin
// looking down +x (range far beyond the span, so that its falloff stays 1), fog without height
// falloff or anisotropy, the camera in front. The middle row lies on the beam's axis, where the
// cross-section is 1, so a pixel's red is K x |world - light| x the end fade.
std::vector<Texel> draw_shaft(const GpuContext& gpu, const ShaftLight& light) {
  // The same config feeds the bind group layouts and the shader's defines. The two have to agree,
  // or the shader would declare bindings that the layouts lack.
  const SceneShaderConfig config{.not_gl = true, .float_targets = false};
  const SceneLayouts layouts = create_scene_layouts(gpu.device, config);
  auto built = vesk_gpu::block_on(build_light_shafts(device_pipeline_cache(gpu), gpu.device,
                                                     {.hdr_format = kHalf,
                                                      .depth_texel_fetch = false,
                                                      .lighting_defines = scene_lighting_defines(config),
                                                      .scene_group0 = layouts.group0.handle,
                                                      .scene_lights = layouts.lights.handle}));
  // ASSERT_TRUE needs a function returning void, so a failed build is recorded here and the empty
  // result makes the caller's size check end the test.
  EXPECT_TRUE(built) << to_string(built.error());
  if (!built) return {};
  // The size constants are in bytes, hence the division by 4 to count floats. What is not set
  // below stays 0.
  Floats uniforms(scene_uniforms_size / 4, 0.0f);
  uniforms[28] = 5, uniforms[29] = 0, uniforms[30] = 10, uniforms[31] = 1;  // camera_pos at byte 112
  Floats lights(uniform_lights_size / 4, 0.0f);
  // One light as four rows of four floats: position and range, colour, direction, then the outer
  // cosine and, third in its row, the switch that turns shadowing on.
  const Floats row = concat(
      {{0, 0, 0, 1e6f}, {1, 1, 1, 1}, light.direction, {light.outer, 1, light.shadow_atlas ? 1.0f : 0.0f, 0}});
  std::copy(row.begin(), row.end(), lights.begin());
  // The count follows an array of 64 lights of 16 floats each, at float 1024 or byte 4096, and is
  // stored as a float.
  lights[64 * 16] = 1;  // one light
  const auto group0 = vesk_render_testing::placeholder_group(
      gpu, layouts.group0.handle, layouts.entries.group0,
      {{0, vesk_gpu::BufferRange{floats_buffer(gpu, c::buffer_usage::Uniform, uniforms), 0, scene_uniforms_size}}});
  // x 0..10 onto clip -1..1.
  const Floats view_proj{0.2f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, -1, 0, 0.5f, 1};
  // Bindings named here replace the helper's placeholders; the shadow atlas and its table join the
  // list only when the light is shadowed.
  std::vector<vesk_render_testing::PlaceholderOverride> lights_group{
      {0, vesk_gpu::BufferRange{floats_buffer(gpu, c::buffer_usage::Uniform, lights), 0, uniform_lights_size}}};
  if (light.shadow_atlas) {
    // Slot 0's spot face: the shaft's own projection, over a tile covering the whole atlas.
    Floats table(shadow_local_table_width * shadow_local_table_lights * 4, 0.0f);
    // This projection gives each point the depth 0.5, so the atlas value alone decides the
    // comparison: 1.0 lies behind the point and leaves it lit, 0.0 lies in front and shadows it.
    std::copy(view_proj.begin(), view_proj.end(), table.begin());
    // The tile begins at (0, 0) and has scale 1, the whole atlas.
    table[16] = 0, table[17] = 0, table[18] = 1;
    const auto table_texture = gpu.device.create_texture(
        {.label = "test-local-table",
         .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
         .width = shadow_local_table_width,
         .height = shadow_local_table_lights,
         .format = c::WGPUTextureFormat::RGBA32Float});
    // An RGBA32Float texel is 16 bytes, which gives the row length.
    gpu.device.write_texture(table_texture, std::as_bytes(std::span(table)), shadow_local_table_width * 16,
                             shadow_local_table_width, shadow_local_table_lights);
    // The atlas holds one depth throughout, so its 4 x 4 size has no effect on the result.
    lights_group.push_back({6, cleared_depth(gpu, 4, 4, *light.shadow_atlas)});
    lights_group.push_back({7, vesk_gpu::create_view(table_texture)});
  }
  const auto group2 =
      vesk_render_testing::placeholder_group(gpu, layouts.lights.handle, layouts.entries.lights, lights_group);
  // The last part holds the depth range 0..100 and the fade distance 0.5. A stored 0.0025 is
  // therefore 0.25 in front of the quad, which is half the fade distance.
  const auto frame = floats_buffer(
      gpu, c::buffer_usage::Uniform,
      concat({view_proj, kIdentity, {1, 100, 0, 0}, {1, 1, 1, 10}, {0, 100, 1, 0.5f}}));
  const vesk_gpu::BindEntry entries[] = {{0, vesk_gpu::BufferRange{frame}},
                                         {1, float_depth(gpu, 40, 3, Floats(120, light.stored_depth))}};
  const auto group1 = create_bind_group_from_entries(gpu.device, "test", built->layout, entries);
  // Two triangles with positions only, spanning x 0..10 and y -1..1. They stand in for the cone
  // mesh, so that each pixel's world position is known.
  const auto quad = floats_buffer(gpu, c::buffer_usage::Vertex,
                                  {0, -1, 0, 10, -1, 0, 10, 1, 0, 0, -1, 0, 10, 1, 0, 0, 1, 0});
  // The vector starts as zero bytes; only the leading transform is filled in, and the other
  // instance fields stay 0.
  std::vector<std::byte> instance(shaft_instance_size);
  std::memcpy(instance.data(), kIdentity.data(), 64);
  const auto instances = vesk_render_testing::bytes_buffer(gpu, "test", c::buffer_usage::Vertex, instance);
  // Group 0's layout has one dynamic offset, and WebGPU requires set_bind_group to pass exactly as
  // many offsets as the layout declares.
  const std::uint32_t no_offset[] = {0};
  return draw_into(gpu, blank_target(gpu, 40, 3), [&](vesk_gpu::RenderPass& pass) {
    pass.set_pipeline(built->pipeline);
    pass.set_bind_group(0, group0, no_offset);
    pass.set_bind_group(1, group1);
    pass.set_bind_group(2, group2);
    pass.set_vertex_buffer(0, quad);
    pass.set_vertex_buffer(1, instances);
    pass.draw(6, 1);
  });
}

// The shading languages' smoothstep, for computing expected values on the CPU; `a` and `b` must
// differ. Pixel 0 of the shaft is at 0.0125 of its length, so smoothstep(0, 0.05, 0.0125) has t =
// 0.25 and gives 0.15625.
float smoothstep(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

TEST(LightShaftShader, AShaftFadesInOverItsFirstFivePercentAndOutOverItsLastFifteen) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  const auto texels = draw_shaft(gpu, {});
  ASSERT_EQ(texels.size(), 120u);
  // World distance of a pixel's centre from the light: 40 pixels cover 10 units, so each is 0.25
  // wide and pixel 20 lies at 5.125.
  const auto reach = [](std::uint32_t i) { return (static_cast<float>(i) + 0.5f) * 0.25f; };
  const auto red = [&](std::uint32_t i) { return texels[40 + i][0]; };
  // K is measured from the picture itself, so the test checks the shape of the brightness along
  // the shaft and not its absolute level. Pixel 20 is at 0.5125 of the length, between the two
  // fades.
  const float k = red(20) / reach(20);  // mid-span: no end fade
  // With K at 0 a black picture would satisfy the comparisons below.
  ASSERT_GT(k, 0.01f);
  // Pixels 0 and 1 are inside the fade-in (0.0125 and 0.0375 of the length), 2, 8 and 30 lie
  // between the fades, and 34 to 39 are in the fade-out, which begins at 0.85.
  for (const std::uint32_t i : {0u, 1u, 2u, 8u, 30u, 34u, 36u, 38u, 39u}) {
    const float t = reach(i) / 10.0f;
    const float ends = smoothstep(0, 0.05f, t) * (1 - smoothstep(0.85f, 1, t));
    EXPECT_NEAR(red(i), k * reach(i) * ends, 0.01f * k * reach(i) + 1e-4f) << "pixel " << i;
    // The shaft adds light only; the target's alpha stays at its initial 0.
    EXPECT_EQ(texels[40 + i][3], 0.0f);
  }
}

// The light knows a wall in front of everything it lights: no shaft. An open atlas changes nothing.
TEST(LightShaftShader, AShadowedSpotDrawsNoShaftBeyondAWall) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  const auto open = draw_shaft(gpu, {});
  const auto unblocked = draw_shaft(gpu, {.shadow_atlas = 1.0f});
  const auto walled = draw_shaft(gpu, {.shadow_atlas = 0.0f});
  ASSERT_EQ(open.size(), 120u);
  ASSERT_EQ(unblocked.size(), 120u);
  ASSERT_EQ(walled.size(), 120u);
  // Index 60 is pixel 20 of the middle row. The shaft must be visible there, or the black row
  // expected behind the wall would prove nothing.
  ASSERT_GT(open[60][0], 0.01f);
  EXPECT_NEAR(unblocked[60][0], open[60][0], open[60][0] * 0.01f);
  for (std::uint32_t i = 40; i < 80; ++i) EXPECT_EQ(walled[i][0], 0.0f) << "pixel " << i - 40;
}

// Geometry 0.25 in front of the shaft, half the default fade distance, halves it.
TEST(LightShaftShader, GeometryInFrontFadesTheShaftOverTheFadeDistance) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  // The default stored depth 1 is view depth 100, far beyond the fade distance, so this picture is
  // the unfaded reference.
  const auto clear = draw_shaft(gpu, {});
  const auto faded = draw_shaft(gpu, {.stored_depth = 0.0025f});
  ASSERT_EQ(clear.size(), 120u);
  ASSERT_EQ(faded.size(), 120u);
  EXPECT_NEAR(faded[60][0], clear[60][0] * 0.5f, clear[60][0] * 0.01f);
  // Stored depth 0 is the quad's own depth, so the distance to fade over is 0 and the result must
  // be exactly zero.
  vesk_render_testing::expect_texel_near(draw_shaft(gpu, {.stored_depth = 0.0f})[60], {0, 0, 0, 0}, 0,
                                         "geometry at the shaft");
}

TEST(LightShaftShader, APointLightOrASpotWithOuterCosineZeroOrOneDrawsNothing) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  // Each case changes one field and keeps the defaults for the others, so a blank picture comes
  // from that field alone.
  for (const ShaftLight& light : {ShaftLight{.direction = {0, 0, 0, 0.95f}}, ShaftLight{.outer = 0.0f},
                                  ShaftLight{.outer = 1.0f}}) {
    const auto texels = draw_shaft(gpu, light);
    ASSERT_EQ(texels.size(), 120u);
    // Tolerance 0 over all 120 pixels: such a light must leave no trace, not merely a faint one.
    for (const Texel& texel : texels) vesk_render_testing::expect_texel_near(texel, {0, 0, 0, 0}, 0, "no shaft");
  }
}

// 300 bytes are 25 vertices of three floats, the apex and 24 around the rim; 144 bytes are 72
// 16-bit indices, 24 side triangles. That leaves none for a cap over the rim.
TEST(LightShaftShader, TheConeHasAnOpenRimOf24AndSeventyTwoIndices) {
  const ShaftCone cone = light_shaft_cone();
  EXPECT_EQ(sizeof(cone.vertices), 300u);
  EXPECT_EQ(sizeof(cone.indices), 144u);
  EXPECT_EQ((std::array<float, 3>{cone.vertices[0], cone.vertices[1], cone.vertices[2]}),
            (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ((std::array<float, 3>{cone.vertices[3], cone.vertices[4], cone.vertices[5]}),
            (std::array<float, 3>{0, 1, 1}));
  // Rim vertex k is vertex k + 1, so float 21 is the x of k = 6, at sin(6 x 15 degrees) = 1.
  EXPECT_NEAR(cone.vertices[3 * 7], 1.0f, 1e-6f);  // k = 6: a quarter turn
  EXPECT_EQ((std::array<std::uint16_t, 3>{cone.indices[0], cone.indices[1], cone.indices[2]}),
            (std::array<std::uint16_t, 3>{0, 1, 2}));
  // The last triangle closes the cone by returning to rim vertex 1. Vertex 25 does not exist.
  EXPECT_EQ((std::array<std::uint16_t, 3>{cone.indices[69], cone.indices[70], cone.indices[71]}),
            (std::array<std::uint16_t, 3>{0, 24, 1}));
}

// Draws two crossing lines on the given device, so that the same picture can be compared between
// backends. An empty result means that the build failed.
std::vector<Texel> draw_debug_lines(const GpuContext& gpu) {
  auto built = vesk_gpu::block_on(
      build_debug_lines(device_pipeline_cache(gpu), gpu.device, vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm}));
  EXPECT_TRUE(built) << to_string(built.error());
  if (!built) return {};
  EXPECT_FALSE(built->output_srgb);
  // A horizontal line through row 8's centres and a vertical one through column 4's, half
  // transparent over an opaque grey.
  const float row = 1 - 2 * 8.5f / 16, column = 2 * 4.5f / 16 - 1;
  // Each vertex is a clip-space position followed by its colour, eight floats in all. Row 8 of 16
  // has its centre at y = 1 - 17/16 = -0.0625 and column 4 at x = 9/16 - 1 = -0.4375; lines
  // through pixel centres leave no doubt which pixels they cover.
  const auto vertices = floats_buffer(gpu, c::buffer_usage::Vertex,
                                      {-1, row, 0, 1, 1, 0, 0, 1, 1, row, 0, 1, 1, 0, 0, 1,
                                       column, -1, 0, 1, 0, 0, 1, 0.5f, column, 1, 0, 1, 0, 0, 1, 0.5f});
  // Filled with grey instead of left blank, since half-transparent blue shows its blending only
  // over a known colour.
  const Target target{vesk_render_testing::texture_of(gpu, c::WGPUTextureFormat::RGBA8Unorm, 16, 16,
                                                      std::vector<Texel>(256, Texel{0.4f, 0.4f, 0.4f, 1}),
                                                      c::texture_usage::RenderAttachment),
                      16, 16, c::WGPUTextureFormat::RGBA8Unorm};
  return draw_into(gpu, target, [&](vesk_gpu::RenderPass& pass) {
    pass.set_pipeline(built->pipeline);
    pass.set_vertex_buffer(0, vertices);
    pass.draw(4, 1);
  });
}

TEST(DebugLinesShader, LinesDrawAlikeOnVulkanAndOpenGlEs) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  const auto vulkan = draw_debug_lines(gpu);
  ASSERT_EQ(vulkan.size(), 256u);
  vesk_render_testing::expect_texel_near(vulkan[8 * 16 + 10], {1, 0, 0, 1}, 2.0f / 255, "on the red line");
  // Half of blue over the grey: red and green are 0.4 x 0.5 = 0.2, and blue is 0.5 + 0.4 x 0.5 =
  // 0.7.
  vesk_render_testing::expect_texel_near(vulkan[2 * 16 + 4], {0.2f, 0.2f, 0.7f, 1}, 2.0f / 255, "on the blue line");
  vesk_render_testing::expect_texel_near(vulkan[2 * 16 + 10], {0.4f, 0.4f, 0.4f, 1}, 1.0f / 255, "off the lines");
  static const auto gles = vesk_render_testing::make_context(vesk_gpu::Backend::gles);
  // The Vulkan picture has been checked by now, so those checks run even where no OpenGL ES
  // context can be made.
  VESK_END_TEST_WITHOUT(gles);
  const auto on_gles = draw_debug_lines(**gles);
  ASSERT_EQ(on_gles.size(), 256u);
  // The whole picture is compared, which also catches a flipped one: upside down, the red line
  // would lie in row 7 instead of 8.
  for (std::size_t i = 0; i < vulkan.size(); ++i) {
    vesk_render_testing::expect_texel_near(on_gles[i], vulkan[i], 1.0f / 255, "pixel " + std::to_string(i));
  }
}

// Checks only the flag that the build returns, so the Null device is enough; nothing is drawn.
TEST(DebugLinesShader, AnSrgbOutputIsRecordedForTheColourEncoding) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  auto built = vesk_gpu::block_on(build_debug_lines(device_pipeline_cache(gpu), gpu.device,
                                                    vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm_srgb}));
  ASSERT_TRUE(built) << to_string(built.error());
  EXPECT_TRUE(built->output_srgb);
}

// Without depth texel fetch (GL) every depth reader binds an unfilterable float texture under
// DEPTH_FLOAT; each program builds both ways, and on OpenGL ES.
TEST(BillboardPrograms, BuildWithAndWithoutDepthTexelFetch) {
  EXPECT_TRUE(scene_depth_defines(false).contains("DEPTH_FLOAT"));
  EXPECT_TRUE(scene_depth_defines(true).empty());
  EXPECT_EQ(scene_depth_entry(1, false).kind, vesk_gpu::BindingKind::unfilterable_float_texture);
  EXPECT_EQ(scene_depth_entry(1, true).kind, vesk_gpu::BindingKind::depth_texture);
  VESK_CONTEXT_OR_END(null, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  std::vector<const GpuContext*> devices{&null};
  static const auto gles = vesk_render_testing::make_context(vesk_gpu::Backend::gles);
  // Without OpenGL ES only the Null device is left, which a developer's machine may accept; CI
  // must check the GL path too.
  if (gles) {
    devices.push_back(gles->get());
  } else if (vesk_testing::real_components_required()) {
    ADD_FAILURE() << gles.error();
  }
  for (const GpuContext* on : devices) {
    const GpuContext& gpu = *on;
    const bool gl = gpu.backend == BackendKind::gl;
    for (const bool fetch : {false, true}) {
      // OpenGL ES is built only in the form without depth texel fetch.
      if (gl && fetch) continue;
      // Names the device and variant in the message when an assertion inside the loops fails.
      SCOPED_TRACE(testing::Message() << "gl " << gl << " fetch " << fetch);
      const vesk_gpu::TextureFormat hdr{vesk_gpu::FormatKind::rgba8_unorm};
      auto particles = vesk_gpu::block_on(build_particle_pipelines(device_pipeline_cache(gpu), gpu.device, hdr, fetch));
      ASSERT_TRUE(particles) << to_string(particles.error());
      for (const auto& sprite : particles->sprites) EXPECT_NE(sprite.get(), nullptr);
      for (const bool clustered : {false, true}) {
        // Clustered lighting is left out on OpenGL ES as well. That makes four shaft builds on the
        // Null device, fetch by clustered, and one on OpenGL ES.
        if (gl && clustered) continue;
        const SceneShaderConfig config{.pcss = fetch, .not_gl = !gl, .clustered = clustered, .float_targets = false};
        // Made anew for each config, because the shaft program's lighting defines and these group
        // layouts must describe the same bindings.
        const SceneLayouts layouts = create_scene_layouts(gpu.device, config);
        auto shafts = vesk_gpu::block_on(build_light_shafts(device_pipeline_cache(gpu), gpu.device,
                                                            {.hdr_format = hdr,
                                                             .depth_texel_fetch = fetch,
                                                             .lighting_defines = scene_lighting_defines(config),
                                                             .scene_group0 = layouts.group0.handle,
                                                             .scene_lights = layouts.lights.handle}));
        ASSERT_TRUE(shafts) << to_string(shafts.error());
      }
    }
  }
}

}  // namespace billboard_shaders_test
