#pragma once
// What a finished Component setup leaves for the host: the hooks it registered, its context maps,
// its reactive scope and the owner it belongs to. The host attaches it to that owner and mounts it
// after the projection; it lives in the owner's setup slot until the owner is disposed.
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

// Called once with the arena, the region's shared handle, the two passed-through words, the
// region key, the owner generation and the merged context frame.
using RegionMountClosure =
    std::move_only_function<void(const std::shared_ptr<SetupArena>& arena, const std::shared_ptr<WorkHandle>& handle,
                                 std::uint64_t word0, std::uint64_t word1, std::uint64_t key,
                                 std::uint32_t generation, const ContextFrame& context)>;

// A region registered by a setup, mounted after the commit unless its table entry is gone,
// disposed, or belongs to another generation of its owner.
struct RegionMount {
  std::shared_ptr<SetupArena> arena;
  std::uint64_t key = 0;
  std::uint64_t word0 = 0;
  std::uint64_t word1 = 0;
  std::uint32_t expected_generation = 0;
  RegionMountClosure mount;
};

struct PendingMount {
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
};

}  // namespace vesk_ui
