// Shadow sampling in the scene shaders on lavapipe: the cascade cross-fade, the key shadow's
// strength, the PCSS radius, the local light's face and its behind-the-light floor, and the lit
// program's contact shadow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/gpu_render/scene_pass/scene_frame_layout.h"
#include "framework/gpu_render/scene_pass/scene_lit_shader_parts.h"
#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/shader_defs.h"
#include "framework/gpu_render/shadows/shadow_views.h"
#include "framework/gpu_render/tests/compute_kernel.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace shadow_sampling_test_cases {

using namespace vesk_render;
using namespace vesk_render_testing;
namespace c = vesk_gpu::c;

// The frame block as words, vectors written at their byte offsets.
struct SamplingBlock {
  // Zero filled, so a parameter that a test leaves unset reads as 0 in the shader.
  std::vector<float> words = std::vector<float>(frame_layout::block_bytes / 4, 0.0f);
  // The offset is in bytes and is divided by 4 to index the floats, so it must be a multiple of 4,
  // with 16 bytes left in the block after it. Returning the block lets calls chain.
  SamplingBlock& set(std::size_t offset, Vec4 value) {
    std::memcpy(&words[offset / 4], value.data(), sizeof(Vec4));
    return *this;
  }
  // Copies 16 floats in the matrix's own storage order, which equals four set calls at offset,
  // +16, +32 and +48 with one column each.
  SamplingBlock& set_matrix(std::size_t offset, const vesk_math::Mat4& m) {
    std::memcpy(&words[offset / 4], m.m.data(), 64);
    return *this;
  }
  // Uploads the words as they are at this moment into a new uniform buffer for group 0, binding 0.
  // A set after bind does not reach a buffer already made.
  Bound bind(const GpuContext& gpu) const {
    return {0, 0, vesk_gpu::BufferRange{bytes_buffer(gpu, "frame block", c::buffer_usage::Uniform, as_bytes_of(words))}};
  }
};

// Nothing is ever drawn into the texture, and WebGPU zero-initialises it, so every texel holds
// depth 0. Under a Less compare no receiver at a depth above 0 passes, which makes the empty map
// shadow everything. It has two layers because a default view of a single-layer texture would be
// 2d, not a 2d array.
vesk_gpu::TextureViewHandle empty_depth_array(const GpuContext& gpu, std::uint32_t edge) {
  auto texture = gpu.device.create_texture(
      {"shadow map", c::texture_usage::TextureBinding, edge, edge, c::WGPUTextureFormat::Depth32Float, 1, 1, 2});
  return vesk_gpu::create_view(texture);
}

TEST(ShadowSampling, CascadeBlendBandAndKeyShadowStrength) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const std::string program = R"wgsl(#import vesk::scene_view
#import vesk::shadows
fn run(i: u32) {
  let v = vesk_test_in[i];
  let four = vesk_shadow_cascade_blend(1.0, 100.0, 4u, 1.0, 0.1, v.x, vesk_shadow_cascade_index(1.0, 100.0, 4u, 1.0, v.x));
  let one = vesk_shadow_cascade_blend(1.0, 100.0, 1u, 1.0, 0.1, v.x, 0u);
  vesk_test_out[i] = vec4<f32>(four, one, vesk_key_shadow(vec3<f32>(0.0, 0.0, v.y), vec3<f32>(0.0, 1.0, 0.0)), 0.0);
}
)wgsl";
  // Splits 3.1623, 10, ... ; cascade 0 spans 1 .. 3.1623, so its last 10 % starts at 2.9461.
  const float split0 = 3.16227766f;
  // The width is 0.1 × 2.1623 = 0.2162. The inputs at 2.9461, 3.0542 and 3.1622 therefore stand at
  // the start, the middle and the end of the band.
  const float band = 0.1f * (split0 - 1.0f);
  // Each input serves two functions: x is the view depth for the blend, y the world z for the key
  // shadow. Only the last one has a y other than 0, which takes it out of the shadow range.
  const std::vector<Vec4> inputs = {{1.5f, 0, 0, 0}, {split0 - band, 0, 0, 0}, {split0 - band / 2, 0, 0, 0},
                                    {split0 - 1e-4f, 0, 0, 0}, {60.0f, 80.0f, 0, 0}};
  const auto block_with = [](Vec4 params) {
    SamplingBlock block;
    // Every cascade sees x and y within ±10 at depth 0.5; the frame camera's depth is z + 10.
    for (std::size_t layer = 0; layer < 4; ++layer) {
      // The cascade matrices lie 64 bytes apart, the texel entries below 16 bytes apart.
      const std::size_t m = frame_layout::light_view_proj_cascade + 64 * layer;
      // Written by columns: clip x is 0.1 × x, clip y is 0.1 × y, z is 0.5 and w is 1. The third
      // column is zero, so the world z that sets the camera depth leaves the point's place in the
      // light's view unchanged.
      block.set(m, {0.1f, 0, 0, 0}).set(m + 16, {0, 0.1f, 0, 0}).set(m + 32, {0, 0, 0, 0}).set(m + 48, {0, 0, 0.5f, 1});
      block.set(frame_layout::cascade_texel + 16 * layer, {0.01f, 1.0f, 0, 0});
    }
    // The third column copies z into w and the fourth adds 10, so the depth is clip w. World z 0
    // gives 10, inside the range 0.5 to 50 set below, and z 80 gives 90, beyond it.
    block.set(frame_layout::frame_view_proj, {1, 0, 0, 0})
        .set(frame_layout::frame_view_proj + 16, {0, 1, 0, 0})
        .set(frame_layout::frame_view_proj + 32, {0, 0, 1, 1})
        .set(frame_layout::frame_view_proj + 48, {0, 0, 0, 10});
    // The key shadow reads its cascade count of 1 from shadow_cascade.x, while the blend calls in
    // the program pass their own counts of 4 and 1. The closing 4 of shadow_cascade matches the
    // edge of the map.
    block.set(frame_layout::shadow_params, params)
        .set(frame_layout::shadow_range, {0.5f, 50.0f, 0, 0})
        .set(frame_layout::shadow_cascade, {1.0f, 0.5f, 0.1f, 4.0f});
    return block;
  };
  // The compare yields 1, lit, only where the receiver's depth is less than the stored one.
  auto sampler = gpu.device.create_sampler({.label = "shadow compare", .compare = c::WGPUCompareFunction::Less});
  const auto map = empty_depth_array(gpu, 4);
  struct Case {
    const char* label;
    Vec4 params;
    float want;  // at the point inside the range, over an empty map that shadows all of it
  };
  // Strength scales the darkening and not the light: a fully shadowed point gets 1 - 0.5 × 1 = 0.5
  // at half strength.
  const Case cases[] = {{"full strength", {1, 0.001f, 1.0f, 0}, 0.0f},
                        {"strength 0.5 halves the darkening", {1, 0.001f, 0.5f, 0}, 0.5f},
                        {"shadow_params.x 0 is lit", {0, 0.001f, 1.0f, 0}, 1.0f}};
  // The blend expectations are the same in each case, since the parameters that vary concern the
  // key shadow alone.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    auto out = run_kernel(gpu, program, ShaderDefs(), inputs, 1,
                          {block_with(test.params).bind(gpu), {0, 3, map}, {0, 4, sampler}});
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ((*out)[0][0], 0.0f) << "inside cascade 0, before its band";
    // The input is itself a rounded difference, so it can fall a hair to either side of the band's
    // start. That is why this is a near check while the one before it is exact.
    EXPECT_NEAR((*out)[1][0], 0.0f, 1e-4f) << "the band's start";
    EXPECT_NEAR((*out)[2][0], 0.5f, 1e-3f) << "halfway through the band";
    // The input stays 1e-4 below the split because at the split the index moves on to cascade 1,
    // whose own blend starts again from 0.
    EXPECT_NEAR((*out)[3][0], 1.0f, 1e-3f) << "just before the split";
    for (const Vec4& v : *out) EXPECT_EQ(v[1], 0.0f) << "one cascade never blends";
    EXPECT_NEAR((*out)[0][2], test.want, 1e-6f);
    // This holds for every strength: past the far distance the map is not allowed to darken,
    // although its compare would fail there too.
    EXPECT_EQ((*out)[4][2], 1.0f) << "beyond the shadow far distance";
  }
}

TEST(ShadowSampling, PcssRadiusWithoutBlockerAndItsClamp) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const std::string program = R"wgsl(#import vesk::scene_view
#import vesk::shadows
fn run(i: u32) {
  let v = vesk_test_in[i];
  vesk_test_out[i] = vec4<f32>(vesk_shadow_radius(0u, vec2<f32>(0.5, 0.5), v.x), 0.0, 0.0, 0.0);
}
)wgsl";
  // The map is empty (depth 0): a receiver at depth d > 0 finds a blocker at 0 under every tap,
  // so the penumbra is spread × d with spread = tan × depth range / texel = 1 × 1 / 0.01 = 100.
  const std::vector<Vec4> depths = {{-0.5f, 0, 0, 0}, {0.1f, 0, 0, 0}, {0.5f, 0, 0, 0}};
  // The two radii fall on either side of the 10-texel penumbra of the second depth: 3 lets the
  // penumbra win, 40 is larger than both the penumbra and the clamp.
  for (const float soft : {3.0f, 40.0f}) {
    SCOPED_TRACE(soft);
    SamplingBlock block;
    // The bias is 0, so the receiver depth meets the stored 0 unshifted. The fourth component is
    // the soft radius.
    block.set(frame_layout::shadow_params, {1, 0.0f, 1.0f, soft})
        .set(frame_layout::shadow_filter, {1.0f, 1.0f, 0, 0})
        .set(frame_layout::shadow_cascade, {1, 0, 0, 64})
        .set(frame_layout::cascade_texel, {0.01f, 1.0f, 0, 0});
    auto out = run_kernel(gpu, program, ShaderDefs().with("PCSS"), depths, 1,
                          {block.bind(gpu), {0, 3, empty_depth_array(gpu, 64)}});
    ASSERT_TRUE(out) << out.error();
    // With depth -0.5 the stored 0 is not in front of the receiver. The soft radius then comes
    // back unclamped, so 40 stays 40 and does not become 32.
    EXPECT_EQ((*out)[0][0], soft) << "no blocker: the soft radius";
    // Depth 0.1 gives 100 × 0.1 = 10 texels. Soft radius 3 leaves 10, while 40 raises it to 40 and
    // the clamp brings that down to 32.
    EXPECT_NEAR((*out)[1][0], std::min(std::max(10.0f, soft), 32.0f), 1e-3f);
    EXPECT_EQ((*out)[2][0], 32.0f) << "a 50-texel penumbra clamps to 32, also over a larger soft radius";
  }
}

TEST(ShadowSampling, LocalShadowFaceAndPointsBehindTheLight) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const std::string program = R"wgsl(#import vesk::scene_view
#import vesk::lights
fn run(i: u32) {
  let v = vesk_test_in[i];
  let face = vesk_local_shadow_face(v.xyz, v.w > 0.5);
  let seen = vesk_local_shadow(0u, true, vec3<f32>(0.0), v.xyz, vec3<f32>(0.0));
  vesk_test_out[i] = vec4<f32>(f32(face), seen, 0.0, 0.0);
}
)wgsl";
  // One spot at the origin looking down, its view in slot 0 over the whole (empty) atlas.
  scene::ClusterLight spot;
  spot.kind = scene::kClusterSpotLight;
  spot.range = 10.0f;
  spot.outer_cone_cos = 0.7f;
  spot.direction = {0, -1, 0};
  // A spot has a single view, so entry 0 is the one to store.
  const vesk_math::Mat4 view = local_light_views(spot)[0];
  // The table is a row of 30 RGBA texels. Texels 0 to 3 take the view matrix and texel 4, floats
  // 16 to 18, its place in the atlas: offset (0, 0) and scale 1.
  std::vector<float> table(30 * 4, 0.0f);
  std::memcpy(table.data(), view.m.data(), 64);
  table[16] = 0.0f;
  table[17] = 0.0f;
  table[18] = 1.0f;
  auto table_texture = filled_texture(gpu, c::WGPUTextureFormat::RGBA32Float, 30, 1, 1, 16, as_bytes_of(table));
  // A single layer here, so the default view is plain 2d, unlike the cascade map's array.
  auto atlas = gpu.device.create_texture(
      {"atlas", c::texture_usage::TextureBinding, 16, 16, c::WGPUTextureFormat::Depth32Float, 1, 1, 1});
  auto sampler = gpu.device.create_sampler({.label = "shadow compare", .compare = c::WGPUCompareFunction::Less});
  SamplingBlock block;
  // The third component of shadow_filter matches the atlas edge of 16.
  block.set(frame_layout::shadow_params, {1, 0.001f, 1, 0}).set(frame_layout::shadow_filter, {0, 0, 16, 0});
  // The first five inputs are read for the face, with w above 0.5 marking a spot. The last two are
  // read for the shadow, as points 5 below and 5 above the light, both within its range of 10.
  const std::vector<Vec4> inputs = {{1, 1, 0.5f, 0}, {0, -2, 1, 0}, {-1, 0.5f, 0, 0}, {0, 0, -3, 0},
                                    {3, 1, 0, 1},   {0, -5, 0, 0}, {0, 5, 0, 0}};
  auto out = run_kernel(gpu, program, ShaderDefs().with_value("CLUSTER_UNIFORM_LIGHTS", 4), inputs, 1,
                        {block.bind(gpu), {0, 4, sampler}, {2, 6, vesk_gpu::create_view(atlas)},
                         {2, 7, vesk_gpu::create_view(table_texture)}});
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ((*out)[0][0], 0.0f) << "(1, 1, 0.5): ties go to +X";
  EXPECT_EQ((*out)[1][0], 3.0f) << "(0, -2, 1): -Y";
  // Faces count +X, -X, +Y, -Y, +Z, -Z from 0, and the largest component picks the axis: (-1, 0.5,
  // 0) is -X.
  EXPECT_EQ((*out)[2][0], 1.0f);
  EXPECT_EQ((*out)[3][0], 5.0f);
  EXPECT_EQ((*out)[4][0], 0.0f) << "a spot has one face";
  EXPECT_EQ((*out)[5][1], 0.0f) << "in front of the spot, over an empty atlas: shadowed";
  // The point lies on the spot's axis, so dividing by a negative w would still land it in the
  // middle of the face, where the empty atlas would shadow it. The sign of w has to be tested
  // first.
  EXPECT_EQ((*out)[6][1], 1.0f) << "behind the spot (w < 0) is outside its face";
}

TEST(ShadowSampling, ContactShadowStopsOffScreenAndFadesAtTheLastStep) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  // The lit program's contact shadow with the bindings its part declares beside it.
  const std::string program = std::string(R"wgsl(#import vesk::scene_view
#import vesk::octahedral
#import vesk::hiz
@group(2) @binding(4) var vesk_scene_color: texture_2d<f32>;
@group(2) @binding(5) var vesk_scene_samp: sampler;
@group(2) @binding(8) var vesk_probe_maps: texture_2d_array<f32>;
@group(2) @binding(10) var vesk_hiz: texture_2d<f32>;
)wgsl") + std::string(scene_lit_parts::reflections) +
                              R"wgsl(
fn run(i: u32) {
  let v = vesk_test_in[i];
  vesk_test_out[i] = vec4<f32>(lit_contact_shadow(v.xyz, vec3<f32>(1.0, 0.0, 0.0), vec3<f32>(1.0, 0.0, 0.0)), 0.0,
                               0.0, 0.0);
}
)wgsl";
  // Identity cameras: NDC is the world point, and the pyramid's 16 × 1 level 0 covers x in -1..1.
  SamplingBlock block;
  const vesk_math::Mat4 identity = vesk_math::Mat4::identity();
  block.set_matrix(frame_layout::view_proj, identity).set_matrix(frame_layout::inv_view_proj, identity);
  // The third component is the ray's length: 1.0 in eight steps of 0.125.
  block.set(frame_layout::shadow_range, {0, 0, 1.0f, 0.1f});
  // The ray from x = -0.75 (origin pushed 0.05 along the normal) steps 0.125: the last step
  // lands in texel 10, the fourth in texel 6.
  const auto run_over = [&](int occluded_texel) {
    // Depth 1 everywhere lies behind the ray, which runs at depth 0.5, so only the one changed
    // texel can be hit.
    std::vector<float> pyramid(16 * 4, 1.0f);
    // Times 4 because the texels are RGBA. Depth 0.45 puts the occluder 0.05 in front of the ray.
    pyramid[occluded_texel * 4] = 0.45f;
    auto texture = filled_texture(gpu, c::WGPUTextureFormat::RGBA32Float, 16, 1, 1, 16, as_bytes_of(pyramid));
    // The first ray ends at x = 0.25, which is texel (0.25 + 1) / 2 × 16 = 10, and its fourth step
    // at -0.25 is texel 6. The second starts at 0.95, so its first step at 1.075 is already off
    // the screen.
    const std::vector<Vec4> points = {{-0.8f, 0, 0.5f, 0}, {0.9f, 0, 0.5f, 0}};
    return run_kernel(gpu, program, ShaderDefs().with("SCREEN_SPACE"), points, 1,
                      {block.bind(gpu), {2, 10, vesk_gpu::create_view(texture)}});
  };
  auto last = run_over(10);
  ASSERT_TRUE(last) << last.error();
  EXPECT_EQ((*last)[0][0], 1.0f) << "a hit at t = 1 fades out completely";
  EXPECT_EQ((*last)[1][0], 1.0f) << "a ray leaving the screen";
  auto middle = run_over(6);
  ASSERT_TRUE(middle) << middle.error();
  EXPECT_EQ((*middle)[0][0], 0.0f) << "a hit at t = 0.5 well inside the screen darkens fully";
}

// The whole key-light path on lavapipe: the CPU cascade of a frame, a square occluder drawn into
// the map with that cascade's matrix, and the shader's key shadow read back along a line of the
// ground below it: dark under the square, lit beyond its edge.
TEST(ShadowSampling, AnOccluderDrawnWithTheCascadeShadowsTheGroundUpToItsEdge) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  shadow::ShadowSettings settings;
  settings.enabled = 1;
  settings.near = 1.0f;
  settings.far = 40.0f;
  settings.cascade_count = 1;
  settings.depth_bias = 0.002f;
  camera::FrameCamera camera;
  camera.eye = {0.0f, 10.0f, 10.0f};
  // The cascade fit, the map's size and shadow_cascade.w must all use this same edge.
  constexpr std::uint32_t edge = 256;
  // The light stands straight overhead, so the square at height 2 casts a shadow with its own
  // extent, x from -1 to 1, on the ground at y = 0.
  const auto cascades = cascade_views(settings, camera, {0.0f, 1.0f, 0.0f}, edge);
  ASSERT_EQ(cascades.size(), 1u);

  const std::string depth_source = R"wgsl(@group(0) @binding(0) var<uniform> light_view_proj: mat4x4<f32>;
@vertex
fn vs(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  let corners = array<vec2<f32>, 6>(vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, -1.0), vec2<f32>(1.0, 1.0),
                                     vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, 1.0), vec2<f32>(-1.0, 1.0));
  let c = corners[i];
  return light_view_proj * vec4<f32>(c.x, 2.0, c.y, 1.0);
}
)wgsl";
  const BindLayout layout = create_bind_layout(
      gpu.device, {"occluder", {{.binding = 0, .visibility = c::shader_stage::Vertex, .min_binding_size = 64}}});
  auto pipeline_layout = gpu.device.create_pipeline_layout({"occluder", {layout.handle}});
  // There is no fragment entry point, since the pass writes depth only.
  vesk_gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = "occluder";
  descriptor.module = gpu.device.create_shader_module({"occluder", depth_source});
  descriptor.vertex_entry_point = "vs";
  descriptor.layout = pipeline_layout;
  descriptor.depth_stencil = vesk_gpu::DepthStencilState{
      vesk_gpu::TextureFormat{vesk_gpu::FormatKind::depth32_float}, true, c::WGPUCompareFunction::Less};
  auto pipeline = gpu.device.create_render_pipeline(descriptor);
  std::vector<float> matrix(cascades[0].view_proj.m.begin(), cascades[0].view_proj.m.end());
  auto uniform = bytes_buffer(gpu, "occluder", c::buffer_usage::Uniform, as_bytes_of(matrix));
  auto group = gpu.device.create_bind_group({"occluder", layout.handle, {vesk_gpu::BufferBinding{0, uniform}}});
  // Layer 0 is the one drawn; the second layer keeps the default view an array, as the shader's
  // binding needs.
  auto map = gpu.device.create_texture({"shadow map", c::texture_usage::TextureBinding | c::texture_usage::RenderAttachment,
                                        edge, edge, c::WGPUTextureFormat::Depth32Float, 1, 1, 2});
  {
    // The inner scope ends the pass before finish is called, because an encoder with an open pass
    // cannot be finished.
    auto encoder = gpu.device.create_command_encoder("occluder");
    {
      // An attachment must be a single layer, hence the explicit d2 view. Clearing to 1.0 leaves
      // the map lit outside the square, the opposite of the zeroed maps in the other tests.
      vesk_gpu::RenderPass pass = encoder.begin_render_pass(
          "scene-shadow-cascade", {},
          vesk_gpu::DepthAttachment{vesk_gpu::create_view(map, {.dimension = vesk_gpu::ViewDimension::d2,
                                                                .array_layer_count = 1}),
                                    1.0f});
      pass.set_pipeline(pipeline);
      pass.set_bind_group(0, group);
      pass.draw(6);
    }
    gpu.device.submit_one(encoder.finish("occluder"));
  }

  SamplingBlock block;
  // The matrix that drew the occluder also samples it, so a mismatch between the CPU cascade and
  // the shader's lookup shows up as a moved edge.
  block.set_matrix(frame_layout::light_view_proj_cascade, cascades[0].view_proj)
      .set(frame_layout::cascade_texel, {cascades[0].texel_size, cascades[0].depth_range, 0, 0})
      .set_matrix(frame_layout::frame_view_proj, camera::camera_view_proj(camera))
      .set(frame_layout::shadow_params, {1.0f, settings.depth_bias, 1.0f, 0.0f})
      .set(frame_layout::shadow_range, {settings.near, settings.far, 0.0f, 0.05f})
      .set(frame_layout::shadow_cascade, {1.0f, settings.cascade_split_lambda, 0.0f, static_cast<float>(edge)});
  const std::string program = R"wgsl(#import vesk::scene_view
#import vesk::shadows
fn run(i: u32) {
  vesk_test_out[i] = vec4<f32>(vesk_key_shadow(vesk_test_in[i].xyz, vec3<f32>(0.0, 1.0, 0.0)), 0.0, 0.0, 0.0);
}
)wgsl";
  std::vector<Vec4> ground;
  // 41 points from x = -2 to 2. Computing each from k avoids the error that adding 0.1 repeatedly
  // would build up.
  for (int k = 0; k <= 40; ++k) ground.push_back({-2.0f + 0.1f * static_cast<float>(k), 0.0f, 0.0f, 0.0f});
  auto sampler = gpu.device.create_sampler({.label = "shadow compare", .compare = c::WGPUCompareFunction::Less});
  auto out = run_kernel(gpu, program, ShaderDefs(), ground, 1,
                        {block.bind(gpu), {0, 3, vesk_gpu::create_view(map)}, {0, 4, sampler}});
  ASSERT_TRUE(out) << out.error();
  for (std::size_t k = 0; k < ground.size(); ++k) {
    const float x = ground[k][0];
    // The points at |x| of 0.9, 1.0 and 1.1 go unchecked, because filtering and texel size leave
    // the edge itself partly lit.
    if (std::fabs(x) < 0.85f) {
      EXPECT_EQ((*out)[k][0], 0.0f) << "under the occluder at x " << x;
    } else if (std::fabs(x) > 1.15f) {
      EXPECT_EQ((*out)[k][0], 1.0f) << "beyond its edge at x " << x;
    }
  }
}

}  // namespace shadow_sampling_test_cases
