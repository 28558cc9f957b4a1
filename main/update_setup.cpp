/*
 * Starts the update client, filling in the log and fetcher where the caller left them empty, and
 * ties it to the application's run. One hooks object serves both the launch extension and the
 * lifecycle adapter, so launch, exit and window notices reach the same client. Separately,
 * activity tokens are wrapped so that each carries an update hold for its lifetime.
 */
#include "main/update_setup.h"

#include <functional>

#include "main/update_fetcher.h"

namespace murmel_main {

std::shared_ptr<vesk_update::UpdateShared> setup_updates(
    const LogLine& log, vesk_update::UpdateClientStart start,
    std::expected<vesk_update::UpdateConfig, vesk_update::UpdateError> config) {
  if (!start.log) start.log = log;
  if (!start.fetcher) start.fetcher = make_update_fetcher();
  return vesk_update::start_update_client(std::move(config), std::move(start));
}

std::shared_ptr<vesk_update::UpdateShared> setup_updates(const LogLine& log) {
  return setup_updates(log, {}, vesk_update::UpdateConfig::from_running_app());
}

}  // namespace murmel_main

namespace murmel_main {

UpdateLaunchExtension::UpdateLaunchExtension(std::shared_ptr<vesk_update::UpdateHooks> hooks, const LogLine& log)
    : hooks_(std::move(hooks)) {
  // Runs on the worker thread, maybe more than once: the install waits for the exit, so the
  // arrival is only worth one line.
  auto logged = std::make_shared<std::atomic<bool>>(false);
  // The log is captured by copy, since the listener can outlive the constructor's reference. The
  // flag sits behind a shared pointer because std::function needs a copyable callable and an
  // atomic is not.
  listener_->listener = std::make_shared<std::function<void()>>([logged, log] {
    // The exchange returns the old value, so even with simultaneous calls just one sees false and
    // logs.
    if (!logged->exchange(true) && log) log(kUpdateReadyLine);
  });
}

void UpdateLaunchExtension::launched(const vesk_app::ExtensionHandles&) { hooks_->on_launch(flag_, listener_); }

void UpdateLaunchExtension::exited(vesk_app::RunExit) { hooks_->on_exit(); }

UpdateRunParts update_run_parts(const std::shared_ptr<vesk_update::UpdateShared>& client, const LogLine& log) {
  if (!client) return {};
  auto hooks = std::make_shared<vesk_update::UpdateHooks>(client);
  return {std::make_shared<UpdateLaunchExtension>(hooks, log), std::make_shared<UpdateLifecycleAdapter>(hooks)};
}

namespace {

// Members are destroyed in reverse order, so the hold is released before the inner token ends.
class HoldingToken final : public murmel_app::ActivityToken {
 public:
  HoldingToken(std::unique_ptr<murmel_app::ActivityToken> inner, vesk_update::UpdateHold hold)
      : inner_(std::move(inner)), hold_(std::move(hold)) {}

 private:
  std::unique_ptr<murmel_app::ActivityToken> inner_;
  vesk_update::UpdateHold hold_;
};

}  // namespace

// Either source may be absent: the token then wraps a null inner token or a default hold, and the
// caller still gets a token.
std::unique_ptr<murmel_app::ActivityToken> UpdateHoldingActivity::begin_activity() {
  auto inner = inner_ ? inner_->begin_activity() : nullptr;
  return std::make_unique<HoldingToken>(std::move(inner), holds_ ? holds_() : vesk_update::UpdateHold{});
}

}  // namespace murmel_main
