/*
 * Runs the overlay in two steps per frame. The first rebuilds the vertex list, uploads it and
 * leaves a count in the shared DebugLines; the second reads that count and either adds a pass to
 * the render graph or hands the colour through. Preparing therefore has to come before adding the
 * pass, whose body runs later, when the graph executes.
 */
#include "framework/gpu_render/debug_overlay/debug_lines_pass.h"

#include <array>
#include <span>

#include "framework/gpu_render/frame_renderer/after_scene_passes.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/render/camera/frame_camera.h"

namespace vesk_render {

void prepare_debug_lines(DebugLines& lines, const GpuContext& gpu, const FrameEncodeContext& context) {
  // Both resets precede the early return; otherwise a frame without lines would draw the previous
  // frame's count.
  lines.frame_vertices.clear();
  lines.vertex_count = 0;
  if (context.capture || context.list.debug_lines.empty()) return;
  camera::FrameCamera camera = context.camera;
  camera.aspect = context.aspect;
  build_debug_line_vertices(context.list.debug_lines, camera::camera_view_proj(camera), lines.output_srgb,
                            lines.frame_vertices);
  write_frame_rows(gpu, lines.vertices, lines.capacity, "debug-lines", std::as_bytes(std::span(lines.frame_vertices)));
  lines.vertex_count = debug_line_draw_count(lines.frame_vertices.size());
}

GraphHandle add_debug_lines_pass(RenderGraph& graph, const DebugLines& lines, GraphHandle final_color) {
  if (lines.vertex_count == 0) return final_color;
  const std::uint32_t id = graph.add_pass("debug-lines");
  const GraphHandle written = graph.write(id, final_color);
  // Count and target are copied now, while the pipeline and buffer are read through the reference
  // when the body runs.
  graph.set_body(id, [&lines, count = lines.vertex_count, target = final_color.resource](PassContext& ctx) {
    const std::array<vesk_gpu::ColorAttachment, 1> colors{vesk_gpu::ColorAttachment{
        .view = graph_bound_resource(ctx.resources, target).view, .clear = std::nullopt, .store = true}};
    vesk_gpu::RenderPass rp = begin_render_pass_labelled(ctx.encoder, "debug-lines", colors, std::nullopt);
    rp.set_pipeline(lines.pipeline);
    rp.set_vertex_buffer(0, lines.vertices);
    rp.draw(count, 1);
  });
  return written;
}

}  // namespace vesk_render
