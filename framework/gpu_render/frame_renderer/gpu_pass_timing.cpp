/*
 * Switches a frame renderer's pass timer on or off, leaving an existing timer alone when nothing
 * would change.
 */
#include "framework/gpu_render/frame_renderer/frame_renderer.h"

namespace vesk_render {

void set_gpu_pass_timing(const GpuContext& context, FrameRenderer& frame, bool on) {
  if (on == frame.pass_timer.has_value()) return;
  std::optional<GpuPassTimer> timer;
  if (on) timer = GpuPassTimer::create(context.device);
  frame.pass_timer = std::move(timer);
}

}  // namespace vesk_render
