/*
 * Carries Fn transitions from the shell's monitor to the window that has the keyboard. The
 * monitor's handler appends to a shared list; a delivery empties that list, finds the key window,
 * turns the bytes into key records, routes them as one batch and requests one redraw. The list is
 * emptied before the window is looked up, so a transition is delivered at most once, whatever
 * happens later.
 */
#include "framework/app/key_monitor/fn_key_delivery.h"

#include <memory>
#include <utility>

#include "framework/app/shell/window_queries.h"
#include "framework/app/window_text/window_text_routing.h"
#include "framework/base/saturating.h"

namespace vesk_app {

void install_key_monitor(AppLoop& loop, ShellEventLoop& shell) {
  // The old registration goes before the new one is added, so two monitors of this loop never
  // record the same press.
  remove_key_monitor(loop);
  auto transitions = std::make_shared<FnTransitionCell>();
  std::unique_ptr<FnKeyMonitorRegistration> registration =
      shell.add_fn_key_monitor([transitions](bool pressed) { transitions->append(pressed ? kFnDown : kFnUp); });
  // The handler captured its own copy of the pointer, so after this move the loop and the handler
  // still share one list.
  loop.key_monitor = KeyMonitor{std::move(transitions), std::move(registration)};
}

void remove_key_monitor(AppLoop& loop) { loop.key_monitor.reset(); }

std::vector<WindowInput> fn_key_records(HostWindow& window, std::span<const std::uint8_t> transitions) {
  std::vector<WindowInput> records;
  records.reserve(transitions.size());
  for (const std::uint8_t transition : transitions) {
    // Any byte other than kFnDown becomes a release.
    if (transition == kFnDown) {
      records.emplace_back(window_input::KeyDown{std::string(kFnKeyName), kFnPhysicalKey, false});
    } else {
      records.emplace_back(window_input::KeyUp{std::string(kFnKeyName), kFnPhysicalKey});
    }
    window.input.record_count = vesk::add_u64_saturating(window.input.record_count, 1);
  }
  return records;
}

HostWindow* key_window(AppLoop& loop, MainQueue& queue) {
  for (HostWindow& window : loop.windows) {
    if (window.native_window && window_is_key(queue, window.native_window)) return &window;
  }
  return nullptr;
}

std::expected<void, std::string> deliver_fn_transitions(AppLoop& loop, MainQueue& queue,
                                                        const WindowInputRouter& route) {
  if (!loop.key_monitor || !loop.key_monitor->transitions) return {};
  const std::vector<std::uint8_t> transitions = loop.key_monitor->transitions->take();
  // Asked only with transitions to deliver: which window is key is a round trip to the server on
  // X11, and this runs at every pass of the loop.
  if (transitions.empty()) return {};
  HostWindow* window = key_window(loop, queue);
  // Transitions no window could take are lost, not kept for a later key window.
  if (window == nullptr) return {};
  const std::vector<WindowInput> records = fn_key_records(*window, transitions);
  // On an error the batch has already been taken and counted, so it is neither retried nor
  // followed by a redraw.
  if (std::expected<void, std::string> routed = route(*window, records); !routed) return routed;
  const NativeWindow native = window->native_window;
  // The lambda refers to a local, so it has to run before this function returns.
  queue.run("request redraw", [&native] { native->request_redraw(); });
  return {};
}

}  // namespace vesk_app

namespace vesk_app {

std::expected<void, std::string> deliver_fn_transitions(AppLoop& loop, MainQueue& queue) {
  return deliver_fn_transitions(loop, queue, [&queue](HostWindow& window, std::span<const WindowInput> records) {
    return route_window_inputs(queue, window, records);
  });
}

}  // namespace vesk_app
