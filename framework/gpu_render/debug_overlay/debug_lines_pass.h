#pragma once
// The debug overlay's frame: the draw list's lines turned into clip-space vertices and written
// to the overlay's vertex buffer (`prepare_debug_lines`), then the pass "debug-lines" that draws
// them over the frame's final colour, after the post stack and the deferred layer composites.
// The pass exists only in frames with lines: an empty vertex range cannot be bound.
#include <expected>

#include "framework/gpu_render/debug_overlay/debug_lines_pipeline.h"
#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/render_graph.h"

namespace vesk_render {

// From scratch every frame: none for a capture (it copies the scene colour, overlays excluded),
// otherwise two vertices per line under the frame camera (with `context.aspect`), colours decoded
// to linear when the overlay's target stores sRGB. Writes the vertices when there are any (the
// buffer grows as needed) and sets the overlay's vertex count.
void prepare_debug_lines(DebugLines& lines, const GpuContext& gpu, const FrameEncodeContext& context);

// Adds "debug-lines" when the overlay holds vertices: it writes `final_color` and records the
// render pass "debug-lines" that loads the target, binds the whole vertex buffer to slot 0 and
// draws the vertex count once. Returns the colour's new version, or `final_color` unchanged.
// `lines` must outlive the graph's execution.
GraphHandle add_debug_lines_pass(RenderGraph& graph, const DebugLines& lines, GraphHandle final_color);

}  // namespace vesk_render
