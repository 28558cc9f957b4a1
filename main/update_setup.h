#pragma once
// The application's side of updating: the client started at start-up with this application's
// fetcher, the accessor the dictation service asks for it, and the adapter that turns the host's
// lifecycle notices into the client's hooks.
#include <cstdint>
#include <memory>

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

// The host's lifecycle notices forwarded to the client's hooks.
class UpdateLifecycleAdapter final : public vesk_app::LifecycleHook {
 public:
  explicit UpdateLifecycleAdapter(std::shared_ptr<vesk_update::UpdateHooks> hooks) : hooks_(std::move(hooks)) {}
  void first_frame() override { hooks_->first_frame(); }
  void user_activity() override { hooks_->user_input(); }
  void drawable_windows_changed(std::uint64_t count) override { hooks_->visible_windows(count); }

 private:
  std::shared_ptr<vesk_update::UpdateHooks> hooks_;
};

}  // namespace murmel_main
