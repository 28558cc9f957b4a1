/*
 * Puts a close request to the application through a reply cell and carries out what the cell holds
 * when the post returns. The run ends instead of the window being torn down when no other native
 * window is left and the policy does not keep it going.
 */
#include "framework/app/host_window/close_request.h"

#include "framework/app/app_loop/app_event.h"
#include "framework/app/host_window/present_health.h"
#include "framework/app/host_window/window_fade.h"
#include "framework/app/host_window/window_show.h"

namespace vesk_app {

namespace {

constexpr std::uint8_t kReplyClose = 0;
constexpr std::uint8_t kReplyHide = 1;
constexpr std::uint8_t kPolicyKeepRunning = 1;
constexpr std::uint8_t kPolicyAutomatic = 2;

// Windows that have no native window at the moment don't count.
bool another_has_native_window(const AppLoop& loop, std::size_t index) {
  for (std::size_t i = 0; i < loop.windows.size(); ++i) {
    if (i != index && loop.windows[i].native_window) return true;
  }
  return false;
}

}  // namespace

// Policy 1 gives true and policies other than 1 and 2 give false; policy 2 looks at the tray and
// the Dock.
bool keeps_running_without_windows(const AppLoop& loop) {
  if (loop.config.close_policy != kPolicyAutomatic) return loop.config.close_policy == kPolicyKeepRunning;
  return (loop.tray_spec && !loop.menus.tray_failed) || !loop.config.show_in_dock;
}

// The native window goes last, after the presenter and the accessibility object that served it.
void close_window(HostWindow& window) {
  window.visible = false;
  window.hidden_event_pending = false;
  window.fade.reset();
  reset_present_health(window.present_health);
  window.presenter = NoPresenter{};
  window.last_present.reset();
  window.accessibility.reset();
  window.native_window.reset();
}

void handle_close_request(AppLoop& loop, std::size_t index, ShellEventLoop& event_loop,
                          std::chrono::steady_clock::time_point now) {
  HostWindow& window = loop.windows.at(index);
  const ReplyCell reply = new_reply_cell();
  post_app_event(loop, AppEvent{WindowCloseRequested{window.name, reply}});
  const bool keep_running = keeps_running_without_windows(loop);
  const std::uint8_t answer = reply->load();
  if (answer == kReplyHide) {
    hide_window(loop, index, event_loop.main_queue(), fade_duration(window.spec.fade), now);
    return;
  }
  if (answer != kReplyClose) return;
  if (!another_has_native_window(loop, index) && !keep_running) {
    post_app_event(loop, AppEvent{WindowClosed{window.name}});
    // Replaces 255 and nothing else, so an exit code set earlier survives.
    if (loop.exit_code == 255) loop.exit_code = kExitCodeLastWindowClosed;
    event_loop.exit();
    return;
  }
  close_window(window);
  // Posted after the teardown, which leaves the name in place.
  post_app_event(loop, AppEvent{WindowClosed{loop.windows.at(index).name}});
}

}  // namespace vesk_app
