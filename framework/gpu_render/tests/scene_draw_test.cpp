// Small scenes drawn on lavapipe through the scene pipelines: a hand-filled frame block, the
// default material row, one instance entry, one full-screen quad, pixels read back.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/material_table/material_table.h"
#include "framework/render/material/material.h"
#include "framework/render/material/stylised.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/gpu_render/scene_pass/scene_depth_shaders.h"
#include "framework/gpu_render/scene_pass/scene_lit_shader.h"
#include "framework/gpu_render/scene_pass/scene_pipelines.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::Texel;
namespace c = vesk_gpu::c;

constexpr std::uint32_t kDrawSize = 4;
constexpr auto kTarget = c::WGPUTextureFormat::RGBA16Float;

template <class T>
void put(std::vector<std::byte>& bytes, std::size_t offset, const T& value) {
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Frame block offsets of the fields these scenes set.
namespace frame_field {
constexpr std::size_t view_proj = 0, key = 64, ambient_toon = 96, camera_pos = 112, env_sky = 512, prev_view_proj = 576, jitter = 640,
                      inv_view_proj = 656, reflection = 736, probes = 752, frame_view_proj = 1536, key_color = 1648;
}

std::vector<std::byte> frame_block() {
  std::vector<std::byte> bytes(scene_uniforms_size);
  const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (std::size_t field :
       {frame_field::view_proj, frame_field::prev_view_proj, frame_field::frame_view_proj, frame_field::inv_view_proj}) {
    put(bytes, field, identity);
  }
  put(bytes, frame_field::key, std::array<float, 4>{0, 0, 1, 0});
  put(bytes, frame_field::key_color, std::array<float, 4>{1, 1, 1, 0});
  put(bytes, frame_field::camera_pos, std::array<float, 4>{0, 0, 5, 1});
  put(bytes, frame_field::jitter, std::array<float, 4>{0, 0, kDrawSize, kDrawSize});
  return bytes;
}

struct DrawRig {
  const GpuContext& gpu;
  SceneShaderConfig config{};
  SceneLayouts layouts;
  ScenePipelineLayouts pipeline_layouts;
  MaterialTable table;
  vesk_gpu::BufferHandle frame, lights2d, uniform_lights, probe_header, vertices, instances, indices;
  vesk_gpu::TextureHandle albedo;
  vesk_gpu::BindGroupHandle group0, lit_group1, prepass_group1, lights, ibl;
  // Kept so that a test can swap one input and rebuild its group.
  std::vector<vesk_gpu::BindEntry> lights_entries, ibl_entries;
  // The skinned form of the quad: one joint of full weight, identity palettes.
  vesk_gpu::BufferHandle skinned_vertices, skinned_instances;
  vesk_gpu::BindGroupHandle skinned_prepass_group1;

  explicit DrawRig(const GpuContext& context, SceneShaderConfig shader_config = {})
      : gpu(context),
        config(shader_config),
        layouts(create_scene_layouts(context.device, config)),
        pipeline_layouts(create_scene_pipeline_layouts(context.device, layouts)),
        table(MaterialTable::construct(context.device, 1024, 1)) {
    const auto& device = gpu.device;
    frame = buffer(c::buffer_usage::Uniform, scene_uniforms_size);
    device.write_buffer(frame, 0, frame_block());
    lights2d = buffer(c::buffer_usage::Uniform, light2d_array_size);
    uniform_lights = buffer(c::buffer_usage::Uniform, uniform_lights_size);
    probe_header = buffer(c::buffer_usage::Uniform, probe_grid_header_size);

    // One instance entry: material row 0, instance texture 0, no scroll, tint scale 1.
    const InstanceEntryTexel at = instance_entry_texel(table.table.height, 0);
    std::array<std::uint32_t, 8> entry{0, 0, 0, 0, 0, 0, 0, std::bit_cast<std::uint32_t>(1.0f)};
    device.write_texture_region(table.table.texture, at.x, at.y, 2, 1, 16, std::as_bytes(std::span(entry)));

    // sRGB, as the scene's albedo arrays are.
    albedo = texture(c::WGPUTextureFormat::RGBA8UnormSrgb, 1);
    const auto linear_sampler = device.create_sampler(
        {.label = "scene-draw", .mag_filter = vesk_gpu::FilterMode::linear, .min_filter = vesk_gpu::FilterMode::linear});
    vesk_gpu::SamplerDescriptor compare{.label = "scene-draw-compare"};
    compare.compare = c::WGPUCompareFunction::LessEqual;
    const std::vector<vesk_gpu::BindEntry> g0{
        {0, vesk_gpu::BufferRange{frame, 0, scene_uniforms_size}},
        {1, array_view(albedo)},
        {2, linear_sampler},
        {3, array_view(texture(c::WGPUTextureFormat::Depth32Float, 1))},
        {4, device.create_sampler(compare)},
        {6, array_view(albedo)},
        {7, linear_sampler},
        {8, table.table.view}};
    group0 = create_bind_group_from_entries(device, "scene-draw-group0", layouts.group0.handle, g0);
    const std::vector<vesk_gpu::BindEntry> g1{{0, vesk_gpu::BufferRange{lights2d, 0, c::WGPU_WHOLE_SIZE}}};
    lit_group1 = create_bind_group_from_entries(device, "scene-draw-lit1", layouts.lit_group1[0].handle, g1);
    prepass_group1 = create_bind_group_from_entries(device, "scene-draw-prepass1", layouts.prepass_group1[0].handle, {});
    const auto rgba16 = c::WGPUTextureFormat::RGBA16Float;
    lights_entries = {
        {0, vesk_gpu::BufferRange{uniform_lights, 0, c::WGPU_WHOLE_SIZE}},
        {3, vesk_gpu::create_view(filled(rgba16, {1, 1, 1, 1}))},
        {4, vesk_gpu::create_view(texture(rgba16, 1))},
        {5, linear_sampler},
        {6, vesk_gpu::create_view(texture(c::WGPUTextureFormat::Depth32Float, 1))},
        {7, vesk_gpu::create_view(texture(c::WGPUTextureFormat::RGBA32Float, 1))},
        {8, array_view(texture(rgba16, 1))},
        {12, array_view(texture(rgba16, 1))}};
    if (config.screen_space) {
      // No indirect light; a depth pyramid of one level at the far plane, which a test may replace.
      lights_entries.push_back({9, vesk_gpu::create_view(filled(rgba16, {0, 0, 0, 0}))});
      lights_entries.push_back({10, vesk_gpu::create_view(filled(rgba16, {1, 1, 0, 0}))});
    }
    lights = create_bind_group_from_entries(device, "scene-draw-lights", layouts.lights.handle, lights_entries);
    ibl_entries = {{0, cube_view(texture(rgba16, 6))},
                                              {1, linear_sampler},
                                              {2, cube_view(texture(rgba16, 6))},
                                              {12, vesk_gpu::create_view(texture(rgba16, 1))},
                                              {3, vesk_gpu::BufferRange{probe_header, 0, c::WGPU_WHOLE_SIZE}},
                                              {4, vesk_gpu::create_view(texture(c::WGPUTextureFormat::RGBA32Float, 1))}};
    ibl = create_bind_group_from_entries(device, "scene-draw-ibl", layouts.instance_ibl.handle, ibl_entries);

    // A quad over the whole target at depth 0.5, facing +z, counter-clockwise.
    std::vector<std::byte> quad(4 * 32);
    const std::array<std::array<float, 2>, 4> corners{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    for (std::size_t i = 0; i < 4; ++i) {
      put(quad, i * 32, std::array<float, 3>{corners[i][0], corners[i][1], 0.5f});
      put(quad, i * 32 + 12, std::array<std::int16_t, 2>{0, 0});      // normal +z
      put(quad, i * 32 + 16, std::array<std::int16_t, 2>{32767, 0});  // tangent +x
      put(quad, i * 32 + 20, std::array<std::int16_t, 2>{32767, 0});  // baked length 1, no tiles
    }
    vertices = buffer(c::buffer_usage::Vertex, quad.size());
    device.write_buffer(vertices, 0, quad);
    // The instance: identity rows, full atlas rect (halves), white tint, entry 0.
    std::vector<std::byte> instance(64);
    put(instance, 0, std::array<float, 12>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    put(instance, 48, std::array<std::uint16_t, 4>{0, 0, 0x3c00, 0x3c00});
    put(instance, 56, std::array<std::uint8_t, 4>{255, 255, 255, 255});
    instances = buffer(c::buffer_usage::Vertex, 64);
    device.write_buffer(instances, 0, instance);
    const std::array<std::uint16_t, 6> quad_indices{0, 1, 2, 0, 2, 3};
    indices = buffer(c::buffer_usage::Index, 12);
    device.write_buffer(indices, 0, std::as_bytes(std::span(quad_indices)));
  }

  void make_skinned(std::array<std::uint32_t, 4> pose) {
    std::vector<std::byte> quad(4 * 56);
    const std::array<std::array<float, 2>, 4> corners{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    for (std::size_t i = 0; i < 4; ++i) {
      put(quad, i * 56, std::array<float, 3>{corners[i][0], corners[i][1], 0.5f});
      put(quad, i * 56 + 12, std::array<std::int16_t, 2>{0, 0});
      put(quad, i * 56 + 16, std::array<std::int16_t, 4>{32767, 0, 0, 32767});
      put(quad, i * 56 + 32, std::array<std::uint16_t, 4>{0, 0, 0, 0});
      put(quad, i * 56 + 40, std::array<float, 4>{1, 0, 0, 0});
    }
    skinned_vertices = buffer(c::buffer_usage::Vertex, quad.size());
    gpu.device.write_buffer(skinned_vertices, 0, quad);
    std::vector<std::byte> instance(80);
    put(instance, 0, std::array<float, 12>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    put(instance, 48, std::array<std::uint16_t, 4>{0, 0, 0x3c00, 0x3c00});
    put(instance, 56, std::array<std::uint8_t, 4>{255, 255, 255, 255});
    put(instance, 64, pose);
    skinned_instances = buffer(c::buffer_usage::Vertex, 80);
    gpu.device.write_buffer(skinned_instances, 0, instance);
    const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto palette = create_joint_palette(gpu.device, false, "scene-draw-palette");
    auto previous = create_joint_palette(gpu.device, false, "scene-draw-previous-palette");
    ASSERT_TRUE(palette && previous);
    for (const JointPalette* p : {&*palette, &*previous}) {
      gpu.device.write_buffer(std::get<vesk_gpu::BufferHandle>(p->storage), 0, std::as_bytes(std::span(identity)));
    }
    skinned_prepass_group1 = scene_group1_bind_groups(gpu.device, layouts, {.skinned = true}, lights2d, *palette,
                                                      *previous, {})
                                 .prepass;
  }
  void set_field(std::size_t field, const std::array<float, 4>& value) const {
    gpu.device.write_buffer(frame, field, std::as_bytes(std::span(value)));
  }
  // The second UV set of every quad corner (UV0 stays 0).
  void set_uv1(float u, float v) const {
    const std::array<std::uint16_t, 2> words{static_cast<std::uint16_t>(u * 65535.0f + 0.5f),
                                             static_cast<std::uint16_t>(v * 65535.0f + 0.5f)};
    for (std::uint64_t i = 0; i < 4; ++i) gpu.device.write_buffer(vertices, i * 32 + 28, std::as_bytes(std::span(words)));
  }
  // The second UV set per quad corner, in the corner order (-1, -1), (1, -1), (1, 1), (-1, 1).
  void set_uv1_corners(const std::array<std::array<float, 2>, 4>& corners) const {
    for (std::uint64_t i = 0; i < 4; ++i) {
      const std::array<std::uint16_t, 2> words{static_cast<std::uint16_t>(corners[i][0] * 65535.0f + 0.5f),
                                               static_cast<std::uint16_t>(corners[i][1] * 65535.0f + 0.5f)};
      gpu.device.write_buffer(vertices, i * 32 + 28, std::as_bytes(std::span(words)));
    }
  }
  void set_uniform_lights(const std::vector<std::byte>& bytes) const { gpu.device.write_buffer(uniform_lights, 0, bytes); }
  // One 1 x 1 layer of reflection-probe map in a single colour.
  void set_probe_map(Texel texel) {
    replace_entry(lights_entries, 8, array_view(filled(c::WGPUTextureFormat::RGBA16Float, texel)));
    lights = create_bind_group_from_entries(gpu.device, "scene-draw-lights", layouts.lights.handle, lights_entries);
  }
  // A split-sum table of one texel: every lookup reads it.
  // A one-texel depth pyramid (nearest depth in red).
  void set_depth_pyramid(float depth) {
    replace_entry(lights_entries, 10, vesk_gpu::create_view(filled(c::WGPUTextureFormat::RGBA16Float, {depth, depth, 0, 0})));
    lights = create_bind_group_from_entries(gpu.device, "scene-draw-lights", layouts.lights.handle, lights_entries);
  }
  void set_brdf_lut(Texel texel) {
    replace_entry(ibl_entries, 12, vesk_gpu::create_view(filled(c::WGPUTextureFormat::RGBA16Float, texel)));
    ibl = create_bind_group_from_entries(gpu.device, "scene-draw-ibl", layouts.instance_ibl.handle, ibl_entries);
  }
  static void replace_entry(std::vector<vesk_gpu::BindEntry>& entries, std::uint32_t binding,
                            vesk_gpu::TextureViewHandle view) {
    for (auto& entry : entries) {
      if (entry.binding == binding) entry = {binding, view};
    }
  }
  void set_prev_view_proj(const std::array<float, 16>& matrix) const {
    gpu.device.write_buffer(frame, frame_field::prev_view_proj, std::as_bytes(std::span(matrix)));
  }

  vesk_gpu::BufferHandle buffer(c::WGPUFlags usage, std::uint64_t size) const {
    auto made = gpu.device.create_buffer({"scene-draw", usage | c::buffer_usage::CopyDst, size, false});
    EXPECT_TRUE(made);
    return made ? *made : vesk_gpu::BufferHandle{};
  }
  vesk_gpu::TextureHandle texture(c::WGPUTextureFormat format, std::uint32_t layers) const {
    vesk_gpu::TextureDescriptor descriptor;
    descriptor.label = "scene-draw";
    descriptor.usage = c::texture_usage::TextureBinding | c::texture_usage::CopyDst;
    descriptor.format = format;
    descriptor.depth_or_array_layers = layers;
    return gpu.device.create_texture(descriptor);
  }
  vesk_gpu::TextureHandle filled(c::WGPUTextureFormat format, Texel texel) const {
    return vesk_render_testing::texture_of(gpu, format, 1, 1, {texel});
  }
  static vesk_gpu::TextureViewHandle array_view(const vesk_gpu::TextureHandle& texture) {
    return vesk_gpu::create_view(texture, {.dimension = vesk_gpu::ViewDimension::d2_array});
  }
  static vesk_gpu::TextureViewHandle cube_view(const vesk_gpu::TextureHandle& texture) {
    return vesk_gpu::create_view(texture, {.dimension = vesk_gpu::ViewDimension::cube});
  }
  void set_instance_alpha(float alpha) const {
    set_instance_texel({255, 255, 255, static_cast<std::uint8_t>(alpha * 255.0f + 0.5f)});
  }
  // The stored bytes of layer 0 (the instance texture and every map id 0).
  void set_instance_texel(std::array<std::uint8_t, 4> texel) const {
    gpu.device.write_texture(albedo, std::as_bytes(std::span(texel)), 4, 1, 1);
  }
  void set_light2d(std::array<float, 8> light, std::uint32_t count) const {
    std::vector<std::byte> bytes(light2d_array_size);
    put(bytes, 0, light);
    put(bytes, 512, count);
    gpu.device.write_buffer(lights2d, 0, bytes);
  }

  // Replaces the instance's three rows, and the quad's winding (clockwise: its back toward +z).
  void set_placement(std::array<float, 12> rows, bool clockwise) const {
    gpu.device.write_buffer(instances, 0, std::as_bytes(std::span(rows)));
    const std::array<std::uint16_t, 6> ccw{0, 1, 2, 0, 2, 3};
    const std::array<std::uint16_t, 6> cw{0, 2, 1, 0, 3, 2};
    gpu.device.write_buffer(indices, 0, std::as_bytes(std::span(clockwise ? cw : ccw)));
  }

  void set_material(const material::Material& made, const TextureHandleMap& textures = {}) {
    table.rows[0] = build_material_row(made, textures);
    table.write_row(gpu.device, 0);
  }

  vesk_gpu::RenderPipelineHandle pipeline(const ScenePipelineDesc& desc) const {
    const SceneTargetFormats formats{.color = vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float},
                                     .motion = vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float}};
    const SceneProgramSources sources{scene_lit_wgsl(), std::string(scene_prepass_wgsl),
                                      std::string(scene_shadow_wgsl)};
    auto built = build_scene_pipeline(device_pipeline_cache(gpu), gpu.device,
                                      scene_pipeline_request(desc, config, formats, pipeline_layouts, sources));
    EXPECT_TRUE(built) << (built ? "" : to_string(built.error()));
    return built ? *built : vesk_gpu::RenderPipelineHandle{};
  }

  // Draws the quad once into a cleared target and returns one texel from its middle.
  Texel draw(const ScenePipelineDesc& desc, Texel clear) const {
    vesk_gpu::TextureDescriptor target_descriptor;
    target_descriptor.label = "scene-draw-target";
    target_descriptor.usage = c::texture_usage::RenderAttachment | c::texture_usage::CopySrc;
    target_descriptor.width = target_descriptor.height = kDrawSize;
    target_descriptor.format = kTarget;
    const vesk_gpu::TextureHandle target = gpu.device.create_texture(target_descriptor);
    vesk_gpu::TextureDescriptor depth_descriptor = target_descriptor;
    depth_descriptor.usage = c::texture_usage::RenderAttachment;
    depth_descriptor.format = c::WGPUTextureFormat::Depth32Float;
    const vesk_gpu::TextureHandle depth = gpu.device.create_texture(depth_descriptor);
    const vesk_gpu::RenderPipelineHandle made = pipeline(desc);
    auto encoder = gpu.device.create_command_encoder("scene-draw");
    {
      const vesk_gpu::ColorAttachment color{.view = vesk_gpu::create_view(target),
                                            .clear = vesk_gpu::ClearColor{clear[0], clear[1], clear[2], clear[3]}};
      vesk_gpu::RenderPass pass = begin_render_pass_labelled(
          encoder, "scene-draw", std::span(&color, 1), vesk_gpu::DepthAttachment{.view = vesk_gpu::create_view(depth), .clear = 1.0f});
      pass.set_pipeline(made);
      const std::uint32_t offset = 0;
      pass.set_bind_group(0, group0, std::span(&offset, 1));
      if (desc.family == SceneFamily::lit || desc.family == SceneFamily::outline) {
        pass.set_bind_group(1, lit_group1);
        pass.set_bind_group(2, lights);
        pass.set_bind_group(3, ibl);
      } else {
        pass.set_bind_group(1, desc.kind.skinned ? skinned_prepass_group1 : prepass_group1);
      }
      pass.set_vertex_buffer(0, desc.kind.skinned ? skinned_vertices : vertices);
      pass.set_vertex_buffer(1, desc.kind.skinned ? skinned_instances : instances);
      // The previous model: the same identity placement, as columns.
      if (desc.family == SceneFamily::prepass && desc.prepass != PrepassOutputs::depth_only && !desc.kind.skinned) {
        pass.set_vertex_buffer(2, previous_model());
      }
      if (desc.family == SceneFamily::outline) pass.set_vertex_buffer(2, outline_normals());
      pass.set_index_buffer(indices, c::WGPUIndexFormat::Uint16);
      pass.draw_indexed(6);
    }
    gpu.device.submit_one(encoder.finish("scene-draw"));
    const auto texels = vesk_render_testing::texels_of(gpu, target, kTarget, kDrawSize, kDrawSize);
    return texels.empty() ? Texel{} : texels[kDrawSize + 1];
  }

  vesk_gpu::BufferHandle outline_normals() const {
    std::array<float, 16> normals{};
    for (std::size_t i = 0; i < 4; ++i) normals[i * 4 + 2] = 1;
    vesk_gpu::BufferHandle made = buffer(c::buffer_usage::Vertex, sizeof(normals));
    gpu.device.write_buffer(made, 0, std::as_bytes(std::span(normals)));
    return made;
  }

  vesk_gpu::BufferHandle previous_model() const {
    const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    vesk_gpu::BufferHandle made = buffer(c::buffer_usage::Vertex, 64);
    gpu.device.write_buffer(made, 0, std::as_bytes(std::span(identity)));
    return made;
  }
};

ScenePipelineDesc lit_desc(std::uint32_t bits, LitMode mode) {
  return {SceneFamily::lit, {}, bits, mode, 1, PrepassOutputs::depth_only};
}

TEST(SceneDraw, InstanceTexelsBelowTheCutoffAreDiscardedInEveryPass) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  DrawRig rig(gpu);
  struct Case {
    const char* what;
    ScenePipelineDesc desc;
    float texel_alpha;
    bool drawn;
  };
  const ScenePipelineDesc motion{SceneFamily::prepass, {}, 0, LitMode::opaque, 1, PrepassOutputs::motion};
  for (const Case& k : {Case{"opaque", lit_desc(0, LitMode::opaque), 0.05f, false},
                        Case{"opaque, kept", lit_desc(0, LitMode::opaque), 0.5f, true},
                        Case{"alpha blend", lit_desc(0x4, LitMode::translucent), 0.05f, false},
                        Case{"alpha blend, kept", lit_desc(0x4, LitMode::translucent), 0.5f, true},
                        Case{"masked", lit_desc(0x2, LitMode::opaque), 0.05f, false},
                        Case{"unlit", lit_desc(0x1, LitMode::opaque), 0.05f, false},
                        Case{"prepass", motion, 0.09f, false},
                        Case{"prepass, kept", motion, 0.11f, true}}) {
    rig.set_instance_alpha(k.texel_alpha);
    const Texel clear{9, 9, 9, 0};
    const Texel got = rig.draw(k.desc, clear);
    if (k.drawn) {
      EXPECT_NE(got, clear) << k.what;
    } else {
      vesk_render_testing::expect_texel_near(got, clear, 0, k.what);
    }
  }
}

TEST(SceneDraw, AStillObjectUnderAStillCameraHasNoMotion) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  DrawRig rig(gpu);
  rig.set_instance_alpha(1);
  for (PrepassOutputs outputs : {PrepassOutputs::motion}) {
    const Texel got = rig.draw({SceneFamily::prepass, {}, 0, LitMode::opaque, 1, outputs}, {9, 9, 9, 9});
    vesk_render_testing::expect_texel_near(got, {0, 0, 0, 1}, 1e-6f, "motion");
  }
}

TEST(SceneDraw, ATwoDimensionalLightOfRadiusZeroAddsNothing) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  DrawRig rig(gpu);
  rig.set_instance_alpha(1);
  rig.set_light2d({0, 0, 0.5f, 0, 1, 0, 0, 50}, 0);
  const Texel unlit = rig.draw(lit_desc(0, LitMode::transmissive), {0, 0, 0, 0});
  rig.set_light2d({0, 0, 0.5f, 0, 1, 0, 0, 50}, 1);
  vesk_render_testing::expect_texel_near(rig.draw(lit_desc(0, LitMode::transmissive), {0, 0, 0, 0}), unlit, 0,
                                         "radius 0");
  rig.set_light2d({0, 0, 0.5f, 4, 1, 0, 0, 50}, 1);
  EXPECT_GT(rig.draw(lit_desc(0, LitMode::transmissive), {0, 0, 0, 0})[0], unlit[0] + 1.0f) << "radius 4";
}

// A camera that moved half the view to the right since last frame: every still point moved a
// quarter of the target to the left in UV.
TEST(SceneDraw, MotionFollowsTheCameraForStillAndHistorylessDraws) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  DrawRig rig(gpu);
  rig.set_instance_alpha(1);
  // Baked, frame 0, no history (bit 31 clear): the previous position is this frame's.
  rig.make_skinned({0, 1, 0, 0});
  rig.set_prev_view_proj({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1});
  const MeshKind skinned{.skinned = true};
  for (const MeshKind& kind : {MeshKind{}, skinned}) {
    const Texel got = rig.draw({SceneFamily::prepass, kind, 0, LitMode::opaque, 1, PrepassOutputs::motion}, {9, 9, 9, 9});
    vesk_render_testing::expect_texel_near(got, {-0.25f, 0, 0, 1}, 1e-3f, kind.skinned ? "skinned" : "static");
  }
}

// A lightmap replaces the ambient and environment diffuse: turning both up changes a plain
// material and leaves a lightmapped one as it was, its baked light still added.
TEST(SceneDraw, LightmappedMaterialsTakeNoAmbientOrEnvironmentDiffuse) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  DrawRig rig(gpu);
  rig.set_instance_alpha(1);
  const auto write = [&](std::size_t field, std::array<float, 4> value) {
    gpu.device.write_buffer(rig.frame, field, std::as_bytes(std::span(value)));
  };
  write(frame_field::key_color, {0, 0, 0, 0});  // no band: only ambient, environment and baked light
  const AssetLease lightmap_texture{1, 1};
  for (bool lightmapped : {false, true}) {
    material::Material m;
    if (lightmapped) m.lightmap.emplace(material::MaterialTexture(lightmap_texture), 0.5f);
    rig.set_material(m, {{lightmap_texture, 0}});
    write(frame_field::ambient_toon, {0, 0, 0, 0});
    write(frame_field::env_sky, {0, 0, 0, 0});
    const Texel dark = rig.draw(lit_desc(0, LitMode::transmissive), {0, 0, 0, 0});
    write(frame_field::ambient_toon, {0.5f, 0, 0, 0});
    write(frame_field::env_sky, {1, 1, 1, 1});
    const Texel bright = rig.draw(lit_desc(0, LitMode::transmissive), {0, 0, 0, 0});
    if (lightmapped) {
      vesk_render_testing::expect_texel_near(bright, dark, 1e-4f, "lightmapped");
      EXPECT_GT(dark[0], 0.05f) << "the baked light is added";
    } else {
      EXPECT_GT(bright[0], dark[0] + 0.05f) << "plain";
    }
  }
}

// Roughness 0 must shade as the floor of its lobe, and something rougher must not.
TEST(SceneDraw, RoughnessBelowItsFloorShadesAsTheFloor) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  DrawRig rig(gpu);
  rig.set_instance_alpha(1);
  struct Case {
    const char* what;
    std::uint32_t bits;
    void (*set)(material::Material&, float);
    float floor;
    std::array<float, 4> key;
  };
  const auto base = [](material::Material& m, float r) { m.roughness = r; };
  const auto coat = [](material::Material& m, float r) {
    m.clearcoat.emplace();
    m.clearcoat->roughness = r;
  };
  const auto sheen = [](material::Material& m, float r) {
    m.sheen.emplace();
    m.sheen->roughness = r;
  };
  // The key on the normal puts the GGX lobes at their peak, where a vanishing roughness would blow
  // up; the sheen lobe vanishes there instead, so its key is off the normal.
  const std::array<float, 4> on_normal{0, 0, 1, 0};
  for (const Case& k : {Case{"base", 0, base, 0.04f, on_normal}, Case{"clearcoat", 0x10, coat, 0.03f, on_normal},
                        Case{"sheen", 0x20, sheen, 0.07f, {0, 0.6f, 0.8f, 0}}}) {
    gpu.device.write_buffer(rig.frame, frame_field::key, std::as_bytes(std::span(k.key)));
    const auto shade = [&](float roughness) {
      material::Material m;
      m.roughness = 0.5f;
      k.set(m, roughness);
      rig.set_material(m);
      return rig.draw(lit_desc(k.bits, LitMode::transmissive), {0, 0, 0, 0});
    };
    const Texel at_floor = shade(k.floor);
    vesk_render_testing::expect_texel_near(shade(0.0f), at_floor, 1e-3f, k.what);
    EXPECT_GT(std::abs(shade(0.6f)[0] - at_floor[0]), 1e-3f) << k.what;
  }
}

// Only the hull's back faces show; mirroring an instance flips its winding on screen but not
// which of its faces are the back ones.
TEST(SceneDraw, OutlinesShowTheHullsBackFacesAlsoWhenMirrored) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  DrawRig rig(gpu);
  rig.set_instance_alpha(1);
  const std::array<float, 12> plain{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const std::array<float, 12> mirrored{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  struct Case {
    const char* what;
    const std::array<float, 12>* rows;
    bool back_toward_camera;
  };
  const ScenePipelineDesc outline{SceneFamily::outline, {}, 0, LitMode::opaque, 1, PrepassOutputs::depth_only};
  for (const Case& k : {Case{"plain, back faces", &plain, true}, Case{"mirrored, back faces", &mirrored, true},
                        Case{"plain, front faces", &plain, false}, Case{"mirrored, front faces", &mirrored, false}}) {
    rig.set_placement(*k.rows, k.back_toward_camera);
    EXPECT_EQ(rig.draw(outline, {0, 0, 0, 0})[3], k.back_toward_camera ? 1.0f : 0.0f) << k.what;
  }
}

// Toon shading puts the key light on a ramp: the lit side at the full base colour, the far side at
// the shadow tint, the terminator halfway on the two-tone step; thresholds make it a hard band,
// and an authored colour ignores the key light's colour.
TEST(SceneDraw, ToonShadingBandsTheKeyLight) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  DrawRig rig(gpu);
  rig.set_instance_alpha(1);
  struct Case {
    const char* what;
    std::array<float, 4> key;
    float key_colour;
    bool threshold;
    bool authored;
    Texel expected;
  };
  const Texel tint{0.55f, 0.5f, 0.65f, 1};
  for (const Case& k : {Case{"lit side", {0, 0, 1, 0}, 1, false, false, {1, 1, 1, 1}},
                        Case{"far side", {0, 0, -1, 0}, 1, false, false, tint},
                        Case{"terminator", {1, 0, 0, 0}, 1, false, false, {0.775f, 0.75f, 0.825f, 1}},
                        Case{"above the threshold", {0.8f, 0, 0.6f, 0}, 1, true, false, {1, 1, 1, 1}},
                        Case{"below the threshold", {0.917f, 0, 0.4f, 0}, 1, true, false, tint},
                        Case{"dim key", {0, 0, 1, 0}, 0.5f, false, false, {0.5f, 0.5f, 0.5f, 1}},
                        Case{"dim key, authored colour", {0, 0, 1, 0}, 0.5f, false, true, {1, 1, 1, 1}}}) {
    material::Material m;
    m.toon.emplace();
    if (k.threshold) m.toon->threshold.emplace();
    m.toon->authored_color = k.authored;
    rig.set_material(m);
    rig.set_field(frame_field::key, k.key);
    rig.set_field(frame_field::key_color, {k.key_colour, k.key_colour, k.key_colour, 0});
    vesk_render_testing::expect_texel_near(rig.draw(lit_desc(0x100, LitMode::transmissive), {0, 0, 0, 0}), k.expected,
                                           2e-3f, k.what);
  }
}

// The water surface seen deep (UV1 x times its depth scale past the tint distance, no foam) is
// the deep colour in place of the base colour.
TEST(SceneDraw, AProceduralSurfaceReplacesTheBaseColour) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  DrawRig rig(gpu);
  rig.set_instance_alpha(1);
  rig.set_uv1(1, 0);
  material::Material m;
  material::procedural_preset::Water water;
  water.parameters.deep_color = {0.2f, 0.4f, 0.6f, 1};
  m.procedural = material::ProceduralMaterial{.preset = water};
  rig.set_material(m);
  vesk_render_testing::expect_texel_near(rig.draw(lit_desc(0x401, LitMode::transmissive), {0, 0, 0, 0}),
                                         {0.2f, 0.4f, 0.6f, 1}, 2e-3f, "procedural");
  vesk_render_testing::expect_texel_near(rig.draw(lit_desc(0x1, LitMode::transmissive), {0, 0, 0, 0}), {1, 1, 1, 1},
                                         2e-3f, "without the feature");
}

// One decal in the uniform light list, projected along -z onto the quad's middle: its colour
// over the base where it faces the surface, nothing where its facing threshold is not met or
// the point lies outside its box, and half its colour at half alpha.
TEST(SceneDraw, DecalsBlendTheirColourOverTheBase) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  DrawRig rig(gpu);
  rig.set_instance_alpha(1);
  struct Case {
    const char* what;
    std::uint32_t decals;
    std::array<float, 4> x_row;
    float threshold;
    float alpha;
    Texel expected;
  };
  for (const Case& k : {Case{"no decal", 0, {1, 0, 0, 0}, 0, 1, {1, 1, 1, 1}},
                        Case{"facing", 1, {1, 0, 0, 0}, 0, 1, {1, 0, 0, 1}},
                        Case{"half alpha", 1, {1, 0, 0, 0}, 0, 0.5f, {1, 0.5f, 0.5f, 1}},
                        Case{"facing below the threshold", 1, {1, 0, 0, 0}, 1, 1, {1, 1, 1, 1}},
                        Case{"outside the box", 1, {1, 0, 0, 1}, 0, 1, {1, 1, 1, 1}}}) {
    // Row 0: the world-to-decal rows in the colour, direction and kind vectors (the quad lies at
    // z = 0.5); row 1: texture id 0 (the white instance layer), the facing threshold, the colour.
    std::vector<std::byte> bytes(uniform_lights_size);
    put(bytes, 16, k.x_row);
    put(bytes, 32, std::array<float, 4>{0, 1, 0, 0});
    put(bytes, 48, std::array<float, 4>{0, 0, 1, -0.5f});
    put(bytes, 64, std::array<float, 4>{0, k.threshold, 0, 0});
    put(bytes, 80, std::array<float, 4>{1, 0, 0, k.alpha});
    put(bytes, 4096, std::array<std::uint32_t, 4>{0, k.decals, 0, 0});
    rig.set_uniform_lights(bytes);
    vesk_render_testing::expect_texel_near(rig.draw(lit_desc(0x1, LitMode::transmissive), {0, 0, 0, 0}), k.expected,
                                           2e-3f, k.what);
  }
}

// A metal inside one reflection probe's box reflects the probe map (the split-sum table's scale
// 1 and bias 0 leave f0 = the white base); without the probe it reflects nothing, the
// environment and the key being dark.
TEST(SceneDraw, AMetalInsideAProbeReflectsItsMap) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  DrawRig rig(gpu);
  rig.set_instance_alpha(1);
  rig.set_brdf_lut({1, 0, 0, 1});
  rig.set_probe_map({0.25f, 0.5f, 0.75f, 1});
  rig.set_field(frame_field::key_color, {0, 0, 0, 0});
  rig.set_field(frame_field::probes, {0, 0, 0, 1e-3f});
  rig.set_field(frame_field::probes + 16, {-10, -10, -10, 0});
  rig.set_field(frame_field::probes + 32, {10, 10, 10, 0});
  material::Material m;
  m.metallic = 1;
  m.roughness = 0.5f;
  rig.set_material(m);
  for (float probes : {0.0f, 1.0f}) {
    rig.set_field(frame_field::reflection, {0, 0, probes, 0});
    const Texel expected = probes > 0 ? Texel{0.25f, 0.5f, 0.75f, 1} : Texel{0, 0, 0, 1};
    vesk_render_testing::expect_texel_near(rig.draw(lit_desc(0, LitMode::transmissive), {0, 0, 0, 0}), expected, 2e-3f,
                                           probes > 0 ? "one probe" : "no probe");
  }
}

// Numeric maps live in the sRGB arrays as their stored bytes: an occlusion byte of 128 must
// darken the ambient light to 128 / 255, not to the sRGB decoding of it (0.216).
TEST(SceneDraw, DataMapsReadTheirStoredValues) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  DrawRig rig(gpu);
  rig.set_instance_texel({128, 128, 128, 255});
  rig.set_field(frame_field::key_color, {0, 0, 0, 0});  // only the ambient term, scaled by the occlusion
  rig.set_field(frame_field::ambient_toon, {1, 0, 0, 0});
  const AssetLease occlusion_texture{1, 1};
  material::Material plain;
  rig.set_material(plain);
  const Texel without = rig.draw(lit_desc(0, LitMode::transmissive), {0, 0, 0, 0});
  material::Material occluded;
  occluded.occlusion_texture = material::MaterialTexture(occlusion_texture);
  rig.set_material(occluded, {{occlusion_texture, 0}});
  const Texel with = rig.draw(lit_desc(0, LitMode::transmissive), {0, 0, 0, 0});
  ASSERT_GT(without[0], 1e-3f);
  EXPECT_NEAR(with[0] / without[0], 128.0f / 255.0f, 2e-3f);
}

// A depth pyramid holding a surface just in front of the lit quad, toward the key: the march
// toward the key meets it at its first step, so the key light is gone; without a contact length,
// or with the pyramid empty (far plane), the quad is lit as before.
TEST(SceneDraw, ContactShadowsTakeTheKeyLightBehindANearSurface) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  DrawRig rig(gpu, {.screen_space = true});
  rig.set_instance_alpha(1);
  // Identity projection: depth is z; the key points toward larger depth, where the surface is.
  rig.set_field(frame_field::key, {0, 0, 1, 0});
  struct Case {
    const char* what;
    float contact_length;
    float pyramid_depth;
    bool lit;
  };
  const Texel unshadowed = rig.draw(lit_desc(0, LitMode::transmissive), {0, 0, 0, 0});
  ASSERT_GT(unshadowed[0], 0.1f);
  for (const Case& k : {Case{"no contact length", 0, 0.6f, true}, Case{"surface behind the march", 1, 0.6f, false},
                        Case{"empty pyramid", 1, 1, true}}) {
    // shadow_range: y the shadow far plane, z the contact length, w the thickness.
    rig.set_field(400, {0, 100, k.contact_length, 0.5f});
    rig.set_depth_pyramid(k.pyramid_depth);
    const Texel got = rig.draw(lit_desc(0, LitMode::transmissive), {0, 0, 0, 0});
    if (k.lit) {
      vesk_render_testing::expect_texel_near(got, unshadowed, 1e-4f, k.what);
    } else {
      EXPECT_LT(got[0], unshadowed[0] * 0.05f) << k.what;
    }
  }
}

// A normal map on the second UV set, whose u runs along world +y while the mesh tangent (for
// UV0) runs along +x: a texel pointing along the map's tangent faces a key light from +y only
// when the frame is derived from the UV1 derivatives.
TEST(SceneDraw, NormalMapsOnTheSecondUvSetUseItsOwnFrame) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  DrawRig rig(gpu);
  rig.set_instance_texel({255, 128, 128, 255});  // tangent-space (1, 0, 0)
  rig.set_uv1_corners({{{0, 0}, {0, 1}, {1, 1}, {1, 0}}});
  rig.set_field(frame_field::key, {0, 1, 0, 0});
  const AssetLease normal_texture{1, 1};
  const auto shade = [&](std::uint32_t uv_set) {
    material::Material m;
    m.normal_texture = material::MaterialTexture(normal_texture, uv_set);
    rig.set_material(m, {{normal_texture, 0}});
    return rig.draw(lit_desc(0, LitMode::transmissive), {0, 0, 0, 0});
  };
  const Texel uv0 = shade(0);
  const Texel uv1 = shade(1);
  EXPECT_GT(uv1[0], 0.3f);
  EXPECT_GT(uv1[0], 10.0f * uv0[0]) << "the UV0 frame turns the normal along +x, away from the key";
}

}  // namespace
