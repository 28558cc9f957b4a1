/*
 * Builds the pipelines, bind group layouts and buffers for two kinds of particle billboard, soft
 * ones and textured sprites. The constructor starts the soft pipeline, and poll drives the work:
 * once that pipeline is ready it starts the four sprite pipelines, and when those are ready it
 * creates the buffers and moves the whole result out. Any failure ends the build for good. One
 * depth_texel_fetch flag runs through both the bind group layouts and the shader defines, which
 * have to agree.
 */
#include "framework/gpu_render/particle_pass/particle_pipelines.h"

#include <utility>

#include "framework/base/fatal.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/frame_renderer/frame_buffers.h"

namespace vesk_render {
namespace particle_pipelines_detail {

namespace c = vesk_gpu::c;
using c::WGPUBlendFactor;

constexpr c::WGPUFlags vertex_fragment = c::shader_stage::Vertex | c::shader_stage::Fragment;

// Each vertex is two floats, 8 bytes, at shader location 0; the instance attributes therefore
// begin at location 1.
vesk_gpu::VertexBufferLayout corner_buffer_layout() {
  return {8, c::WGPUVertexStepMode::Vertex, {{c::WGPUVertexFormat::Float32x2, 0, 0}}};
}

// Lays out count consecutive vec4 attributes that advance once per instance. Attribute k sits at
// byte 16 * k and location 1 + k, so a count of 5 uses offsets 0 to 64 and locations 1 to 5. The
// stride is passed separately and must hold at least 16 * count bytes, here 80.
vesk_gpu::VertexBufferLayout vec4_instance_layout(std::uint64_t stride, std::uint32_t count) {
  vesk_gpu::VertexBufferLayout layout{stride, c::WGPUVertexStepMode::Instance, {}};
  for (std::uint32_t k = 0; k < count; ++k) layout.attributes.push_back({c::WGPUVertexFormat::Float32x4, 16 * k, 1 + k});
  return layout;
}

RenderPipelineRequest billboard_request(std::string_view label, std::string_view wgsl,
                                        vesk_gpu::PipelineLayoutHandle layout, vesk_gpu::TextureFormat format,
                                        vesk_gpu::BlendState blend, bool depth_texel_fetch, std::uint32_t variant,
                                        vesk_gpu::VertexBufferLayout instances) {
  RenderPipelineRequest request;
  // Neither the blend state nor the WGSL text is put in the key, so requests that differ only
  // there need a different label or variant. The soft pipeline and sprite mode 0 share variant 0
  // and are told apart by their labels.
  request.key = {.color_formats = {format},
                 .label = std::string(label),
                 .defines = scene_depth_defines(depth_texel_fetch),
                 .variant = variant};
  request.wgsl = std::string(wgsl);
  request.layout = std::move(layout);
  request.vertex_buffers = {corner_buffer_layout(), std::move(instances)};
  request.targets = {vesk_gpu::ColorTargetState{format, blend}};
  return request;
}

}  // namespace particle_pipelines_detail

// Picks how a sprite's colour meets the target; all modes share one alpha rule. With source colour
// 0.5, source alpha 0.5 and target 0.5, mode 1 adds to 1.0, mode 2 gives 0.25 + 0.25 = 0.5, mode 3
// gives 0.5 + 0.25 = 0.75, and the default also gives 0.75. Unknown modes fall back to the
// default, whose source factor of One expects colour already multiplied by alpha.
vesk_gpu::BlendState sprite_blend(std::uint32_t mode) {
  using vesk_gpu::c::WGPUBlendFactor;
  const vesk_gpu::BlendComponent alpha{WGPUBlendFactor::One, WGPUBlendFactor::OneMinusSrcAlpha};
  switch (mode) {
    case 1: return {{WGPUBlendFactor::One, WGPUBlendFactor::One}, alpha};
    case 2: return {{WGPUBlendFactor::Dst, WGPUBlendFactor::OneMinusSrcAlpha}, alpha};
    case 3: return {{WGPUBlendFactor::One, WGPUBlendFactor::OneMinusSrc}, alpha};
    default: return {{WGPUBlendFactor::One, WGPUBlendFactor::OneMinusSrcAlpha}, alpha};
  }
}

// The binding kind must match how the shader declares the depth texture, so this flag has to be
// the same one given to scene_depth_defines for that pipeline.
vesk_gpu::BindGroupLayoutEntry scene_depth_entry(std::uint32_t binding, bool depth_texel_fetch) {
  return {.binding = binding,
          .visibility = vesk_gpu::c::shader_stage::Fragment,
          .kind = depth_texel_fetch ? vesk_gpu::BindingKind::depth_texture
                                    : vesk_gpu::BindingKind::unfilterable_float_texture};
}

ShaderDefs scene_depth_defines(bool depth_texel_fetch) {
  ShaderDefs defines;
  if (!depth_texel_fetch) defines = std::move(defines).with("DEPTH_FLOAT");
  return defines;
}

// The device is kept as a plain pointer and used again in later polls, so it must outlive the
// build.
ParticlePipelinesBuild::ParticlePipelinesBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                               vesk_gpu::TextureFormat hdr_format, bool depth_texel_fetch)
    : cache_(std::move(cache)), device_(&device), hdr_format_(hdr_format), depth_texel_fetch_(depth_texel_fetch) {
  namespace d = particle_pipelines_detail;
  using vesk_gpu::c::WGPUBlendFactor;
  made_.soft_layout = device.create_bind_group_layout(
      {"particles",
       {{.binding = 0, .visibility = d::vertex_fragment, .kind = vesk_gpu::BindingKind::uniform_buffer},
        scene_depth_entry(1, depth_texel_fetch)}});
  const vesk_gpu::BindGroupLayoutHandle groups[] = {made_.soft_layout};
  // Colour is multiplied by source alpha here, unlike in sprite_blend, so the soft shader's output
  // is taken as not yet multiplied.
  const vesk_gpu::BlendState blend{{WGPUBlendFactor::SrcAlpha, WGPUBlendFactor::OneMinusSrcAlpha},
                                   {WGPUBlendFactor::One, WGPUBlendFactor::OneMinusSrcAlpha}};
  std::vector<RenderPipelineRequest> requests;
  requests.push_back(d::billboard_request("particles", particle_soft_wgsl,
                                          create_pipeline_layout_for(device, "particles", groups), hdr_format, blend,
                                          depth_texel_fetch, 0, d::vec4_instance_layout(particle_instance_size, 5)));
  build_.emplace(cache_, device, std::move(requests));
}

// Runs only after the soft pipeline has succeeded, and replaces the build that poll has just
// cleared. Bindings 0 and 1 follow the soft layout; 2 and 3 add the texture array and its sampler.
void ParticlePipelinesBuild::start_sprites() {
  namespace d = particle_pipelines_detail;
  using vesk_gpu::BindingKind;
  constexpr vesk_gpu::c::WGPUFlags fragment = vesk_gpu::c::shader_stage::Fragment;
  made_.sprite_layout = device_->create_bind_group_layout(
      {"particle-sprites",
       {{.binding = 0, .visibility = d::vertex_fragment, .kind = BindingKind::uniform_buffer},
        scene_depth_entry(1, depth_texel_fetch_),
        {.binding = 2,
         .visibility = fragment,
         .kind = BindingKind::float_texture,
         .view_dimension = vesk_gpu::ViewDimension::d2_array},
        {.binding = 3, .visibility = fragment, .kind = BindingKind::filtering_sampler}}});
  const vesk_gpu::BindGroupLayoutHandle groups[] = {made_.sprite_layout};
  const vesk_gpu::PipelineLayoutHandle layout = create_pipeline_layout_for(*device_, "particle-sprites", groups);
  std::vector<RenderPipelineRequest> requests;
  // The blend mode is the request's variant, so the four pipelines are four cache entries.
  for (std::uint32_t mode = 0; mode < sprite_blend_modes; ++mode) {
    requests.push_back(d::billboard_request("particle-sprites", particle_sprite_wgsl, layout, hdr_format_,
                                            sprite_blend(mode), depth_texel_fetch_, mode,
                                            d::vec4_instance_layout(sprite_instance_size, 4)));
  }
  build_.emplace(cache_, *device_, std::move(requests));
}

std::optional<std::expected<ParticlePipelines, RenderError>> ParticlePipelinesBuild::poll(const vesk::Waker& waker) {
  namespace c = vesk_gpu::c;
  // By then the result has been moved out or an error reported, so another poll has nothing valid
  // to return.
  if (stage_ == Stage::done) vesk::fatal("particle pipelines polled after they finished");
  auto done = build_->poll(waker);
  if (!done) return std::nullopt;
  build_.reset();
  if (!*done) {
    stage_ = Stage::done;
    return std::unexpected(to_render_error(done->error()));
  }
  if (stage_ == Stage::soft) {
    made_.soft = std::move((**done)[0]);
    stage_ = Stage::sprites;
    start_sprites();
    // The new build has not seen the waker yet. Polling it at once registers the waker; returning
    // pending here instead could leave the caller with no wake-up. The recursion goes one level
    // deep, because the stage is now sprites.
    return poll(waker);
  }
  // Results are taken by request position, so the order in which start_sprites pushes its requests
  // fixes which blend mode each entry holds.
  for (std::uint32_t mode = 0; mode < sprite_blend_modes; ++mode) made_.sprites[mode] = std::move((**done)[mode]);
  const c::WGPUFlags uniform = c::buffer_usage::Uniform | c::buffer_usage::CopyDst;
  const c::WGPUFlags vertex = c::buffer_usage::Vertex | c::buffer_usage::CopyDst;
  // Set before the buffers are made, so a failed buffer also leaves the build finished.
  stage_ = Stage::done;
  auto sprite_frame = frame_buffer(*device_, "particle-sprite-frame", uniform, sprite_frame_size);
  auto sprite_instances = frame_buffer(*device_, "particle-sprite-instances", vertex,
                                       particle_initial_instances * sprite_instance_size);
  auto frame = frame_buffer(*device_, "particle-frame", uniform, particle_frame_size);
  // The corners are supplied at creation and lack CopyDst, so queue writes cannot change them
  // later; the other four buffers have CopyDst and can be refilled.
  auto corners = frame_buffer_with_data(*device_, "particle-corners", c::buffer_usage::Vertex,
                                        std::as_bytes(std::span(particle_corners)));
  auto instances = frame_buffer(*device_, "particle-instances", vertex,
                                particle_initial_instances * particle_instance_size);
  // All five buffers are attempted before any is checked, and the first error in this list is the
  // one returned. Nothing is moved into made_ until every one has succeeded.
  for (auto* made : {&sprite_frame, &sprite_instances, &frame, &corners, &instances}) {
    if (!*made) return std::unexpected(std::move(made->error()));
  }
  made_.sprite_frame = *std::move(sprite_frame);
  made_.sprite_instances = *std::move(sprite_instances);
  made_.frame = *std::move(frame);
  made_.corners = *std::move(corners);
  made_.instances = *std::move(instances);
  return std::move(made_);
}

ParticlePipelinesBuild build_particle_pipelines(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                                vesk_gpu::TextureFormat hdr_format, bool depth_texel_fetch) {
  return ParticlePipelinesBuild(std::move(cache), device, hdr_format, depth_texel_fetch);
}

}  // namespace vesk_render
