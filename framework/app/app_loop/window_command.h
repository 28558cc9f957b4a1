#pragma once
// What the application asks of the windowed host; posted from any thread, applied by the loop.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/app/menu_description.h"
#include "framework/app/window_description.h"

namespace vesk_app {

// Kinds by tag 0 to 12; kinds 0 to 4 name a window.
struct SetVisible {
  std::string window;
  std::optional<WindowFade> fade;  // none: the window spec's fade
  bool visible = true;
};
struct BringToFront {
  std::string window;
};
struct SetClickThrough {
  std::string window;
  bool click_through = false;
};
struct Move {
  std::string window;
  WindowPlacement placement;  // a screen byte of 255 removes the placement
};
struct Resize {
  std::string window;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct SetDockVisible {
  bool show = true;
};
struct Exit {};
struct RequestQuit {};
struct SetTrayIcon {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct SetTrayTooltip {
  std::optional<std::string> text;
};
// The item handle is the item's shared action value: the one object the launch spec holds.
struct SetMenuItemEnabled {
  MenuAction item;
  bool enabled = true;
};
struct SetMenuItemChecked {
  MenuAction item;
  bool checked = false;
};
struct SetMenuItemText {
  std::string text;
  MenuAction item;
};

using WindowCommand = std::variant<SetVisible, BringToFront, SetClickThrough, Move, Resize, SetDockVisible, Exit,
                                   RequestQuit, SetTrayIcon, SetTrayTooltip, SetMenuItemEnabled,
                                   SetMenuItemChecked, SetMenuItemText>;

}  // namespace vesk_app
