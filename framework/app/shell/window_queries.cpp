/*
 * Reads window state through the main queue and turns it into scales, pixel sizes and refresh
 * rates. A window query first answers for a null handle without touching the queue, then reads the
 * window inside queue.run. The helpers for content pixels and refresh are shared by the full
 * geometry record and the single-value queries, so both give the same answer for the same window
 * state. The accessibility, anchoring and naming functions work on their arguments alone and use
 * no queue.
 */
#include "framework/app/shell/window_queries.h"

#include <cmath>
#include <limits>

namespace vesk_app {

// Without the fallback a scale of 0 would make every pixel size 0, and an infinite one would push
// it to the u32 maximum.
double clean_scale(double scale) { return std::isfinite(scale) && scale > 0.0 ? scale : 1.0; }

std::uint32_t round_to_u32(double value) {
  // NaN has to be caught before the cast, because it fails every comparison and converting it to
  // an integer is undefined.
  if (std::isnan(value) || value <= 0.0) return 0;
  const double rounded = std::round(value);
  // The limit is tested on the rounded double, which holds this value exactly, so infinity and
  // 1e12 never reach the cast.
  if (rounded >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(rounded);
}

std::int32_t round_to_i32(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (rounded <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

namespace {

// Called only from inside queue.run, as it reads the window directly. Rounding comes after
// scaling: 100.5 points at 1.0 become 101 pixels, at 2.0 exactly 201.
PixelSize content_pixels_of(const ShellWindow& window) {
  const PointSize points = window.content_size_points();
  const double scale = clean_scale(window.scale_factor());
  return {round_to_u32(points.width * scale), round_to_u32(points.height * scale)};
}

// A window without a display and a display without a rate both end as known = false with 0.0 Hz. A
// rate of 60,000 millihertz becomes 60.0. Like the size helper, it runs inside the caller's
// queue.run.
DisplayRefresh refresh_of(const ShellWindow& window) {
  const auto display = window.display_id();
  if (!display) return {};
  const auto millihertz = window.refresh_rate_millihertz(*display);
  if (!millihertz) return {};
  return {true, static_cast<double>(*millihertz) / 1000.0};
}

}  // namespace

WindowGeometry query_window_geometry(MainQueue& queue, const NativeWindow& window) {
  if (!window) return {};
  // One run covers the whole record, so scale, refresh and size are read together rather than in
  // separate queue calls.
  return queue.run("query_window_geometry", [&] {
    const PixelSize size = content_pixels_of(*window);
    return WindowGeometry{clean_scale(window->scale_factor()), refresh_of(*window).hz, size.width,
                          size.height, true};
  });
}

double backing_scale(MainQueue& queue, const NativeWindow& window) {
  // The neutral scale is 1.0, not 0, the same value clean_scale falls back to, so multiplying or
  // dividing by it does no harm.
  if (!window) return 1.0;
  return queue.run("backing_scale", [&] { return clean_scale(window->scale_factor()); });
}

PixelSize content_size_px(MainQueue& queue, const NativeWindow& window) {
  if (!window) return {};
  return queue.run("content_size_px", [&] { return content_pixels_of(*window); });
}

std::optional<std::uint64_t> display_of(MainQueue& queue, const NativeWindow& window) {
  if (!window) return std::nullopt;
  return queue.run("display_of", [&] { return window->display_id(); });
}

DisplayRefresh display_refresh(MainQueue& queue, const NativeWindow& window) {
  if (!window) return {};
  return queue.run("display_refresh", [&] { return refresh_of(*window); });
}

std::uint64_t native_window_id(MainQueue& queue, const NativeWindow& window) {
  if (!window) return 0;
  return queue.run("native_window_id", [&] { return window->id(); });
}

bool window_is_visible(MainQueue& queue, const NativeWindow& window) {
  if (!window) return false;
  return queue.run("window_is_visible", [&] { return window->is_visible(); });
}

bool window_is_key(MainQueue& queue, const NativeWindow& window) {
  if (!window) return false;
  return queue.run("window_is_key", [&] { return window->is_key(); });
}

AccessibilityEnvironment read_accessibility_environment(const HostEnvironment& environment) {
  const auto found = environment.revisions.find("accessibility");
  // The stored revision is only read, so repeated calls give the same number until the host
  // changes it.
  const std::uint64_t revision = found == environment.revisions.end() ? 1 : found->second + 1;
  const HostAccessibilityValue& value = environment.accessibility;
  return {value.preference,
          {static_cast<std::uint8_t>(value.reduced_motion), static_cast<std::uint8_t>(value.second_flag),
           static_cast<std::uint8_t>(value.third_flag)},
          revision};
}

PixelPoint outer_position_on_main(MainQueue& queue, const NativeWindow& window) {
  if (!window) return {};
  return queue.run("outer_position_on_main", [&] { return window->outer_position(); });
}

PixelSize inner_size_on_main(MainQueue& queue, const NativeWindow& window) {
  if (!window) return {};
  return queue.run("inner_size_on_main", [&] { return window->inner_size(); });
}

void set_outer_position_on_main(MainQueue& queue, const NativeWindow& window, PixelPoint position) {
  if (!window) return;
  // The lambda refers to the position parameter, which lives only as long as this call, so it must
  // have run by the time run returns.
  queue.run("set_outer_position_on_main", [&] { window->set_outer_position(position); });
}

PixelPoint anchored_origin(std::uint8_t anchor, PixelRect old_rect, PixelSize new_size) {
  // The signed cast makes growth negative: from 360 to 400 wide dx is -40, and adding it moves the
  // origin left.
  const auto dx = static_cast<std::int32_t>(old_rect.width - new_size.width);
  const auto dy = static_cast<std::int32_t>(old_rect.height - new_size.height);
  // The shift rounds down where division by 2 would round toward zero: -3 gives -2, so an x of 10
  // becomes 8, not 9.
  const std::int32_t half_x = dx >> 1;
  const std::int32_t half_y = dy >> 1;
  const std::int32_t x = old_rect.x;
  const std::int32_t y = old_rect.y;
  // Adding the full difference holds the right or bottom edge, adding half holds the centre, and
  // adding nothing holds the left or top edge. Anchor 5 needs no case of its own because the
  // default already keeps the origin.
  switch (anchor) {
    case 0: return {x + half_x, y + half_y};
    case 1: return {x + half_x, y};
    case 2: return {x + half_x, y + dy};
    case 3: return {x, y + half_y};
    case 4: return {x + dx, y + half_y};
    case 6: return {x + dx, y};
    case 7: return {x, y + dy};
    case 8: return {x + dx, y + dy};
    default: return {x, y};
  }
}

std::string_view window_material_name(WindowMaterial material) {
  // There is no default label, so compilers can warn when a new material lacks a name; the return
  // after the switch serves values outside the enumerators.
  switch (material) {
    case WindowMaterial::Window: return "Window";
    case WindowMaterial::UnderWindow: return "UnderWindow";
    case WindowMaterial::Sidebar: return "Sidebar";
    case WindowMaterial::Titlebar: return "Titlebar";
    case WindowMaterial::Menu: return "Menu";
    case WindowMaterial::Popover: return "Popover";
    case WindowMaterial::Hud: return "Hud";
  }
  return "Window";
}

}  // namespace vesk_app
