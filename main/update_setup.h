#pragma once
// The application's side of updating: the client started at start-up with this application's
// fetcher, the accessor the dictation service asks for it, and the adapter that turns the host's
// lifecycle notices into the client's hooks.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/service/activity.h"
#include "framework/app/app_loop/app_event.h"
#include "framework/app/launch_extension.h"
#include "framework/app/lifecycle_hook.h"
#include "framework/update/update_client_start.h"
#include "framework/update/update_hooks.h"
#include "main/log_line.h"

namespace murmel_main {

// The client, or none when updates are off for this run (one log line says why).
// The configuration is the running executable's; tests pass one of their own, and may replace
// the fetcher, the clock and the thread start.
std::shared_ptr<vesk_update::UpdateShared> setup_updates(const LogLine& log);
std::shared_ptr<vesk_update::UpdateShared> setup_updates(
    const LogLine& log, vesk_update::UpdateClientStart start,
    std::expected<vesk_update::UpdateConfig, vesk_update::UpdateError> config);

// Hands out the client to the dictation service for its update notices; without one it is inert.
class UpdateClientAccessor {
 public:
  UpdateClientAccessor() = default;
  explicit UpdateClientAccessor(std::shared_ptr<vesk_update::UpdateShared> client) : client_(std::move(client)) {}
  std::shared_ptr<vesk_update::UpdateShared> client() const { return client_; }

 private:
  std::shared_ptr<vesk_update::UpdateShared> client_;
};

// The host's lifecycle notices forwarded to the client's hooks. The window count an idle install
// waits on is the loop's drawable count: a window that is hidden, closed or fully covered is not
// one the user is looking at, and counting a covered one would hold an idle install off for as
// long as it stays behind another window.
class UpdateLifecycleAdapter final : public vesk_app::LifecycleHook {
 public:
  explicit UpdateLifecycleAdapter(std::shared_ptr<vesk_update::UpdateHooks> hooks) : hooks_(std::move(hooks)) {}
  void first_frame() override { hooks_->first_frame(); }
  void user_activity() override { hooks_->user_input(); }
  void drawable_windows_changed(std::uint64_t count) override { hooks_->visible_windows(count); }

 private:
  std::shared_ptr<vesk_update::UpdateHooks> hooks_;
};

// The client as the launch description's extension: its launch hook before the host loop runs
// (with the application's update flag and listener slot), its exit hook after a normal return.
class UpdateLaunchExtension final : public vesk_app::LaunchExtension {
 public:
  UpdateLaunchExtension(std::shared_ptr<vesk_update::UpdateHooks> hooks, const LogLine& log);
  void launched(const vesk_app::ExtensionHandles& handles) override;
  void exited(vesk_app::RunExit reason) override;
  // Raised by the client when the worker asks for the install; it happens at the next exit.
  const std::shared_ptr<std::atomic<bool>>& update_flag() const { return flag_; }

 private:
  std::shared_ptr<vesk_update::UpdateHooks> hooks_;
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<vesk_update::ListenerSlot> listener_ = std::make_shared<vesk_update::ListenerSlot>();
};

// The line the flag's first arrival writes; later arrivals write nothing.
inline constexpr std::string_view kUpdateReadyLine = "updates: a new release is ready; it is installed when Murmel quits";

// What the windowed run adds for a client: the extension and the lifecycle adapter over one hook
// object. Both are null without a client.
struct UpdateRunParts {
  std::shared_ptr<UpdateLaunchExtension> extension;
  std::shared_ptr<UpdateLifecycleAdapter> adapter;
};
UpdateRunParts update_run_parts(const std::shared_ptr<vesk_update::UpdateShared>& client, const LogLine& log);

// The service's activity with an update hold in every token: while the service is at work (from
// the start of a recording to the end of its finish, or a microphone test), no install is asked
// for; the last token's release lets the worker ask again.
class UpdateHoldingActivity final : public murmel_app::HostActivity {
 public:
  UpdateHoldingActivity(std::shared_ptr<murmel_app::HostActivity> inner, vesk_update::UpdateHoldFactory holds)
      : inner_(std::move(inner)), holds_(std::move(holds)) {}
  std::unique_ptr<murmel_app::ActivityToken> begin_activity() override;

 private:
  std::shared_ptr<murmel_app::HostActivity> inner_;
  vesk_update::UpdateHoldFactory holds_;
};

}  // namespace murmel_main
