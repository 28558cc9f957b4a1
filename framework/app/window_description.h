#pragma once
// A window the application asks for besides its root window.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/app/backdrop_fallback.h"
#include "framework/ui/element/element.h"

namespace vesk_app {

enum class WindowAnchor : std::uint8_t {
  Centered = 0,
  TopCenter = 1,
  BottomCenter = 2,
  LeftCenter = 3,
  RightCenter = 4,
  TopLeft = 5,
  TopRight = 6,
  BottomLeft = 7,
  BottomRight = 8,
};

// Values beyond Primary act as Primary; 255 in a stored placement means no placement.
enum class ScreenChoice : std::uint8_t { UnderPointer = 0, Main = 1, Primary = 2 };

enum class BackdropStyle : std::uint8_t {
  Window = 0,
  UnderWindow = 1,
  Sidebar = 2,
  Titlebar = 3,
  Menu = 4,
  Popover = 5,
  Hud = 6,
};

struct WindowPlacement {
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  WindowAnchor anchor = WindowAnchor::Centered;
  ScreenChoice screen = ScreenChoice::Primary;
  bool operator==(const WindowPlacement&) const = default;
};

struct WindowFade {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  bool operator==(const WindowFade&) const = default;
};

// The producer of a window's root element, called once when the window is built; the element it
// makes is installed in the window's own product root.
using RootViewProducer = std::shared_ptr<const std::function<vesk_ui::Element()>>;

struct WindowSpec {
  std::string title;
  WindowFade fade;
  std::optional<WindowPlacement> placement;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float corner_radius = 0.0F;
  bool resizable = false;
  bool visible_at_start = true;
  std::optional<bool> overlay;         // present: an overlay panel with that click-through
  std::uint8_t auto_size = 255;        // 255 off; 0 width, 1 height, 2 both follow the content
  std::optional<BackdropStyle> backdrop;
  // Painted where a refused backdrop would show; none: the theme's background.
  BackdropFallback backdrop_fallback;
  std::string name;
  RootViewProducer root_view;
};

}  // namespace vesk_app
