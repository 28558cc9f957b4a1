#pragma once
// One frame of one window, run when the shell asks the window to redraw: the wait while it has
// no area, auto-size, the UI update, the rate change, present, the host requests, the IME area,
// the accessibility export, the present outcome, the once-only hooks and the exit check, in that
// order. Main thread only.
#include <cstddef>

#include "framework/app/shell/shell.h"
#include "framework/app/surface_frame/surface_frame.h"
#include "framework/app/window_loop/windowed_loop.h"

namespace vesk_app {

// The Runtime View extraction the window's frames run.
const RuntimeViewExtraction& window_runtime_extraction();

// The window's side of frame production; the window must have its view surface.
SurfaceFrameWindow surface_frame_window(HostWindow& window, const vesk::Clock& clock);

// Whether a redraw request runs a frame: the window is visible and has a presenter, the view
// surface its frames are produced for, and a mounted tree. Until the application mounts its tree
// there is nothing to draw, and a present would only fail on the missing tree and end the run.
bool window_runs_frame(const HostWindow& window);

// The frame of the window at `index`; failures end the loop through `end_loop_with_error`, except a
// frame that failed to draw or show, which the next frame tries again (see present_retry.h).
void run_window_frame(WindowedLoop& loop, std::size_t index, ShellEventLoop& event_loop);

}  // namespace vesk_app
