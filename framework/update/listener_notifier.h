#pragma once
// The notifier the application hands the update client at launch: it raises the application's
// update flag and wakes its event loop through the listener the application registered.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace vesk_update {

// Where the application registers the callable that wakes its event loop. The application and
// the notifier lock it from different threads.
struct ListenerSlot {
  std::mutex mutex;
  std::shared_ptr<std::function<void()>> listener;  // guarded by mutex; empty: nothing to wake
};

// Sets `flag`, then calls the slot's listener if one is registered (with none, only the flag is
// set). The lock is held only while a new reference to the listener is taken, so the listener
// runs unlocked: it may lock the slot itself, even to replace itself, and the reference keeps it
// alive until it returns. May run on any thread.
void notify_listener(std::atomic<bool>& flag, ListenerSlot& slot);

// notify_listener boxed over the two shared records, which it keeps alive, in the form
// UpdateShared::set_notifier stores. Both must be set.
std::shared_ptr<std::function<void()>> make_listener_notifier(std::shared_ptr<std::atomic<bool>> flag,
                                                              std::shared_ptr<ListenerSlot> slot);

}  // namespace vesk_update
