#pragma once
// A UI frame through the scene post stack: `ui_post_prepare` readies the stack for the frame from
// the host's post settings, and `ui_hdr_frame_graph` draws the frame into the HDR graph texture
// "ui-hdr" (the scene viewports, then the UI paint layer over them) and resolves it into the
// frame target, with the emissive layer ("ui-emissive") as bloom's source. UI frames have no
// depth, motion or layer ids, so TAA, the upscaler, motion blur and depth of field never run.
#include <cstdint>

#include "framework/gpu_render/color_lut.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/post_stack/prepare.h"
#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/post_stack_port.h"
#include "framework/gpu_render/render_graph.h"

namespace vesk_render {

// The UI frame's stand-in camera: perspective 60°, near 0.1, far 500, from (0, 8, 14) at the
// origin, 16:9, its own post settings neutral. The chain reads it only for its matrices.
FrameCamera ui_post_camera();

// The settings the UI frame runs: the host's, with bloom off when the frame has no emissive
// texture (bloom would have nothing to read), and the colour LUT's frame id translated to the
// stack's slot; an id the stack never received names no LUT.
PostSettings ui_post_settings(const PostSettings& settings, bool has_emissive, const ColorLutTables& luts);

// post_stack_prepare with those settings, a 1/60 s step, the stand-in camera, render size equal
// to display size (width × height) and no camera layers; the result stays in the stack.
PostFrame ui_post_prepare(ScenePostStack& stack, const GpuContext& gpu, const PostSettings& settings,
                          bool has_emissive, std::uint32_t width, std::uint32_t height);

// Adds "ui-hdr" (the stack's HDR format, at least 1 × 1, one mip and sample) and what draws into
// it: with viewports the "scene-viewports" pass cleared to the linearised clear colour, then the
// paint layer premultiplied, loading "ui-hdr" after the viewports and clearing it otherwise. With
// neither, "ui-hdr-clear" clears it, since the resolve may only read a texture a pass wrote.
// Then post_stack_resolve into `target`; returns the handle of the colour the chain wrote last.
GraphHandle ui_hdr_frame_graph(ScenePostStack& stack, RenderGraph& graph, const UiPostFrame& inputs,
                               std::uint32_t target, std::uint32_t width, std::uint32_t height);

}  // namespace vesk_render
