#pragma once
// The body of the thread "murmel-shortcuts": it keeps the system-wide shortcut listener running
// for the whole run, registers the settings' chords with it whenever they change, and passes what
// the listener reports to the dictation service. It ends when either channel closes.
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string_view>

#include "app/service/service_event.h"
#include "core/settings/settings.h"
#include "framework/base/channel.h"
#include "framework/platform/global_shortcuts.h"

namespace murmel_main {

// The one problem shown while no listener runs.
inline constexpr std::string_view kShortcutsWaitForPermissions =
    "shortcuts start on their own once Input Monitoring and Accessibility are allowed";

using ListenerStart =
    std::function<std::expected<std::unique_ptr<vesk_platform::GlobalShortcuts>, vesk_platform::ShortcutError>()>;

// The X11 listener of this session.
ListenerStart x11_listener_start();

struct ShortcutThreadStart {
  vesk::Receiver<murmel::Shortcuts> shortcuts;
  murmel_app::ServiceSender service;
  ListenerStart start_listener = x11_listener_start();
  // Between two failed starts; the default sleeps 1 s.
  std::function<void()> pause_after_failure;
  // How long one wait for the listener's reports lasts. A new shortcuts value or a closed channel
  // ends the wait early.
  std::chrono::nanoseconds event_wait = std::chrono::seconds(2);
  std::function<void(std::string_view)> log;  // empty: the application's log
};

void shortcut_listener_thread(ShortcutThreadStart start);

}  // namespace murmel_main
