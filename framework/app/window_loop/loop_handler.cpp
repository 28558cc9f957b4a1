#include "framework/app/window_loop/loop_handler.h"

#include <fmt/format.h>

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "framework/app/app_loop/terminate_hook.h"
#include "framework/app/capture/exit_capture.h"
#include "framework/app/host_window/presenter_choice.h"
#include "framework/app/host_window/window_show.h"
#include "framework/app/product_root/root_shutdown.h"
#include "framework/app/window_loop/frame_schedule.h"
#include "framework/app/window_loop/loop_waker.h"
#include "framework/base/diagnostics.h"

namespace vesk_app {
namespace {

void print_error_line(const std::string& message) {
  vesk::diagnostic(fmt::format("vesk: {}", message));
}

void open_mailbox(WindowedLoop& loop) {
  AppLoop& app = loop.app;
  if (app.mailbox_sink || (!app.tray_spec && !app.menu_bar_spec)) return;
  MailboxSink sink = new_mailbox_sink();
  install_default_notifier();
  register_mailbox_sink(sink, loop_waker(app.proxy));
  app.mailbox_sink = std::move(sink);
}

void create_menu_bar_item(WindowedLoop& loop) {
  AppLoop& app = loop.app;
  if (!app.tray_spec || app.menus.tray || app.menus.tray_failed) return;
  std::expected<void, std::string> created = std::unexpected(std::string("no menu library"));
  if (loop.menu_library) created = create_tray(app.menus, *loop.menu_library, *app.tray_spec);
  if (created) return;
  // Not fatal: the application hears of it and may go on without its item.
  print_error_line(created.error());
  app.menus.tray_failed = true;
  post_app_event(app, AppEvent{TrayNotice{TrayFailed{created.error()}}});
}

std::expected<void, std::string> create_menu_bar(WindowedLoop& loop) {
  AppLoop& app = loop.app;
  if (!app.menu_bar_spec || app.menus.main_menu) return {};
  if (!loop.menu_library) return std::unexpected(std::string("no menu library"));
  return create_main_menu(app.menus, *loop.menu_library, *app.menu_bar_spec);
}

std::expected<void, std::string> open_windows(WindowedLoop& loop, ShellEventLoop& event_loop) {
  for (std::size_t index = 0; index < loop.app.windows.size(); ++index) {
    HostWindow& window = loop.app.windows[index];
    std::expected<void, std::string> opened;
    if (!window.native_window && window.visible) {
      opened = show_window(loop.app, index, event_loop, fade_duration(window.spec.fade), loop.clock->now());
    } else if (window.native_window && !has_presenter(window) && loop.app.presenters) {
      opened = create_presenter(event_loop.main_queue(), window, *loop.app.presenters, loop.clock->now(), nullptr);
    }
    if (!opened) return opened;
  }
  return {};
}

void resumed(WindowedLoop& loop, ShellEventLoop& event_loop) {
  AppLoop& app = loop.app;
  loop.started = true;
  loop.ports->install_key_monitor(app, event_loop);
  if (event_loop.main_queue().on_main_thread()) install_terminate_hook();
  open_mailbox(loop);
  create_menu_bar_item(loop);
  if (auto menu = create_menu_bar(loop); !menu) {
    end_loop_with_error(loop, event_loop, std::move(menu.error()));
    return;
  }
  if (auto opened = open_windows(loop, event_loop); !opened) {
    end_loop_with_error(loop, event_loop, std::move(opened.error()));
    return;
  }
  if (!std::exchange(app.suspended, false)) return;
  for (HostWindow& window : app.windows) deliver_lifecycle(loop, window, kLifecycleResumed);
}

void suspended(WindowedLoop& loop) {
  AppLoop& app = loop.app;
  for (const auto& hook : app.hooks) hook->suspended();
  const bool already = std::exchange(app.suspended, true);
  for (HostWindow& window : app.windows) {
    window.presenter = NoPresenter{};
    reset_present_health(window.present_health);
    window.last_present.reset();
    window.frame_driver.accumulator = 0.0;
    if (!already) deliver_lifecycle(loop, window, kLifecycleSuspended);
  }
}

void loop_exiting(WindowedLoop& loop) {
  const bool first = !loop.app.finished;
  finish_run(loop);
  if (first && loop.app.run_error) print_error_line(*loop.app.run_error);
}

void route_window_event(WindowedLoop& loop, const shell_event::Window& event, ShellEventLoop& event_loop) {
  const auto found = loop.app.window_map.find(event.window);
  if (found == loop.app.window_map.end() || found->second >= loop.app.windows.size()) return;
  loop.ports->window_event(loop, found->second, event.event, event_loop);
}

}  // namespace

void on_shell_event(WindowedLoop& loop, const ShellEvent& event, ShellEventLoop& event_loop) {
  handle_host_event(loop, event, event_loop);
}

void handle_host_event(WindowedLoop& loop, const ShellEvent& event, ShellEventLoop& event_loop) {
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, shell_event::NewEvents>) {
          if (!loop.started) resumed(loop, event_loop);
        } else if constexpr (std::is_same_v<Kind, shell_event::Window>) {
          route_window_event(loop, kind, event_loop);
        } else if constexpr (std::is_same_v<Kind, shell_event::Suspended>) {
          suspended(loop);
        } else if constexpr (std::is_same_v<Kind, shell_event::Resumed>) {
          resumed(loop, event_loop);
        } else if constexpr (std::is_same_v<Kind, shell_event::AboutToWait>) {
          about_to_wait(loop, event_loop);
        } else if constexpr (std::is_same_v<Kind, shell_event::LoopExiting>) {
          loop_exiting(loop);
        } else if constexpr (std::is_same_v<Kind, shell_event::MemoryWarning>) {
          for (HostWindow& window : loop.app.windows) deliver_lifecycle(loop, window, kLifecycleMemoryPressure);
        }
        // Device events and wake-ups need nothing: a wake-up only ends the wait.
      },
      event);
}

void deliver_lifecycle(WindowedLoop& loop, HostWindow& window, std::uint8_t kind) {
  (void)loop.ports->dispatch_lifecycle(window, kind);
}

void end_loop_with_error(WindowedLoop& loop, ShellEventLoop& event_loop, std::string message) {
  fail_loop(loop.app, std::move(message));
  event_loop.exit();
}

void finish_run(WindowedLoop& loop) {
  AppLoop& app = loop.app;
  if (std::exchange(app.finished, true)) return;
  // The capture reads the first window's last frame, so it runs before any presenter goes.
  if (app.config.capture_path) {
    if (auto failed = capture_at_exit(app, *app.config.capture_path, *loop.clock); failed && !app.run_error) {
      app.run_error = std::move(*failed);
    }
  }
  if (loop.menu_library) drop_live_menus(app.menus, *loop.menu_library);
  if (app.mailbox_sink) {
    clear_mailbox_sink();
    app.mailbox_sink.reset();
  }
  for (auto window = app.windows.rbegin(); window != app.windows.rend(); ++window) {
    window->presenter = NoPresenter{};
    (void)shutdown_product_root(window->product_root);
  }
}

}  // namespace vesk_app
