#pragma once
// Every event the shell reports for one native window: its input made into records and routed,
// size, scale, focus, occlusion and close requests applied, the input method's events into the
// window's text field, and the frame on a redraw request. Main thread only.
#include <cstddef>

#include "framework/app/shell/shell.h"
#include "framework/app/window_loop/windowed_loop.h"

namespace vesk_app {

// `index` is the window's place in the loop; an index past the windows, or a window without a
// native window, ignores the event. Failures end the loop through `end_loop_with_error`.
void handle_window_event(WindowedLoop& loop, std::size_t index, const WindowEvent& event,
                         ShellEventLoop& event_loop);

}  // namespace vesk_app
