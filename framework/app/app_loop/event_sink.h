#pragma once
// The command queue from the application to the windowed host, and the process-wide slot through
// which a system quit request reaches it.
#include <functional>
#include <memory>
#include <vector>

#include "framework/app/app_loop/window_command.h"
#include "framework/base/poison_mutex.h"

namespace vesk_app {

using SinkNotify = std::shared_ptr<const std::function<void()>>;

struct SinkState {
  std::vector<WindowCommand> queue;  // oldest first
  SinkNotify notify;
};

struct AppEventSinkBlock {
  vesk::PoisonMutex<SinkState> state;
};

using AppEventSink = std::shared_ptr<AppEventSinkBlock>;

AppEventSink new_app_event_sink();

// Appends and wakes the host; the callback runs after the lock is released, so it may post or
// drain. A poisoned lock is used anyway: posting never fails because another holder did.
void event_sink_post(const AppEventSink& sink, WindowCommand command);

// The whole queue, oldest first, leaving it empty.
std::vector<WindowCommand> event_sink_drain(const AppEventSink& sink);

// Installs or clears the notify callback; the previous one is released after the lock.
void event_sink_set_notify(const AppEventSink& sink, SinkNotify notify);

// The process-wide sink of the active windowed run; empty outside one.
void register_process_sink(AppEventSink sink);
void unregister_process_sink();
AppEventSink process_sink();

}  // namespace vesk_app
