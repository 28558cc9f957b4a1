/*
 * Builds what the line overlay needs on the GPU: a pass-through shader, a pipeline with one colour
 * target and a small vertex buffer. The constructor starts the pipeline build, and the caller
 * polls until it yields a finished DebugLines or an error. The buffer is created in the poll that
 * finds the pipeline ready, so a failed pipeline allocates no buffer.
 */
#include "framework/gpu_render/debug_overlay/debug_lines_pipeline.h"

#include <utility>
#include <vector>

#include "framework/base/fatal.h"
#include "framework/gpu_render/frame_renderer/frame_buffers.h"
#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {

const std::string_view debug_lines_wgsl = R"wgsl(struct VsIn {
  @location(0) clip: vec4<f32>,
  @location(1) color: vec4<f32>,
};

struct VsOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) color: vec4<f32>,
};

@vertex
fn vs_main(in: VsIn) -> VsOut {
  var out: VsOut;
  out.clip = in.clip;
  out.color = in.color;
  return out;
}

@fragment
fn fs_main(in: VsOut) -> @location(0) vec4<f32> {
  return in.color;
}
)wgsl";

DebugLinesBuild::DebugLinesBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                 vesk_gpu::TextureFormat output_format)
    : device_(&device) {
  namespace c = vesk_gpu::c;
  using c::WGPUBlendFactor;
  // Kept with the result because the per-frame vertex build must know whether to decode colours to
  // linear.
  made_.output_srgb = vesk_gpu::is_srgb(output_format);
  RenderPipelineRequest request;
  request.key = {.color_formats = {output_format}, .label = "debug-lines"};
  request.wgsl = std::string(debug_lines_wgsl);
  // The empty list means no bind groups, which matches a shader that declares no resources.
  request.layout = create_pipeline_layout_for(device, "debug-lines", {});
  // Stride 32 with attributes at offsets 0 and 16 mirrors DebugLineVertex, and locations 0 and 1
  // mirror VsIn; all three have to change together.
  request.vertex_buffers = {{debug_line_vertex_size,
                             c::WGPUVertexStepMode::Vertex,
                             {{c::WGPUVertexFormat::Float32x4, 0, 0}, {c::WGPUVertexFormat::Float32x4, 16, 1}}}};
  // As the vector composite: straight alpha over.
  request.targets = {vesk_gpu::ColorTargetState{
      output_format, vesk_gpu::BlendState{{WGPUBlendFactor::SrcAlpha, WGPUBlendFactor::OneMinusSrcAlpha},
                                          {WGPUBlendFactor::One, WGPUBlendFactor::OneMinusSrcAlpha}}}};
  request.primitive.topology = c::WGPUPrimitiveTopology::LineList;
  std::vector<RenderPipelineRequest> requests;
  requests.push_back(std::move(request));
  build_.emplace(std::move(cache), device, std::move(requests));
}

std::optional<std::expected<DebugLines, RenderError>> DebugLinesBuild::poll(const vesk::Waker& waker) {
  namespace c = vesk_gpu::c;
  if (!build_) vesk::fatal("debug line build polled after it finished");
  auto done = build_->poll(waker);
  if (!done) return std::nullopt;
  // Reset before the error check, so a failed build also counts as finished and a further poll is
  // fatal.
  build_.reset();
  if (!*done) return std::unexpected(to_render_error(done->error()));
  // One request was queued, so its pipeline is at index 0.
  made_.pipeline = std::move((**done)[0]);
  // CopyDst lets later frames write into the buffer. The initial 16 bytes are less than one
  // 32-byte vertex, so the first frame with lines has to grow it.
  auto vertices = frame_buffer(*device_, "debug-lines", c::buffer_usage::Vertex | c::buffer_usage::CopyDst,
                               debug_lines_initial_size);
  if (!vertices) return std::unexpected(std::move(vertices.error()));
  made_.vertices = *std::move(vertices);
  return std::move(made_);
}

DebugLinesBuild build_debug_lines(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                  vesk_gpu::TextureFormat output_format) {
  return DebugLinesBuild(std::move(cache), device, output_format);
}

}  // namespace vesk_render
