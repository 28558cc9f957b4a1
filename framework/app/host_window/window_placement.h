#pragma once
// Where a placement puts a window: the screen it chooses and the origin on that screen's visible
// frame. X11 coordinates grow downward and count physical pixels, so the offsets, given in
// points, are scaled by the window's scale and no flip is needed.
#include <optional>
#include <vector>

#include "framework/app/shell/shell.h"
#include "framework/app/shell/window_queries.h"
#include "framework/app/window_description.h"

namespace vesk_app {

struct PlacementScreens {
  std::vector<ShellScreen> screens;
  // The screen holding the input focus, none when nothing has it.
  std::optional<ShellScreen> main;
  // The system's primary screen (RandR's primary monitor on X11), none when it names none.
  std::optional<ShellScreen> primary;
  std::optional<PixelPoint> pointer;
};

// The chosen screen: under the pointer, the main one, or the primary one; a choice that finds
// nothing falls back to the primary screen, else the first. None only when there are no screens.
std::optional<ShellScreen> choose_screen(ScreenChoice choice, const PlacementScreens& screens);

// The window's origin on `visible_frame` for a window of `window_px` (physical pixels). The
// offsets are clamped to the free space (a NaN free space leaves them), then to at least 0,
// then floored.
PixelPoint placed_origin(const WindowPlacement& placement, PixelRect visible_frame, PixelSize window_px, double scale);

// Moves the window by its placement; nothing without a placement, off the main thread, without
// a native window or without screens.
void place_window(ShellEventLoop& loop, const NativeWindow& window, const std::optional<WindowPlacement>& placement);

}  // namespace vesk_app
