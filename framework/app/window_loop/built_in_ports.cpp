#include "framework/app/window_loop/built_in_ports.h"

#include "framework/app/key_monitor/fn_key_delivery.h"
#include "framework/app/window_input/host_input_dispatch.h"
#include "framework/app/window_loop/window_events.h"

namespace vesk_app {

std::expected<void, std::string> BuiltInLoopPorts::dispatch_lifecycle(HostWindow& window, std::uint8_t kind) {
  const HostEvent event{host_event::Lifecycle{kind}};
  (void)dispatch_host_input(window, event, input_modality_of(event));
  return {};
}

void BuiltInLoopPorts::install_key_monitor(AppLoop& loop, ShellEventLoop& event_loop) {
  if (!loop.key_monitor) vesk_app::install_key_monitor(loop, event_loop);
}

std::expected<void, std::string> BuiltInLoopPorts::deliver_fn_transitions(AppLoop& loop, MainQueue& queue) {
  return vesk_app::deliver_fn_transitions(loop, queue);
}

bool BuiltInLoopPorts::has_timers(const HostWindow& window) {
  const std::shared_ptr<vesk_ui::SetupArena>& arena = window.product_root.setup_arena;
  return arena && !arena->async_schedule().timers().borrow()->empty();
}

void BuiltInLoopPorts::window_event(WindowedLoop& loop, std::size_t index, const WindowEvent& event,
                                    ShellEventLoop& event_loop) {
  handle_window_event(loop, index, event, event_loop);
}

}  // namespace vesk_app
