/*
 * Draws the stylised sky into a six-layer float texture and hands out cube views of it. The
 * pipeline is kept in the context's object store, while the texture, the style block and the
 * per-face parameters are made anew for each render. All six face passes go into one encoder and
 * are submitted together at the end, so an early return submits no pass at all.
 */
#include "framework/gpu_render/ibl_cubemap/sky_env_cube.h"

#include <array>
#include <cstring>
#include <memory>

#include "framework/gpu_render/atmosphere/sky_prepare.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_utilities.h"
#include "framework/gpu_render/sky/sky_cube.h"

namespace vesk_render {

namespace sky_env_cube_detail {

// The byte of `disc_dir.w` in the style block: the disc's angular radius, 0 being "no disc".
constexpr std::size_t disc_radius_offset = 140;

// The layout is kept beside the pipeline because each face's bind group is created against it.
struct SkyCubePipeline {
  vesk_gpu::RenderPipelineHandle pipeline;
  vesk_gpu::BindGroupLayoutHandle layout;
};

// The lambda runs when the context has no such pair yet; later calls share the same objects
// through the shared_ptr.
std::shared_ptr<SkyCubePipeline> sky_cube_pipeline(const GpuContext& gpu) {
  return gpu.objects.get_or_create<SkyCubePipeline>([&] {
    namespace c = vesk_gpu::c;
    // Binding 0 is the face parameters, which the vertex stage reads too; binding 1 is the style
    // block, whose 416 bytes equal the array render_sky_env_cube fills.
    const vesk_gpu::BindGroupLayoutEntry entries[] = {
        {.binding = 0, .visibility = c::shader_stage::Vertex | c::shader_stage::Fragment,
         .kind = vesk_gpu::BindingKind::uniform_buffer},
        {.binding = 1, .visibility = c::shader_stage::Fragment, .kind = vesk_gpu::BindingKind::uniform_buffer,
         .min_binding_size = 416},
    };
    auto made = std::make_shared<SkyCubePipeline>();
    made->layout = gpu.device.create_bind_group_layout({"sky-cube", {std::begin(entries), std::end(entries)}});
    const vesk_gpu::BindGroupLayoutHandle groups[] = {made->layout};
    vesk_gpu::RenderPipelineDescriptor descriptor;
    descriptor.label = "sky-cube";
    descriptor.module = gpu.device.create_shader_module({"sky-cube", sky_cube_shader_source()});
    descriptor.vertex_entry_point = "vs_sky_cube";
    descriptor.fragment_entry_point = "fs_sky_cube";
    descriptor.target_format = c::WGPUTextureFormat::RGBA16Float;
    descriptor.layout = create_pipeline_layout_for(gpu.device, "sky-cube", groups);
    // The target format appears here, in target_format and in the cube texture; a render pass
    // rejects a pipeline whose format differs from its attachment.
    descriptor.targets = {vesk_gpu::ColorTargetState{vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float}}};
    made->pipeline = gpu.device.create_render_pipeline(descriptor);
    return made;
  });
}

}  // namespace sky_env_cube_detail

SkyEnvCube render_sky_env_cube(const GpuContext& gpu, std::uint32_t face_size, const sky::StylisedSkyFrame& sky) {
  namespace c = vesk_gpu::c;
  const auto pipeline = sky_env_cube_detail::sky_cube_pipeline(gpu);
  SkyEnvCube cube{.texture = gpu.device.create_texture({.label = "sky-env-cube",
                                                        .usage = c::texture_usage::TextureBinding |
                                                                 c::texture_usage::RenderAttachment,
                                                        .width = face_size,
                                                        .height = face_size,
                                                        .format = c::WGPUTextureFormat::RGBA16Float,
                                                        .depth_or_array_layers = 6}),
                  .size = face_size};
  std::array<std::byte, 416> style = stylised_sky_block(sky);
  const float no_disc = 0.0f;
  // The style block is a local copy, so zeroing the radius hides the disc in the cube and leaves
  // the caller's sky frame as it was. Byte 140 is the w of the ninth vec4: 8 * 16 + 12.
  std::memcpy(style.data() + sky_env_cube_detail::disc_radius_offset, &no_disc, sizeof no_disc);
  auto style_buffer = create_buffer_with_data(gpu.device, "sky-cube-style", c::buffer_usage::Uniform, style);
  // A refused buffer is in the device's fault records; the cube stays cleared-to-nothing.
  if (!style_buffer) return cube;
  auto encoder = gpu.device.create_command_encoder("sky-env-cube-fill");
  // Each face gets its own parameter buffer because the passes run after the single submit below;
  // one buffer rewritten per face would show all of them the last value.
  for (std::uint32_t face = 0; face < 6; ++face) {
    // A render attachment must be one mip of one layer, so the view is narrowed to this face.
    const auto view = vesk_gpu::create_view(
        cube.texture, {.label = "sky-env-cube-face", .base_mip_level = 0, .mip_level_count = 1,
                       .base_array_layer = face, .array_layer_count = 1});
    const std::array<std::uint32_t, 4> params{face, face_size, 0, 0};
    auto params_buffer =
        create_buffer_with_data(gpu.device, "sky-cube-params", c::buffer_usage::Uniform, std::as_bytes(std::span(params)));
    // Leaving here drops the encoder unsubmitted, so faces already recorded are not drawn either.
    if (!params_buffer) return cube;
    const vesk_gpu::BindEntry bind[] = {{0, vesk_gpu::BufferRange{*params_buffer}},
                                        {1, vesk_gpu::BufferRange{*style_buffer}}};
    const auto group = create_bind_group_from_entries(gpu.device, "sky-cube", pipeline->layout, bind);
    auto pass = encoder.begin_render_pass("sky-env-cube-face", view, {0, 0, 0, 0});
    pass.set_pipeline(pipeline->pipeline);
    pass.set_bind_group(0, group);
    // Three vertices without a vertex buffer: the shader has to derive its positions from the
    // vertex index.
    pass.draw(3);
  }
  gpu.device.submit_one(encoder.finish("sky-env-cube-fill"));
  return cube;
}

// A cube view needs exactly six layers, which render_sky_env_cube gives the texture.
vesk_gpu::TextureViewHandle sky_env_cube_view(const SkyEnvCube& cube, const char* label) {
  return vesk_gpu::create_view(cube.texture, {.label = label, .dimension = vesk_gpu::ViewDimension::cube});
}

}  // namespace vesk_render
