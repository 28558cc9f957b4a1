#pragma once
// The operations of the windowed loop that belong to other parts of the host: the dispatch of
// host input to a window's UI, the Fn key monitor, the timers of a window's arena and the events
// and frame of one window. The loop reaches them only through this interface, so that its schedule and
// lifecycle are tested on a fake and the host plugs in its own.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "framework/app/host_window/host_window.h"
#include "framework/app/shell/shell.h"

namespace vesk_app {

struct WindowedLoop;

class LoopPorts {
 public:
  virtual ~LoopPorts() = default;
  // One Lifecycle host event (0 back request, 1 suspended, 2 resumed, 3 memory warning) handed to
  // the window's UI (the host's input dispatch); the error is the dispatch's.
  virtual std::expected<void, std::string> dispatch_lifecycle(HostWindow& window, std::uint8_t kind) = 0;
  // Installs the modifier-key monitor when none is installed.
  virtual void install_key_monitor(AppLoop& loop, ShellEventLoop& event_loop) = 0;
  // Hands the Fn transitions the monitor saw since the last call to the focused window.
  virtual std::expected<void, std::string> deliver_fn_transitions(AppLoop& loop, MainQueue& queue) = 0;
  // Whether the window's setup arena holds at least one timer, armed or not.
  virtual bool has_timers(const HostWindow& window) = 0;
  // One event of the window at `index`: its input, its size and its frame.
  virtual void window_event(WindowedLoop& loop, std::size_t index, const WindowEvent& event,
                            ShellEventLoop& event_loop) = 0;
};

}  // namespace vesk_app
