#pragma once
// The native window queries of the host and the main-thread geometry operations, each run under
// the main-queue rule. On X11 coordinates already grow downward and are physical pixels, so the
// flip and scale that a points-based platform needs are identities here.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app/product_root/host_environment_values.h"
#include "framework/app/shell/main_queue.h"
#include "framework/app/shell/shell.h"

namespace vesk_app {

struct WindowGeometry {
  double scale = 1.0;
  // 0.0 when the window has no display or the shell knows no rate.
  double refresh_hz = 0.0;
  std::uint32_t width_px = 0;
  std::uint32_t height_px = 0;
  bool valid = false;
  bool operator==(const WindowGeometry&) const = default;
};

struct DisplayRefresh {
  bool known = false;
  double hz = 0.0;
  bool operator==(const DisplayRefresh&) const = default;
};

struct AccessibilityEnvironment {
  std::string text;
  // Reduced motion first.
  std::array<std::uint8_t, 3> flags{};
  std::uint64_t revision = 0;
  bool operator==(const AccessibilityEnvironment&) const = default;
};

// A platform scale that is zero, negative, infinite or NaN counts as 1.0.
double clean_scale(double scale);
// Rounded half away from zero and clamped to 0 ... 4,294,967,295 (NaN gives 0).
std::uint32_t round_to_u32(double value);
// Rounded half away from zero and clamped to the i32 range (NaN gives 0).
std::int32_t round_to_i32(double value);

using NativeWindow = std::shared_ptr<ShellWindow>;

// Every query of a missing native window gives its neutral value (none, false, 0, invalid).
WindowGeometry query_window_geometry(MainQueue& queue, const NativeWindow& window);
double backing_scale(MainQueue& queue, const NativeWindow& window);
PixelSize content_size_px(MainQueue& queue, const NativeWindow& window);
std::optional<std::uint64_t> display_of(MainQueue& queue, const NativeWindow& window);
DisplayRefresh display_refresh(MainQueue& queue, const NativeWindow& window);
std::uint64_t native_window_id(MainQueue& queue, const NativeWindow& window);
bool window_is_visible(MainQueue& queue, const NativeWindow& window);
bool window_is_key(MainQueue& queue, const NativeWindow& window);

AccessibilityEnvironment read_accessibility_environment(const HostEnvironment& environment);

PixelPoint outer_position_on_main(MainQueue& queue, const NativeWindow& window);
PixelSize inner_size_on_main(MainQueue& queue, const NativeWindow& window);
void set_outer_position_on_main(MainQueue& queue, const NativeWindow& window, PixelPoint position);

// The origin that keeps `anchor` (0 centre, 1 top, 2 bottom, 3 left, 4 right, 5 top left, 6 top
// right, 7 bottom left, 8 bottom right; others act as top left) of `old_rect` in place when the
// window takes `new_size`. Half differences round toward negative infinity.
PixelPoint anchored_origin(std::uint8_t anchor, PixelRect old_rect, PixelSize new_size);

// The backdrop material of a window.
enum class WindowMaterial : std::uint8_t { Window, UnderWindow, Sidebar, Titlebar, Menu, Popover, Hud };
std::string_view window_material_name(WindowMaterial material);

}  // namespace vesk_app
