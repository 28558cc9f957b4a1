#pragma once
// The overlay panel and the backdrop on X11. The panel is an EWMH notification window that the
// window manager keeps above others, on every desktop and out of the task bar and pager; it never
// takes the keyboard (input hint false, no WM_TAKE_FOCUS). Click-through is an empty XShape input
// region. X11 has no blur material, so every backdrop fails and the window stays opaque; rounded
// corners are then cut with an XShape bounding mask.
#include <memory>

#include "framework/app/host_window/window_styling.h"

namespace vesk_app {

std::shared_ptr<NativeWindowStyling> x11_window_styling();

}  // namespace vesk_app
