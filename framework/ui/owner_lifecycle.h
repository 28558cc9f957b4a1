#pragma once
// The owner lifecycle: Components are set up during the projection and mounted afterwards. The
// window host mounts a projected tree with mount_owner (a Component tree) or mount_owners (a
// region's content under an existing owner), and tears owners down with dispose_owner_subtree.
// Mount steps run children before parents; a mount step that throws is contained: the root is
// marked failed, its subtree disposed, and the failure comes back as a MountError.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/owner_arena.h"
#include "framework/ui/owner_id.h"
#include "framework/ui/pending_mount.h"

namespace vesk_ui {

inline constexpr std::string_view mount_hook_panic_message = "mount hook panic";
// The stops for ids a mount reserved itself; ": " and the arena error follow.
inline constexpr std::string_view reserved_generation_message = "resolve reserved this Owner generation";
inline constexpr std::string_view just_created_message = "just created";
inline constexpr std::string_view scope_reserved_message = "scope was reserved";

struct MountError {
  std::string message;
  // The root being mounted.
  OwnerId owner;
  bool operator==(const MountError&) const = default;
};

struct MountedTree {
  OwnerId root;
  // Element mounts recorded (saturating).
  std::uint64_t element_mounts = 0;
  bool operator==(const MountedTree&) const = default;
};

// Mounts a Component tree: attaches every pending record to its owner (the first one's owner is
// the root), records the element mounts, then runs the mount hooks, the mounted marking and the
// post-commit steps. With no pending records it makes a mounted owner named `name` of its own.
std::expected<MountedTree, MountError> mount_owner(OwnerArena& arena, std::string_view name, const Element& tree,
                                                   std::vector<PendingMount> pending);
// Mounts a region's content under the existing owner `root` (which may be mounted again).
std::expected<MountedTree, MountError> mount_owners(OwnerArena& arena, OwnerId root, const Element& tree,
                                                    std::vector<PendingMount> pending);
// Disposes the owner and its descendants, descendants first; the id's error when it does not
// resolve, and then nothing changes.
std::expected<void, ArenaError> dispose_owner_subtree(OwnerArena& arena, OwnerId id);

// ---- The steps, each applied to one owner. Those that call out re-resolve the owner after each
// call, since what they call may change the arena. ----
void attach_pending_mount(Owner& owner, PendingMount pending);
// Walks the tree depth-first and records each element's path name in the owner it is attached to
// (its scope pair, when that resolves); returns how many it recorded (saturating).
std::uint64_t record_element_mounts(OwnerArena& arena, const Element& tree);
void run_mount_hooks(OwnerArena& arena, OwnerId id);
void mark_owner_mounted(Owner& owner);
// Region mounts checked against the region table of the record's arena, then the post-commit
// effects queued (not run) on the arena's EffectQueue.
void run_post_commit(OwnerArena& arena, OwnerId id);
void mark_owner_failed(Owner& owner);

}  // namespace vesk_ui
