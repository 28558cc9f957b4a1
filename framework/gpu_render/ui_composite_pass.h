#pragma once
// The render-graph pass that draws a paint layer (a texture its owner keeps, not a graph
// resource) with the UI paint composite: over the frame target, or copied onto it cleared, or,
// for the presenter's overlay image, into a rectangle of it.
#include <cstdint>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/render_graph.h"
#include "framework/gpu_render/ui_composite.h"

namespace vesk_render {

// Where the layer goes: mode 0 is the whole target (the pass "ui-composite"); any other mode is
// the rectangle (x0, y0)-(x1, y1) in target pixels (the pass "overlay").
struct UiCompositePlacement {
  std::uint32_t mode = 0;
  std::uint32_t x0 = 0;
  std::uint32_t y0 = 0;
  std::uint32_t x1 = 0;
  std::uint32_t y1 = 0;
  bool operator==(const UiCompositePlacement&) const = default;
};

// The overlay image's place in a width × height frame: (8, 8) to (min(W, 8 + 240k),
// min(H, 8 + 162k)) with k = 1 below 540 rows, else min(H / 540, 4) in integer division.
UiCompositePlacement overlay_placement(std::uint32_t width, std::uint32_t height);

// Adds the pass and declares its write of `target` (and nothing read: the layer is not a graph
// resource, and drawing over relies on the order of writes to the target). Its body binds the
// layer and the composite sampler, opens the render pass "ui-composite" on the target (cleared
// to (0, 0, 0, 0) when `clear`, else loaded), takes pipeline premultiplied × 2 + clear, limits
// drawing to the placement's rectangle and draws the full-screen triangle. A rectangle that is
// empty (an overlay on a frame of 8 pixels or fewer) draws nothing. Returns the target's new
// handle.
GraphHandle add_ui_composite_pass(const UiComposite& composite, RenderGraph& graph,
                                  vesk_gpu::TextureViewHandle layer, bool premultiplied, GraphHandle target,
                                  bool clear, const UiCompositePlacement& placement = {});

}  // namespace vesk_render
