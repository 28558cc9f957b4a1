/*
 * Moves and ends the record that a Component setup leaves behind. Both move operations go through
 * take_from, which marks the source disposed, so each setup is ended by one record only. Disposal
 * runs in a fixed order: the arena's entries are cancelled, then the cleanups run, then the
 * reactive scope ends. The destructor goes through the same path, and a second call does nothing.
 */
#include "framework/ui/pending_mount.h"

#include <limits>
#include <utility>

namespace vesk_ui {

void PendingMount::take_from(PendingMount& other) noexcept {
  owner = other.owner;
  name = std::move(other.name);
  scope = std::move(other.scope);
  arena = std::move(other.arena);
  mount_hooks = std::move(other.mount_hooks);
  cleanups = std::move(other.cleanups);
  post_commit_effects = std::move(other.post_commit_effects);
  region_mounts = std::move(other.region_mounts);
  inherited = std::move(other.inherited);
  provided = std::move(other.provided);
  mount_hooks_done = other.mount_hooks_done;
  post_commit_done = other.post_commit_done;
  disposed = std::exchange(other.disposed, true);
}

PendingMount::PendingMount(PendingMount&& other) noexcept { take_from(other); }

PendingMount& PendingMount::operator=(PendingMount&& other) noexcept {
  if (this != &other) {
    // Takes over the old contents and disposes them at the end of this block, when the new ones
    // are already in place.
    PendingMount previous(std::move(*this));
    take_from(other);
  }
  return *this;
}

PendingMount::~PendingMount() {
  try {
    dispose();
  } catch (...) {
    drop_failed();
  }
}

std::uint32_t PendingMount::dispose() {
  if (disposed) return 0;
  // Set before any work, so a cleanup that calls dispose() again gets 0 at once.
  disposed = true;

  if (arena) {
    // Work that outlives the Component sees the cancelled flag of its handle and stops.
    {
      auto regions = arena->region_table().borrow_mut();
      for (auto& [key, entry] : *regions) {
        if (entry.owner != owner) continue;
        entry.disposed = true;
        if (entry.handle) entry.handle->cancelled = true;
      }
    }
    // This borrow, like the one above, ends before the cleanups run, so they can use the tables
    // themselves.
    auto owners = arena->owner_table().borrow_mut();
    for (auto& [key, entry] : *owners) {
      if (entry.owner != owner) continue;
      entry.disposed = true;
      entry.cancelled = true;
      if (entry.handle) entry.handle->cancelled = true;
    }
  }

  // Taken out first, so a cleanup that reaches this record finds nothing left to run twice.
  std::vector<Cleanup> pending = std::move(cleanups);
  cleanups.clear();
  std::uint32_t panicked = 0;
  for (auto cleanup = pending.rbegin(); cleanup != pending.rend(); ++cleanup) {
    try {
      Cleanup call = std::move(*cleanup);
      call();
    } catch (...) {
      if (panicked != std::numeric_limits<std::uint32_t>::max()) ++panicked;
    }
  }

  // The local copy keeps the scope alive while it is being torn down.
  if (const std::shared_ptr<ReactiveOwner> ended = scope; ended && !ended->disposed) {
    ended->disposed = true;
    ReactiveOwner::dispose(*ended);
  }
  return panicked;
}

}  // namespace vesk_ui
