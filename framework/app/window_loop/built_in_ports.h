#pragma once
// The loop's parts of the host as far as this library has them: lifecycle events go to the
// window's UI through the host input dispatch, the Fn monitor is the shell's and its transitions
// go to the key window, timers are read from the window's setup arena, and window events go to
// the window event handler and its frame.
#include "framework/app/window_loop/loop_ports.h"

namespace vesk_app {

class BuiltInLoopPorts : public LoopPorts {
 public:
  std::expected<void, std::string> dispatch_lifecycle(HostWindow& window, std::uint8_t kind) override;
  void install_key_monitor(AppLoop& loop, ShellEventLoop& event_loop) override;
  std::expected<void, std::string> deliver_fn_transitions(AppLoop& loop, MainQueue& queue) override;
  bool has_timers(const HostWindow& window) override;
  void window_event(WindowedLoop& loop, std::size_t index, const WindowEvent& event,
                    ShellEventLoop& event_loop) override;
};

}  // namespace vesk_app
