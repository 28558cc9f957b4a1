#pragma once
// The live UI renderer: after the per-frame prepare (frame_prepare.h), one frame's GPU work is
// recorded into a single "vesk-host-frame" encoder (the scenes shown in the UI, the root UI
// surface through its damage diff), the frame target is acquired, the frame's render graph is
// built around "frame-target", and the encoder is submitted once and the target presented.
//
// A failure drops the encoder unsubmitted; state the earlier steps changed (pruned renderers,
// redrawn surfaces) stays changed, so the next frame starts from it.
#include <cstdint>
#include <expected>
#include <optional>

#include "framework/base/clock.h"
#include "framework/gpu_render/compositor_layers.h"
#include "framework/gpu_render/frame_compositor.h"
#include "framework/gpu_render/host_frame.h"
#include "framework/gpu_render/ui_damage_diff.h"
#include "framework/render/error.h"

namespace vesk_render {

// What the host does with a frame: the values are the ones the host's window code switches on.
enum class PresentStatus : std::uint8_t {
  occluded = 0,
  timeout = 1,
  outdated_again = 2,
  lost_again = 3,
  presented = 5,
  presented_after_reconfigure = 6,
};

// The renderer's parts the damage diff reads, over the compositor's 2D layers; `post_bypass_active`
// from the post-bypass side layer. `glyph_sources` and `text` outlive the result.
UiSurfaceRenderer compositor_surface_renderer(CompositorLayers& layers, const GlyphSources& glyph_sources,
                                              UiTextContext* text, UiFrameStats& frame_stats);

// Prunes the viewport renderers the frame no longer names (names compared as bytes).
void prune_viewport_renderers(ViewportRenderers& renderers, const HostFrame& frame);

// `present_with` (also called `ui_live_render`): the frame recorded, submitted and presented.
// The prepare for `frame` ran before. `clock` times the quality ladder's CPU sample.
std::expected<PresentStatus, RenderError> present_with(SurfacePresenter& presenter, const HostFrame& frame,
                                                       const vesk::Clock& clock);
inline std::expected<PresentStatus, RenderError> ui_live_render(SurfacePresenter& presenter, const HostFrame& frame,
                                                                const vesk::Clock& clock) {
  return present_with(presenter, frame, clock);
}

}  // namespace vesk_render
