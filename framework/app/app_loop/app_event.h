#pragma once
// What the host tells the application: window, tray, menu and quit events.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "framework/app/menu_description.h"

namespace vesk_app {

// The application's answer to a close or quit request, written on the main thread during the
// event's delivery and read by the host afterwards; atomic so that a handler that hands it to
// another thread stays well-defined.
using ReplyCell = std::shared_ptr<std::atomic<std::uint8_t>>;

// Close replies: 0 lets the window close, 1 hides it instead, anything else keeps it open.
inline constexpr std::uint8_t CLOSE_REPLY_CLOSE = 0;
inline constexpr std::uint8_t CLOSE_REPLY_HIDE = 1;

struct WindowCloseRequested {
  std::string window;
  ReplyCell reply;
};
struct WindowClosed {
  std::string window;
};
struct WindowShown {
  std::string window;
};
struct WindowHidden {
  std::string window;
};
struct WindowFocused {
  std::string window;
};
struct WindowUnfocused {
  std::string window;
};

struct TrayClicked {
  std::uint8_t button = 0;
};
struct TrayDoubleClicked {
  std::uint8_t button = 0;
};
struct TrayFailed {
  std::string message;
};
struct TrayNotice {
  std::variant<TrayClicked, TrayDoubleClicked, TrayFailed> kind;
};

struct MenuActionChosen {
  MenuAction action;
};
// The application sets the cell non-zero to keep running.
struct QuitRequested {
  ReplyCell reply;
};

struct AppEvent {
  std::variant<WindowCloseRequested, WindowClosed, WindowShown, WindowHidden, WindowFocused, WindowUnfocused,
               TrayNotice, MenuActionChosen, QuitRequested>
      kind;
};

inline ReplyCell new_reply_cell() { return std::make_shared<std::atomic<std::uint8_t>>(0); }

}  // namespace vesk_app
