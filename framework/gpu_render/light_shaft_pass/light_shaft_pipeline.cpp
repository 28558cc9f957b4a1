/*
 * Prepares what drawing light shafts needs: a unit cone mesh, a bind group layout, a pipeline and
 * four buffers. The LightShaftBuild constructor makes the layout and starts the pipeline; poll
 * waits for it, creates the buffers and moves the finished set out, which can happen only once.
 * The device is used again in that last poll, not just in the constructor.
 */
#include "framework/gpu_render/light_shaft_pass/light_shaft_pipeline.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "framework/base/fatal.h"
#include "framework/gpu_render/frame_renderer/frame_buffers.h"
#include "framework/gpu_render/particle_pass/particle_pipelines.h"
#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {

ShaftCone light_shaft_cone() {
  ShaftCone cone;
  // Rim vertex k goes to slot k + 1, as slot 0 is the apex and keeps its zero initialisation. For
  // k = 6 the angle is a quarter turn, so floats 21 to 23 become about (1, 1, 0).
  for (std::uint32_t k = 0; k < shaft_rim_vertices; ++k) {
    const double a = static_cast<double>(k) * 2.0 * std::numbers::pi / shaft_rim_vertices;
    cone.vertices[3 * (k + 1)] = static_cast<float>(std::sin(a));
    cone.vertices[3 * (k + 1) + 1] = 1.0f;
    cone.vertices[3 * (k + 1) + 2] = static_cast<float>(std::cos(a));
  }
  for (std::uint32_t k = 1; k <= shaft_rim_vertices; ++k) {
    // After vertex 24 the fan returns to 1, because 25 would lie past the last vertex.
    const std::uint32_t next = k == shaft_rim_vertices ? 1 : k + 1;
    cone.indices[3 * (k - 1)] = 0;
    cone.indices[3 * (k - 1) + 1] = static_cast<std::uint16_t>(k);
    cone.indices[3 * (k - 1) + 2] = static_cast<std::uint16_t>(next);
  }
  return cone;
}

LightShaftBuild::LightShaftBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                 const LightShaftInputs& inputs)
    : device_(&device) {
  namespace c = vesk_gpu::c;
  using c::WGPUBlendFactor;
  made_.layout = device.create_bind_group_layout(
      {"light-shafts",
       {{.binding = 0,
         .visibility = c::shader_stage::Vertex | c::shader_stage::Fragment,
         .kind = vesk_gpu::BindingKind::uniform_buffer},
        scene_depth_entry(1, inputs.depth_texel_fetch)}});
  // The position in this array is the group number in the shader: scene 0, shafts 1, lights 2.
  const vesk_gpu::BindGroupLayoutHandle groups[] = {inputs.scene_group0, made_.layout, inputs.scene_lights};
  RenderPipelineRequest request;
  ShaderDefs defines = inputs.lighting_defines;
  // The flag that chose the depth entry of the layout also chooses the define, as shader and
  // layout must agree on the depth texture's type.
  if (!inputs.depth_texel_fetch) defines = std::move(defines).with("DEPTH_FLOAT");
  request.key = {.color_formats = {inputs.hdr_format}, .label = "light-shafts", .defines = std::move(defines)};
  request.wgsl = std::string(light_shaft_wgsl);
  request.layout = create_pipeline_layout_for(device, "light-shafts", groups);
  vesk_gpu::VertexBufferLayout instances{shaft_instance_size, c::WGPUVertexStepMode::Instance, {}};
  // Four vec4 at offsets 0, 16, 32 and 48 take locations 1 to 4; the u32 at 64 takes location 5
  // and ends at 68, the instance stride. Location 0 is the cone's position, from the first vertex
  // buffer.
  for (std::uint32_t k = 0; k < 4; ++k) instances.attributes.push_back({c::WGPUVertexFormat::Float32x4, 16 * k, 1 + k});
  instances.attributes.push_back({c::WGPUVertexFormat::Uint32, 64, 5});
  request.vertex_buffers = {{12, c::WGPUVertexStepMode::Vertex, {{c::WGPUVertexFormat::Float32x3, 0, 0}}},
                            std::move(instances)};
  // The beam adds light; the output alpha is written as it comes (0).
  request.targets = {vesk_gpu::ColorTargetState{
      inputs.hdr_format, vesk_gpu::BlendState{{WGPUBlendFactor::One, WGPUBlendFactor::One},
                                              {WGPUBlendFactor::One, WGPUBlendFactor::Zero}}}};
  std::vector<RenderPipelineRequest> requests;
  requests.push_back(std::move(request));
  build_.emplace(std::move(cache), device, std::move(requests));
}

std::optional<std::expected<LightShafts, RenderError>> LightShaftBuild::poll(const vesk::Waker& waker) {
  namespace c = vesk_gpu::c;
  if (!build_) vesk::fatal("light shaft build polled after it finished");
  auto done = build_->poll(waker);
  if (!done) return std::nullopt;
  // Emptied before the result is examined, so a failed build also counts as finished and another
  // poll is fatal.
  build_.reset();
  if (!*done) return std::unexpected(to_render_error(done->error()));
  made_.pipeline = std::move((**done)[0]);
  const ShaftCone cone = light_shaft_cone();
  // The frame and instance buffers are CopyDst because they are created without data; the cone and
  // its indices are filled at creation.
  auto frame = frame_buffer(*device_, "light-shaft-frame", c::buffer_usage::Uniform | c::buffer_usage::CopyDst,
                            shaft_frame_size);
  auto vertices = frame_buffer_with_data(*device_, "light-shaft-cone", c::buffer_usage::Vertex,
                                         std::as_bytes(std::span(cone.vertices)));
  auto indices = frame_buffer_with_data(*device_, "light-shaft-indices", c::buffer_usage::Index,
                                        std::as_bytes(std::span(cone.indices)));
  auto instances = frame_buffer(*device_, "light-shaft-instances", c::buffer_usage::Vertex | c::buffer_usage::CopyDst,
                                shaft_initial_instances * shaft_instance_size);
  // The first error in this order is returned, and made_ receives buffers only once all four
  // exist.
  for (auto* made : {&frame, &vertices, &indices, &instances}) {
    if (!*made) return std::unexpected(std::move(made->error()));
  }
  made_.frame = *std::move(frame);
  made_.cone = *std::move(vertices);
  made_.indices = *std::move(indices);
  made_.instances = *std::move(instances);
  return std::move(made_);
}

LightShaftBuild build_light_shafts(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                   const LightShaftInputs& inputs) {
  return LightShaftBuild(std::move(cache), device, inputs);
}

}  // namespace vesk_render
