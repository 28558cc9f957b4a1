#include "framework/app/window_loop/built_in_ports.h"

#include <gtest/gtest.h>

#include "framework/app/shell/fake_shell.h"
#include "framework/ui/async_schedule.h"

namespace vesk_app {
namespace {

// The loop's own ports reach the real key monitor and the window's arena, not stand-ins.
TEST(BuiltInLoopPorts, InstallTheShellsFnMonitorOnceAndReadTheArenasTimers) {
  FakeEventLoop shell;
  shell.main_queue().mark_main_thread();
  AppLoop loop;
  BuiltInLoopPorts ports;

  EXPECT_FALSE(shell.has_fn_monitor());
  ports.install_key_monitor(loop, shell);
  ASSERT_TRUE(loop.key_monitor.has_value());
  EXPECT_TRUE(shell.has_fn_monitor());
  const KeyMonitor* first = &*loop.key_monitor;
  ports.install_key_monitor(loop, shell);  // a second resumption keeps the monitor it has
  EXPECT_EQ(&*loop.key_monitor, first);
  // With no window that has the keyboard, a transition is taken and dropped without an error.
  shell.press_fn(true);
  EXPECT_TRUE(ports.deliver_fn_transitions(loop, shell.main_queue()));

  HostWindow& window = loop.windows.emplace_back(new_host_window(WindowSpec{}));
  EXPECT_FALSE(ports.has_timers(window));
  window.product_root.setup_arena->async_schedule().timers().borrow_mut()->emplace(7, vesk_ui::UiTimer{});
  EXPECT_TRUE(ports.has_timers(window));  // armed or not, a timer keeps the window ticking
}

}  // namespace
}  // namespace vesk_app
