#pragma once
// The application's side of the client: the hook object the host calls at launch, at the first
// presented frame, on user input, when the number of shown windows changes and at exit; and the
// activity holds the application takes while it must not be interrupted by an install.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/update/installation.h"
#include "framework/update/listener_notifier.h"
#include "framework/update/update_shared.h"

namespace vesk_update {

class UpdateHooks {
 public:
  explicit UpdateHooks(std::shared_ptr<UpdateShared> shared, InstallPorts ports = system_install_ports())
      : shared_(std::move(shared)), ports_(std::move(ports)) {}

  // Before the host runs: finishes or undoes an installation that was cut off, stores the notifier over the application's update flag and listener
  // slot, counts or rolls back a trial start, installs a staged release that has a policy (the
  // process then ends: the new release has been started), and wakes the worker.
  void on_launch(std::shared_ptr<std::atomic<bool>> update_flag, std::shared_ptr<ListenerSlot> listener);
  // After the first successful presentation of a window frame in the process.
  void first_frame();
  void user_input();
  void visible_windows(std::uint64_t count);
  // After the host's run has returned: the worker stops, and a staged release with a policy is
  // installed (relaunched when the worker asked the application to install).
  void on_exit();

  const std::shared_ptr<UpdateShared>& shared() const { return shared_; }

 private:
  std::shared_ptr<UpdateShared> shared_;
  InstallPorts ports_;
};

// Held while the application is busy: no install is asked for while any hold exists. Releasing
// the last one wakes the worker. A hold from the inert factory does nothing.
class UpdateHold {
 public:
  UpdateHold() = default;
  explicit UpdateHold(std::shared_ptr<UpdateShared> shared);
  UpdateHold(UpdateHold&& other) noexcept : shared_(std::move(other.shared_)) {}
  UpdateHold& operator=(UpdateHold&& other) noexcept;
  UpdateHold(const UpdateHold&) = delete;
  UpdateHold& operator=(const UpdateHold&) = delete;
  ~UpdateHold() { release(); }

 private:
  void release();
  std::shared_ptr<UpdateShared> shared_;
};

using UpdateHoldFactory = std::function<UpdateHold()>;

// Holds over the client; without one (null), empty tokens.
UpdateHoldFactory hold_updates(std::shared_ptr<UpdateShared> shared);

// Notifies every waiter of the state condition, under the state lock so that no wake-up is lost
// between the worker's check and its wait.
void wake_update_worker(UpdateShared& shared);

}  // namespace vesk_update
