#pragma once
// What a finished Component setup leaves for the host: the hooks it registered, its context maps,
// its reactive scope and the owner it belongs to. The host attaches it to that owner and mounts it
// after the projection; it lives in the owner's setup slot until the owner is disposed, and
// disposing it (also by dropping it) cancels the Component's registered work.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/owner.h"
#include "framework/ui/owner_id.h"
#include "framework/ui/scheduled_effect.h"
#include "framework/ui/setup_context.h"
#include "framework/ui/setup_tables.h"

namespace vesk_ui {

struct PendingMount {
  PendingMount() = default;
  // A moved-from record counts as disposed, so that only the moved-to one disposes.
  PendingMount(PendingMount&& other) noexcept;
  PendingMount& operator=(PendingMount&& other) noexcept;
  PendingMount(const PendingMount&) = delete;
  PendingMount& operator=(const PendingMount&) = delete;
  // Disposes the record first. A failure while its scope is torn down cannot leave a destructor,
  // so it stops the program (drop_failed).
  ~PendingMount();

  // Marks the owner's region-table and owner-table entries of its arena disposed and cancels
  // their handles, calls the cleanups newest first (each contained) and ends the reactive scope.
  // Returns the number of cleanups that threw (saturating); 0 when already disposed.
  std::uint32_t dispose();

  OwnerId owner;
  // The Component's name, also the label of the owner's "setup:attached:" trace step.
  std::string name;
  // The "component setup" scope the setup ran under; what the setup created is registered on it.
  std::shared_ptr<ReactiveOwner> scope;
  // The arena current during the setup.
  std::shared_ptr<SetupArena> arena;
  std::vector<Cleanup> mount_hooks;
  std::vector<Cleanup> cleanups;
  // Closures that become effects after the mount.
  std::vector<ScheduledEffect::Closure> post_commit_effects;
  std::vector<RegionMount> region_mounts;
  ContextFrame inherited;
  ContextFrame provided;
  bool mount_hooks_done = false;
  bool post_commit_done = false;
  bool disposed = false;

 private:
  void take_from(PendingMount& other) noexcept;
};

}  // namespace vesk_ui
