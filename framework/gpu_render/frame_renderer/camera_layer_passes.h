#pragma once
// The camera layers of a scene frame: each layer with draws gets its own passes. A layer inside
// the post chain draws into "scene-color" (straight, or through its own multisampled pair and a
// composite) before the post stack; a layer outside it draws into its own "layer-color", which is
// composited over the post stack's output afterwards, layer by layer in list order. A layer that
// clears depth draws against its own depth; any other shares the scene's.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/frame_renderer/frame_renderer.h"
#include "framework/gpu_render/render_graph.h"
#include "framework/gpu_render/scene_draws/batching.h"
#include "framework/render/camera/camera_layer.h"

namespace vesk_render {

// A layer's viewport in render pixels.
struct LayerPixelRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const LayerPixelRect&, const LayerPixelRect&) = default;
};

// x = clamp(floor(x0 W), 0, W), right = clamp(ceil(x1 W), 0, W), width = right - x (never below
// 0), y and height likewise over H; no viewport: the whole render.
LayerPixelRect layer_pixel_rect(const std::optional<camera::LayerViewport>& viewport, std::uint32_t width,
                                std::uint32_t height);

// True when any of the layer's lists holds a draw: a layer without draws costs nothing.
bool layer_has_draws(const ViewDrawRanges& lists);

// A layer drawn outside the post chain, composited over the post output once the chain ran.
struct DeferredLayerComposite {
  GraphHandle color;  // "layer-color", as the layer's pass left it
  bool viewport = false;
  LayerPixelRect rect;
};

// What the layer section reads and moves forward of the frame's graph.
struct CameraLayerGraph {
  std::span<const camera::CameraLayer> layers;
  bool capture = false;
  std::uint32_t width = 1;  // the render size
  std::uint32_t height = 1;
  GraphHandle scene_color;
  GraphHandle scene_depth;
  std::optional<GraphHandle> msaa_depth;  // the scene's "msaa-depth" in multisampled frames
  // The prepass's motion vectors and the cleared layer ids, where the frame has them: a layer
  // drawn into the scene colour writes its own pixels' into both, so the temporal resolve
  // reprojects them with the layer's camera and keeps the main view's history off them.
  std::optional<GraphHandle> motion;
  std::optional<GraphHandle> layer_id;
  // The device takes transient attachments: the multisampled layer pair then needs no memory
  // of its own, since nothing reads it after its pass.
  bool transient_attachments = false;
};

// A multisampled attachment only its own pass draws into ("msaa-color" and "msaa-depth",
// "layer-msaa-color" and "layer-msaa-depth"): a render attachment, transient with `transient`
// (the device offers it and nothing reads the texture after the pass).
vesk_gpu::c::WGPUFlags msaa_attachment_usage(bool transient);

// Whether a layer draws against the scene's multisampled depth (one keeping the frame's depth, in
// a frame of two or more samples): the last scene colour pass must then store "msaa-depth".
bool layers_read_scene_msaa_depth(std::span<const camera::CameraLayer> layers, std::uint32_t samples);

// Adds each drawn layer's resources and passes in list order (single-sample: "layer-prepass"
// then "layer"; multisampled: "layer", then "layer-composite" for a layer in post), moving
// `io`'s handles to the versions the passes wrote. Returns the deferred composites in layer order.
// The frame renderer and its scene pass must outlive the graph's execution.
std::vector<DeferredLayerComposite> add_camera_layer_passes(RenderGraph& graph, FrameRenderer& frame,
                                                            CameraLayerGraph& io);

// One "layer-composite-output" per deferred composite, in order, each drawing the premultiplied
// layer over `final_color` within its rectangle (the whole render without a viewport), cut to the
// target's size. Returns the final colour's last version.
GraphHandle add_layer_composite_outputs(RenderGraph& graph, const FrameRenderer& frame,
                                        std::span<const DeferredLayerComposite> composites, GraphHandle final_color,
                                        std::uint32_t render_width, std::uint32_t render_height,
                                        std::uint32_t target_width, std::uint32_t target_height);

}  // namespace vesk_render
