#pragma once
// What the application does with the host's events on the main thread: window closes, a tray
// that cannot be shown, the tray's menu commands and the system's quit request.
#include <memory>

#include "app/service/ui_handle.h"
#include "framework/app/app_loop/app_event.h"
#include "framework/app/app_loop/event_sink.h"
#include "main/log_line.h"
#include "main/service_thread.h"

namespace murmel_main {

struct HostEventState {
  murmel_app::UiHandle handle;  // the views' handle
  murmel_app::UiHandle system;  // its sender carries the system's quit request
  std::shared_ptr<ServiceFinished> finished;
  vesk_app::AppEventSink sink;
  // Only ever goes from true to false: once the tray failed, closing "main" is the way to quit.
  bool menu_bar_item = true;
  // A logout asks twice (its SIGTERM, then the display's end): the quit under way answers both.
  bool quitting = false;
};

void host_event_handler(HostEventState& state, const vesk_app::AppEvent& event, const LogLine& log);
void host_event_handler(HostEventState& state, const vesk_app::AppEvent& event);

}  // namespace murmel_main
