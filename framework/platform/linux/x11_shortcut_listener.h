#pragma once
// The system-wide shortcut listener of an X11 session. Its thread watches every key through
// XInput 2 raw events on the root window, and swallows a registered chord with a synchronous key
// grab: when the matcher lets a grabbed key through (the application's own events, a key that
// is only held on), the key is replayed to the window that has the focus.
//
// Fn never reaches X11: a shortcut that needs it is refused as Unsupported. A lost connection to
// the X server is reported as ListenerFailed (stage "run") on the event channel, so that the
// owner starts a new listener; the process goes on.
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "framework/platform/insertion_error.h"
#include "framework/platform/shortcut_listener.h"
#include "framework/platform/stale_modifier_timer.h"

namespace vesk_platform {

// Which desktop session the listener runs in.
struct X11Session {
  std::string display;         // $DISPLAY; empty when there is none
  bool wayland = false;        // a Wayland session, whose keys X11 grabs never see

  static X11Session from_environment();
  // Why system-wide shortcuts cannot work in this session, if they cannot.
  std::optional<SessionKind> problem() const;
};

struct X11ListenerOptions {
  ListenerOptions listener;
  X11Session session = X11Session::from_environment();
};

// Starts the listener thread on the session's X display; errors: Unavailable (NoDisplay or
// Wayland), ListenerFailed (stage "start").
std::expected<std::unique_ptr<ShortcutListener>, ShortcutError> start_x11_listener(X11ListenerOptions options = {});

}  // namespace vesk_platform
