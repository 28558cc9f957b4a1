#pragma once
// The process-wide hook through which asynchronous UI work, woken on any thread, makes the host's
// event loop run another pass. The host installs it when its loop starts; every async-work waker
// calls wake_host. The lock is held only to read or replace the hook, never while it runs, so a
// hook that wakes again cannot deadlock and a concurrent install cannot free a running hook.
#include <functional>
#include <memory>
#include <mutex>

namespace vesk_ui {

using WakeHook = std::shared_ptr<const std::function<void()>>;

// One slot: the process-wide one below, or a private one in a test.
class WakeHookSlot {
 public:
  // Replaces the hook; the previous one is released after the lock (at once, unless a wake is
  // still running it, which keeps it alive until that call returns).
  void install(WakeHook hook);
  // Calls the hook, when one is installed, without holding the lock.
  void wake() const;

 private:
  mutable std::mutex mutex_;
  WakeHook hook_;
};

void install_wake_hook(WakeHook hook);
void wake_host();

}  // namespace vesk_ui
