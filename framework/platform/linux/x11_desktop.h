#pragma once
// The workspace and keyboard of an X11 session for the text inserter: the application in front
// (_NET_ACTIVE_WINDOW, or the input focus without a window manager; its WM_CLASS, _NET_WM_PID and
// _NET_WM_NAME), the held modifiers, another client's keyboard grab standing for secure keyboard
// entry, and the paste chord sent as the application's own XTest events. Once the X server is
// gone, every call answers as without a display.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "framework/platform/insertion_ports.h"
#include "framework/platform/linux/permission_probes.h"

typedef struct _XDisplay Display;

namespace vesk_platform {

class X11Desktop final : public WorkspacePort, public KeyboardPort {
 public:
  // `display` empty: the DISPLAY variable. Without a display (or in a Wayland session) every
  // frontmost() reports Unavailable.
  static std::shared_ptr<X11Desktop> open(DesktopSession session = DesktopSession::of_process(), std::string display = {});
  ~X11Desktop() override;
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  std::expected<std::optional<FrontmostApp>, InsertionError> frontmost() override;
  // _NET_WM_NAME of the window in front.
  std::optional<std::string> active_window_title() override;
  bool modifiers_down() override;
  bool secure_keyboard_entry() override;
  std::expected<void, StepFailure> post_paste_chord(bool copy, const FocusTarget& target) override;

 private:
  explicit X11Desktop(SessionKind unavailable) : unavailable_(unavailable) {}
  // The connection, while it works; null without a display or once the server is gone.
  Display* usable() const { return lost_ ? nullptr : display_; }

  std::mutex mutex_;
  Display* display_ = nullptr;  // null: unavailable_
  SessionKind unavailable_;
  std::atomic<bool> lost_{false};
};

}  // namespace vesk_platform
