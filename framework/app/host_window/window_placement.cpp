/*
 * Turns a placement into a position on screen. `place_window` collects the shell's screens and
 * pointer, `choose_screen` picks one of them, and `placed_origin` works out the corner, treating
 * each axis on its own through a side and an edge offset. The pointer is tested against a screen's
 * whole frame, while the position is taken within its visible frame.
 */
#include "framework/app/host_window/window_placement.h"

#include <algorithm>
#include <cmath>

namespace vesk_app {
namespace {

bool frame_contains(PixelRect frame, PixelPoint point) {
  // Widened to 64 bits so that adding the width to a frame near the i32 limit cannot overflow. The
  // far edges are exclusive, so a point on the border of two adjoining screens belongs to just one
  // of them.
  const auto x = static_cast<std::int64_t>(point.x);
  const auto y = static_cast<std::int64_t>(point.y);
  return x >= frame.x && x < static_cast<std::int64_t>(frame.x) + frame.width && y >= frame.y &&
         y < static_cast<std::int64_t>(frame.y) + frame.height;
}

enum class Side { Start, Centre, End };

Side horizontal_side(WindowAnchor anchor) {
  switch (anchor) {
    case WindowAnchor::Centered:
    case WindowAnchor::TopCenter:
    case WindowAnchor::BottomCenter:
      return Side::Centre;
    case WindowAnchor::LeftCenter:
    case WindowAnchor::TopLeft:
    case WindowAnchor::BottomLeft:
      return Side::Start;
    case WindowAnchor::RightCenter:
    case WindowAnchor::TopRight:
    case WindowAnchor::BottomRight:
      return Side::End;
  }
  return Side::Centre;
}

Side vertical_side(WindowAnchor anchor) {
  switch (anchor) {
    case WindowAnchor::TopCenter:
    case WindowAnchor::TopLeft:
    case WindowAnchor::TopRight:
      return Side::Start;
    case WindowAnchor::Centered:
    case WindowAnchor::LeftCenter:
    case WindowAnchor::RightCenter:
      return Side::Centre;
    case WindowAnchor::BottomCenter:
    case WindowAnchor::BottomLeft:
    case WindowAnchor::BottomRight:
      return Side::End;
  }
  return Side::Centre;
}

// The offset from the start edge, clamped to the free space and floored.
double edge_offset(Side side, double free_space, double offset) {
  // With 1000 pixels free and an offset of 20, start, centre and end give 20, 520 and 980: a
  // positive offset from the end edge moves the window inward.
  double from_start = 0.0;
  switch (side) {
    case Side::Start:
      from_start = offset;
      break;
    case Side::Centre:
      from_start = 0.5 * free_space + offset;
      break;
    case Side::End:
      from_start = free_space - offset;
      break;
  }
  // The upper bound is applied first, so a window larger than the frame, whose free space is
  // negative, ends at 0 with its start edge on the frame's.
  if (!std::isnan(free_space)) from_start = std::min(from_start, free_space);
  return std::floor(std::max(from_start, 0.0));
}

}  // namespace

std::optional<ShellScreen> choose_screen(ScreenChoice choice, const PlacementScreens& screens) {
  if (screens.screens.empty()) return std::nullopt;
  // A pointer outside every frame leaves the loop without a result and reaches the fallback below.
  if (choice == ScreenChoice::UnderPointer && screens.pointer) {
    for (const auto& screen : screens.screens) {
      if (frame_contains(screen.frame, *screens.pointer)) return screen;
    }
  } else if (choice == ScreenChoice::Main && screens.main) {
    return screens.main;
  }
  if (screens.primary) return screens.primary;
  return screens.screens.front();
}

PixelPoint placed_origin(const WindowPlacement& placement, PixelRect visible_frame, PixelSize window_px, double scale) {
  const double free_width = static_cast<double>(visible_frame.width) - window_px.width;
  const double free_height = static_cast<double>(visible_frame.height) - window_px.height;
  // A 600-pixel window anchored right on a frame 1920 wide that starts at 100, with an offset of
  // 10 at scale 2: 1320 - 20 = 1300, so x becomes 1400.
  const double x = edge_offset(horizontal_side(placement.anchor), free_width, placement.offset_x * scale);
  const double y = edge_offset(vertical_side(placement.anchor), free_height, placement.offset_y * scale);
  return {round_to_i32(visible_frame.x + x), round_to_i32(visible_frame.y + y)};
}

void place_window(ShellEventLoop& loop, const NativeWindow& window, const std::optional<WindowPlacement>& placement) {
  if (!placement || !window || !loop.main_queue().on_main_thread()) return;
  const PlacementScreens screens{loop.screens(), loop.main_screen(), loop.primary_screen(), loop.pointer_location()};
  const auto screen = choose_screen(placement->screen, screens);
  if (!screen) return;
  const double scale = clean_scale(window->scale_factor());
  window->set_outer_position(placed_origin(*placement, screen->visible_frame, window->inner_size(), scale));
}

}  // namespace vesk_app
