#pragma once
// One present of a window through the presenter in its slot: the display metrics from the
// presenter's geometry, the surface frame produced for that presenter, then the GPU or the CPU
// side of the present.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "framework/app/host_window/host_window.h"
#include "framework/app/present/cpu_present.h"
#include "framework/app/present/gpu_present.h"
#include "framework/app/present/present_error.h"
#include "framework/app/surface_frame/surface_frame.h"
#include "framework/base/clock.h"

namespace vesk_app {

struct WindowPresentResult {
  SurfaceFrameReport report;
  std::string_view presenter;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PresentOutcome outcome = PresentOutcome::presented;
  // Clear when the slot held nothing to draw with: no surface frame was produced and nothing was
  // shown, and the other members say nothing.
  bool frame_produced = true;
};

// `frame_window` is the window's side of frame production. A slot without a presenter to draw
// with (none, or a GPU slot whose presenter is gone) succeeds without producing a frame.
std::expected<WindowPresentResult, PresentError> present_window_frame(HostWindow& window,
                                                                      const SurfaceFrameWindow& frame_window,
                                                                      const vesk::Clock& clock);

// The scene views the frame shows, for the GPU presenter: each placed scene layer under its
// name, its rectangle's edges rounded half away from zero into frame units; no captures (nothing
// asks for one yet). None when the frame places no scene layer.
std::optional<WindowSceneInfo> window_scene_info(const SurfaceFrameState& state);

// What the GPU presenter draws of the window: its surface frame's ops, background and size, the
// UI host's fonts and environment block, and `scenes`.
GpuFrameInput window_frame_input(const HostWindow& window, std::optional<WindowSceneInfo> scenes);

// A GPU presenter takes the drawable size of `size` at once (its host frame target made again);
// a CPU presenter resizes its surface at its next present.
void resize_presenter(PresenterSlot& slot, PixelSize size);

}  // namespace vesk_app
