#include "framework/app/window_loop/frame_schedule.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "framework/app/frame_drivers/ui_frame_drivers.h"
#include "framework/app/host_window/window_services.h"
#include "framework/app/host_window/window_show.h"
#include "framework/app/window_loop/run_exit.h"
#include "framework/app/window_loop/window_commands.h"
#include "framework/base/saturating.h"
#include "framework/ui/async_work.h"
#include "framework/ui/runtime.h"
#include "framework/ui/setup_context.h"

namespace vesk_app {
namespace {

using Instant = std::chrono::steady_clock::time_point;

bool ready_for_frames(const HostWindow& window) {
  return window.visible && !window.occluded && window.native_window && has_presenter(window);
}

void request_redraw(MainQueue& queue, const NativeWindow& window) {
  if (!window) return;
  queue.run("request redraw", [&window] { window->request_redraw(); });
}

}  // namespace

void refresh_host_environment(WindowedLoop& loop, ShellEventLoop& event_loop) {
  std::vector<HostWindowLink> links;
  links.reserve(loop.app.windows.size());
  for (HostWindow& window : loop.app.windows) {
    links.push_back({&window.product_root, [&event_loop, native = window.native_window] {
                       request_redraw(event_loop.main_queue(), native);
                     }});
  }
  apply_reduced_motion(loop.environment, links);
  apply_system_locale(loop.environment, links);
  for (HostWindow& window : loop.app.windows) sync_root_viewport(window.product_root);
}

namespace {

void report_drawable_count(AppLoop& app) {
  const std::uint64_t count = drawable_window_count(app);
  if (count == app.drawable_count) return;
  app.drawable_count = count;
  for (const auto& hook : app.hooks) hook->drawable_windows_changed(count);
}

// True when the run ends at this step.
bool check_exit(AppLoop& app, ShellEventLoop& event_loop) {
  const std::uint8_t code = exit_code_due(app);
  if (code == kNoExitCode) return false;
  if (app.exit_code == kNoExitCode) app.exit_code = code;
  event_loop.exit();
  return true;
}

void settle_fades(AppLoop& app, MainQueue& queue, Instant now, EarliestDeadline& deadlines) {
  for (HostWindow& window : app.windows) {
    if (!window.fade) continue;
    if (!ready_for_frames(window)) {
      complete_window_fade(queue, window);
      continue;
    }
    // A fade waits for the window's next frame to start it.
    if (!window.fade->started_at) continue;
    const Instant end = vesk::add_saturating(*window.fade->started_at, window.fade->duration);
    if (now >= end) {
      complete_window_fade(queue, window);
    } else {
      deadlines.offer(end);
    }
  }
}

void post_hidden_events(AppLoop& app) {
  for (HostWindow& window : app.windows) {
    if (!window.hidden_event_pending) continue;
    window.hidden_event_pending = false;
    post_app_event(app, AppEvent{WindowHidden{window.name}});
  }
}

double seconds_since(const std::optional<Instant>& last, Instant now) {
  if (!last || now < *last) return 0.0;
  return std::chrono::duration<double>(now - *last).count();
}

// The window's host services for `dt` seconds; true while host work is pending. The services
// hold the hosted application's borrow only for the call.
bool tick_services(HostWindow& window, double dt) {
  HostWindowServices services(window);
  return vesk_host_services::host_services_tick(services, dt);
}

// An idle window's next tick: with another window's idle tick due within the interval, that one,
// so that the idle windows of a program at rest share one wake-up of the loop.
Instant next_idle_tick(const AppLoop& app, const HostWindow& window, Instant now) {
  const Instant own = vesk::add_saturating(now, kIdleTickInterval);
  Instant joined = own;
  for (const HostWindow& other : app.windows) {
    if (&other == &window || other.next_tick <= now || other.next_tick >= joined) continue;
    if (other.next_tick - now > kBusyTickInterval) joined = other.next_tick;
  }
  return joined;
}

// UI work whose waker fired, on any thread, woke the loop through the wake hook.
bool has_woken_ui_work(HostWindow& window) {
  return window.product_root.setup_arena && vesk_ui::has_woken_work(window.product_root.setup_arena->async_work());
}

// While woken UI work waits, an idle window ticks at the busy pace instead of its idle one: one
// busy interval after its last tick at the latest. Not at once: work that wakes itself from its
// own poll would spin the loop.
Instant due_tick(HostWindow& window) {
  if (!window.last_tick || !has_woken_ui_work(window)) return window.next_tick;
  return std::min(window.next_tick, vesk::add_saturating(*window.last_tick, kBusyTickInterval));
}

void tick_window(WindowedLoop& loop, HostWindow& window, MainQueue& queue, Instant now) {
  const double dt = seconds_since(window.last_tick, now);
  window.last_tick = now;
  if (window.name == "main") {
    for (std::string& text : take_posted_strings(*loop.posted_strings)) {
      vesk_host_services::push_host_completion(*window.services.inbox,
                                               vesk_host_services::completion::IncomingLink{std::move(text)});
    }
  }
  (void)tick_services(window, dt);
  pump_async_work(window.product_root, dt, PumpOptions{loop.clock});
  const bool host_work = tick_services(window, 0.0);
  // Woken work that the pump's budget left, or that the mount just started, is polled at the next
  // busy tick rather than the idle one.
  const bool pending = host_work || loop.ports->has_timers(window) || has_woken_ui_work(window);
  // Host work still under way may answer into the window; a UI timer wakes it only once it fires
  // and writes the UI's state.
  if (host_work) wake_frames(window.rest, now);
  const bool busy = pending || (!window.rest.resting && window_is_drawable(queue, window));
  window.next_tick = busy ? vesk::add_saturating(now, kBusyTickInterval) : next_idle_tick(loop.app, window, now);
}

bool hosted_app_wants_frame(ProductRoot& root) {
  bool wants = false;
  for_each_hosted_app(root, [&wants](HostedApp& app) { wants = wants || app.wants_frame(); });
  return wants;
}

// True when an unpaced redraw was requested.
bool check_stall_and_redraw(HostWindow& window, MainQueue& queue, Instant now, EarliestDeadline& deadlines) {
  if (!window.visible || !has_presenter(window)) return false;
  if (std::optional<PresentStalled> stalled = check_present_stall(window.present_health, now)) {
    report_present_health(PresentHealthReport{std::move(*stalled)});
  }
  const PresentHealth& health = window.present_health;
  if (health.trouble_start && health.reported_kind == no_failure_kind) {
    deadlines.offer(vesk::add_saturating(*health.trouble_start, std::chrono::nanoseconds(kStallReportAfter)));
  }
  // A window at rest asks for no frame until something may have changed what it shows.
  if (window.rest.resting && hosted_app_wants_frame(window.product_root)) wake_frames(window.rest, now);
  if (!wake_on_writes(window.rest, vesk_ui::ReactiveRuntime::version_counter(), now)) return false;
  if (!window_is_drawable(queue, window)) return false;
  if (!window.redraw_interval) {
    request_redraw(queue, window.native_window);
    return true;
  }
  const std::chrono::nanoseconds interval = *window.redraw_interval;
  if (now >= window.next_paced_redraw) {
    request_redraw(queue, window.native_window);
    window.next_paced_redraw = vesk::add_saturating(window.next_paced_redraw, interval);
    // A window that fell far behind gets one redraw, not a burst that catches up.
    if (window.next_paced_redraw <= now) window.next_paced_redraw = vesk::add_saturating(now, interval);
  }
  deadlines.offer(window.next_paced_redraw);
  return false;
}

}  // namespace

ShellInstant to_shell_instant(Instant instant) {
  const auto since = instant.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  if (seconds.count() < 0) return ShellInstant{0, 0};
  return ShellInstant{static_cast<std::uint64_t>(seconds.count()), static_cast<std::uint32_t>(nanoseconds.count())};
}

bool window_is_drawable(MainQueue& queue, const HostWindow& window) {
  if (!ready_for_frames(window)) return false;
  const PixelSize size = content_size_px(queue, window.native_window);
  return size.width != 0 && size.height != 0;
}

std::uint64_t drawable_window_count(const AppLoop& loop) {
  std::uint64_t count = 0;
  for (const HostWindow& window : loop.windows) count += ready_for_frames(window) ? 1 : 0;
  return count;
}

void about_to_wait(WindowedLoop& loop, ShellEventLoop& event_loop) {
  AppLoop& app = loop.app;
  MainQueue& queue = event_loop.main_queue();
  if (auto fn = loop.ports->deliver_fn_transitions(app, queue); !fn) {
    fail_loop(app, std::move(fn.error()));
    event_loop.exit();
    return;
  }
  handle_mailbox_messages(loop);
  if (!apply_window_commands(loop, event_loop)) return;
  refresh_host_environment(loop, event_loop);
  report_drawable_count(app);
  if (check_exit(app, event_loop)) return;

  const Instant now = loop.clock->now();
  EarliestDeadline deadlines;
  settle_fades(app, queue, now, deadlines);
  post_hidden_events(app);
  bool poll = false;
  for (HostWindow& window : app.windows) {
    if (now >= due_tick(window)) tick_window(loop, window, queue, now);
    deadlines.offer(due_tick(window));
    poll = check_stall_and_redraw(window, queue, now, deadlines) || poll;
  }

  if (poll) {
    event_loop.set_control_flow(ControlFlow::poll());
  } else if (deadlines.earliest()) {
    event_loop.set_control_flow(ControlFlow::wait_until(to_shell_instant(*deadlines.earliest())));
  } else {
    event_loop.set_control_flow(ControlFlow::wait());
  }
}

}  // namespace vesk_app
