#include "framework/update/update_hooks.h"

#include <string>

#include <fmt/format.h>

#include "framework/base/diagnostics.h"

namespace vesk_update {

void wake_update_worker(UpdateShared& shared) {
  { std::lock_guard lock(shared.state_mutex); }
  shared.wake.notify_all();
}

void UpdateHooks::on_launch(std::shared_ptr<std::atomic<bool>> update_flag, std::shared_ptr<ListenerSlot> listener) {
  UpdateShared& shared = *shared_;
  // First of all: an installation that a kill cut off is finished or undone, so that the trial
  // count, the rollback and the next installation find whole releases.
  settle_interrupted_install(shared, ports_);
  shared.set_notifier(make_listener_notifier(std::move(update_flag), std::move(listener)));
  resume_pending_install(shared, ports_);
  bool install = false;
  {
    std::lock_guard lock(shared.state_mutex);
    const Saved& saved = shared.state.saved;
    if (saved.staged && saved.install) {
      shared.state.relaunch_after_install = true;
      install = true;
    }
  }
  // Any staged release with a policy is installed before the application shows anything. A
  // failure is dropped: the application starts as it is.
  if (install && install_pending_update(shared, ports_)) ports_.end_process();
  wake_update_worker(shared);
}

void UpdateHooks::first_frame() { confirm_pending_install(*shared_); }

void UpdateHooks::user_input() { shared_->set_last_input(shared_->clock->now()); }

void UpdateHooks::visible_windows(std::uint64_t count) {
  shared_->visible_windows.store(count);
  wake_update_worker(*shared_);
}

void UpdateHooks::on_exit() {
  UpdateShared& shared = *shared_;
  {
    std::lock_guard lock(shared.state_mutex);
    shared.state.stop = true;
  }
  shared.wake.notify_all();
  if (auto installed = install_pending_update(shared, ports_); !installed) {
    vesk::diagnostic(fmt::format("vesk: update not installed: {}", to_string(installed.error())));
  }
}

UpdateHold::UpdateHold(std::shared_ptr<UpdateShared> shared) : shared_(std::move(shared)) {
  if (shared_) shared_->activity_holds.fetch_add(1);
}

UpdateHold& UpdateHold::operator=(UpdateHold&& other) noexcept {
  if (this != &other) {
    release();
    shared_ = std::move(other.shared_);
  }
  return *this;
}

void UpdateHold::release() {
  if (!shared_) return;
  shared_->activity_holds.fetch_sub(1);
  wake_update_worker(*shared_);
  shared_.reset();
}

UpdateHoldFactory hold_updates(std::shared_ptr<UpdateShared> shared) {
  if (!shared) return [] { return UpdateHold(); };
  return [shared = std::move(shared)] { return UpdateHold(shared); };
}

}  // namespace vesk_update
