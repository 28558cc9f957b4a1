#include "framework/ui/wake_hook.h"

#include <utility>

namespace vesk_ui {
namespace {

WakeHookSlot& process_slot() {
  static WakeHookSlot slot;
  return slot;
}

}  // namespace

void WakeHookSlot::install(WakeHook hook) {
  WakeHook previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(hook_, std::move(hook));
  }
  // Released here, outside the lock: its destructor may wake the host itself.
}

void WakeHookSlot::wake() const {
  WakeHook hook;
  {
    std::lock_guard lock(mutex_);
    hook = hook_;
  }
  if (hook && *hook) (*hook)();
}

void install_wake_hook(WakeHook hook) { process_slot().install(std::move(hook)); }

void wake_host() { process_slot().wake(); }

}  // namespace vesk_ui
