#pragma once
// The per-frame prepare: before a frame is encoded, the compositor's lazily made state is brought
// in line with the frame: the quality tier applied to every scene, the scene images and viewports
// made and updated, and, for frames with a post block, the post path, the colour LUTs and the side
// layers. It encodes nothing; what it makes stays in the compositor. The GPU faults captured
// meanwhile are taken last, whatever the steps' outcome.
//
// A steady frame costs a tier comparison, one map lookup per scene, one per LUT and one scan of
// the ops. The prepare is a poll-and-wake future with one state per await; polling it once it
// finished, or after an exception left it, stops the program.
#include <expected>
#include <memory>
#include <optional>

#include "framework/base/waker.h"
#include "framework/gpu_render/compositor_layers.h"
#include "framework/gpu_render/frame_compositor.h"
#include "framework/gpu_render/host_frame.h"
#include "framework/render/error.h"

namespace vesk_render {

// `frame_compositor_prepare`: the compositor and the frame outlive the future.
class FramePrepare {
 public:
  FramePrepare(SurfacePresenter& presenter, const HostFrame& frame);
  FramePrepare(FramePrepare&&) noexcept;
  FramePrepare& operator=(FramePrepare&&) noexcept;
  ~FramePrepare();
  std::optional<std::expected<void, RenderError>> poll(const vesk::Waker& waker);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

inline FramePrepare frame_compositor_prepare(SurfacePresenter& presenter, const HostFrame& frame) {
  return FramePrepare(presenter, frame);
}

// Drives the prepare to its end on this thread, parked between polls.
std::expected<void, RenderError> frame_compositor_prepare_blocking(SurfacePresenter& presenter,
                                                                   const HostFrame& frame);

// Whether any op opens a post-bypass section.
bool has_post_bypass_push(const std::vector<vesk_ui::PaintOp>& ops);

// Whether the UI tier test counts `tier` as already applied: the same MSAA level and shadow size
// and an equal scale (NaN never equal).
bool tier_already_applied(const std::optional<QualityTier>& applied, const QualityTier& tier);

// The UI render mode the selector byte picks: 2 for 0, else 1.
std::uint8_t ui_render_mode_for(std::uint8_t selector);

// Switches the post-bypass mode: nothing without a layer; a change drops the root surface's
// remembered frame; off clears the layer's two per-frame flags.
void set_post_bypass(CompositorLayers& layers, bool on);

}  // namespace vesk_render
