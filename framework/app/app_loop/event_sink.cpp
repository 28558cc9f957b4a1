/*
 * Queues commands under a lock and runs the wake-up callback outside it. Draining takes the whole
 * batch in one step, so a command posted meanwhile waits for the next drain. A separate
 * process-wide slot shares ownership of one sink and is mirrored by an atomic flag.
 */
#include "framework/app/app_loop/event_sink.h"

#include "framework/app/app_loop/process_sink_flag.h"

namespace vesk_app {
namespace {

vesk::PoisonMutex<AppEventSink>& sink_slot() {
  static vesk::PoisonMutex<AppEventSink> slot;
  return slot;
}

}  // namespace

AppEventSink new_app_event_sink() { return std::make_shared<AppEventSinkBlock>(); }

void event_sink_post(const AppEventSink& sink, WindowCommand command) {
  SinkNotify notify;
  {
    auto locked = sink->state.lock();
    locked.guard->queue.push_back(std::move(command));
    // The copy keeps the callback alive if another thread replaces it before the call below.
    notify = locked.guard->notify;
  }
  if (notify) (*notify)();
}

std::vector<WindowCommand> event_sink_drain(const AppEventSink& sink) {
  auto locked = sink->state.lock();
  return std::exchange(locked.guard->queue, {});
}

void event_sink_set_notify(const AppEventSink& sink, SinkNotify notify) {
  {
    auto locked = sink->state.lock();
    // The old callback moves into the parameter, which outlives the inner block.
    std::swap(locked.guard->notify, notify);
  }
}

void register_process_sink(AppEventSink sink) {
  {
    auto locked = sink_slot().lock();
    std::swap(*locked.guard, sink);
    // Changed under the slot's lock, so concurrent register and unregister calls cannot leave flag
    // and slot disagreeing.
    process_sink_registered.store(true, std::memory_order_release);
  }
}

void unregister_process_sink() {
  AppEventSink previous;
  {
    auto locked = sink_slot().lock();
    std::swap(*locked.guard, previous);
    process_sink_registered.store(false, std::memory_order_release);
  }
}

AppEventSink process_sink() {
  auto locked = sink_slot().lock();
  return *locked.guard;
}

}  // namespace vesk_app
