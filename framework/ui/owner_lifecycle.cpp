/*
 * Takes owners through mounting and disposal. A mount attaches the pending records to their
 * owners, records the element tree, runs the mount hooks of the whole subtree, marks the owners
 * mounted and only then starts the post-commit work. An exception from the hooks or the
 * post-commit work marks the root failed, disposes its subtree and comes back as a MountError.
 * Callbacks may change the arena, so the steps pass ids along and look owners up again after each
 * call instead of keeping pointers.
 */
#include "framework/ui/owner_lifecycle.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "framework/base/exception_text.h"
#include "framework/base/fatal.h"
#include "framework/ui/component/expansion.h"
#include "framework/ui/scheduled_effect.h"
#include "framework/ui/setup_context.h"

namespace vesk_ui {
namespace {

// Compares before adding, so the sum is computed only when it fits.
std::uint64_t saturating_add_u64(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// An id that fails to resolve here ends the program, unlike a throwing hook, which becomes a
// MountError.
[[noreturn]] void reserved_id_stop(std::string_view what, const ArenaError& error) {
  vesk::fatal(fmt::format("{}: {}", what, to_string(error)));
}

// Step 2 of a mount: every record goes to the owner it carries; the ids in list order.
std::vector<OwnerId> attach_all(OwnerArena& arena, std::vector<PendingMount> pending) {
  std::vector<OwnerId> remembered;
  remembered.reserve(pending.size());
  for (PendingMount& record : pending) {
    // Copied first, because the record is moved away below.
    const OwnerId id = record.owner;
    auto owner = arena.lookup(id);
    if (!owner) reserved_id_stop(reserved_generation_message, owner.error());
    attach_pending_mount(**owner, std::move(record));
    remembered.push_back(id);
  }
  return remembered;
}

// Looks each id up just before its step, since an earlier step may have disposed that owner.
template <class Step>
void for_each_resolving(OwnerArena& arena, const std::vector<OwnerId>& ids, Step step) {
  for (const OwnerId id : ids) {
    if (arena.lookup(id)) step(id);
  }
}

// Step 5 under its catch, and step 7 when a step throws.
std::expected<MountedTree, MountError> run_mount_steps(OwnerArena& arena, OwnerId root,
                                                       const std::vector<OwnerId>& remembered, bool mark_root,
                                                       std::uint64_t count) {
  // Taken once, before the hooks run: an owner that a hook attaches is not visited by this mount.
  const std::vector<OwnerId> subtree = collect_owner_subtree_post_order(arena, root);
  const auto mark = [&arena](OwnerId id) {
    if (auto owner = arena.lookup(id)) mark_owner_mounted(**owner);
  };
  try {
    for_each_resolving(arena, subtree, [&arena](OwnerId id) { run_mount_hooks(arena, id); });
    // Only owners that received a record in this mount are marked. The hook and post-commit passes
    // cover the whole subtree, where the done flags keep older records from running twice.
    for_each_resolving(arena, remembered, mark);
    if (mark_root) mark(root);
    for_each_resolving(arena, subtree, [&arena](OwnerId id) { run_post_commit(arena, id); });
  } catch (...) {
    std::string message =
        vesk::exception_text(std::current_exception()).value_or(std::string(mount_hook_panic_message));
    // Marked before the disposal, so the log keeps "owner:failed" in the trace although the final
    // state there reads "disposed".
    if (auto owner = arena.lookup(root)) mark_owner_failed(**owner);
    (void)dispose_owner_subtree(arena, root);
    // The root in the error no longer resolves; it only tells which mount failed.
    return std::unexpected(MountError{std::move(message), root});
  }
  return MountedTree{root, count};
}

// An unnamed element is called "root" at the top and otherwise by the joined names above it: under
// an unnamed top and a "row", it becomes "root/row". Only elements whose scope resolves to a live
// owner are counted.
std::uint64_t record_mounts(OwnerArena& arena, const Element& element, std::vector<std::string>& stack) {
  std::string path_name;
  if (!element.name_text().empty()) {
    path_name = std::string(element.name_text());
  } else if (stack.empty()) {
    path_name = "root";
  } else {
    path_name = fmt::format("{}", fmt::join(stack, "/"));
  }
  stack.push_back(std::move(path_name));

  std::uint64_t count = 0;
  if (element.scope) {
    if (auto owner = arena.lookup(element.scope->first, element.scope->second)) {
      (*owner)->intern_name(stack.back());
      count = 1;
    }
  }
  for (const Element& child : element.children) count = saturating_add_u64(count, record_mounts(arena, child, stack));
  stack.pop_back();
  return count;
}

void run_region_mount(const std::shared_ptr<SetupArena>& arena, RegionMount& mount, const ContextFrame& merged) {
  if (!arena) return;
  std::shared_ptr<WorkHandle> handle;
  {
    auto table = arena->region_table().borrow();
    // The region may have been disposed or given another owner since the mount was recorded: with
    // generation 1 expected and 2 found, the closure is dropped uncalled.
    const auto found = table->find(mount.key);
    if (found == table->end() || found->second.disposed ||
        found->second.owner.generation != mount.expected_generation) {
      return;
    }
    handle = found->second.handle;
  }
  // The fresh handle goes to the closure only; it is not stored in the region table.
  if (!handle) handle = std::make_shared<WorkHandle>();
  // Lives until the function returns, so it covers the call below. The table borrow ended with the
  // block above, before the closure can reach the arena.
  SetupArenaInstall install(arena);
  RegionMountClosure call = std::move(mount.mount);
  if (call) call(arena, handle, mount.word0, mount.word1, mount.key, mount.expected_generation, merged);
}

// Each closure becomes an effect of the Component's scope, queued on the arena's queue; it first
// runs when the host drains that queue.
void queue_post_commit_effects(const std::shared_ptr<SetupArena>& arena, const std::shared_ptr<ReactiveOwner>& scope,
                               std::vector<ScheduledEffect::Closure> closures) {
  if (!scope) vesk::fatal(effect_without_owner_message);
  if (!arena) vesk::fatal(no_setup_arena_message);
  const std::shared_ptr<EffectQueue>& queue = arena->effect_queue();
  CurrentOwnerSwap owner_swap(OwnerScope{scope});
  for (ScheduledEffect::Closure& closure : closures) {
    auto node = std::make_shared<ScheduledEffect>(std::move(closure), queue);
    register_node_weak(*node);
    // The scope owns the node before the queue receives it.
    ReactiveOwner::push_cleanup(*scope, NodeRef(node));
    EffectQueue::enqueue(*queue, node);
  }
}

}  // namespace

void attach_pending_mount(Owner& owner, PendingMount pending) {
  // The name is read before `pending` is moved into the owner.
  owner.trace.emplace_back("setup:attached:" + pending.name);
  // A record attached before is dropped, which disposes it, once this owner is no longer touched.
  std::optional<PendingMount> replaced = std::exchange(owner.setup, std::move(pending));
}

std::uint64_t record_element_mounts(OwnerArena& arena, const Element& tree) {
  std::vector<std::string> stack;
  return record_mounts(arena, tree, stack);
}

void run_mount_hooks(OwnerArena& arena, OwnerId id) {
  std::vector<Cleanup> hooks;
  {
    auto owner = arena.lookup(id);
    if (!owner) return;
    (*owner)->trace.emplace_back("mount_hooks:start");
    std::optional<PendingMount>& setup = (*owner)->setup;
    if (setup && !setup->mount_hooks_done && !setup->disposed) {
      // The hooks are taken out and the flag set before the first one runs, so neither a nested
      // call nor a later mount repeats them, even when one throws.
      hooks = std::exchange(setup->mount_hooks, {});
      setup->mount_hooks_done = true;
    }
  }
  for (Cleanup& hook : hooks) {
    // The local destroys what the hook captured right after its call, not when the whole list
    // goes.
    Cleanup call = std::move(hook);
    call();
  }
  // Looked up again because a hook may have disposed the owner or moved it by inserting another. A
  // hook that throws skips this step, leaving "mount_hooks:start" without its counterpart.
  if (auto owner = arena.lookup(id)) (*owner)->trace.emplace_back("mount_hooks:complete");
}

void mark_owner_mounted(Owner& owner) { owner.mark_mounted(); }

// Leaves `disposed` false, so dispose_owner_subtree still runs the record's cleanups.
void mark_owner_failed(Owner& owner) {
  owner.state = OwnerState::Failed;
  owner.trace.emplace_back("owner:failed");
}

void run_post_commit(OwnerArena& arena, OwnerId id) {
  std::vector<RegionMount> region_mounts;
  std::vector<ScheduledEffect::Closure> effects;
  std::shared_ptr<SetupArena> record_arena;
  std::shared_ptr<ReactiveOwner> scope;
  ContextFrame merged;
  {
    auto owner = arena.lookup(id);
    if (!owner) return;
    (*owner)->trace.emplace_back("post_commit:start");
    std::optional<PendingMount>& setup = (*owner)->setup;
    if (setup && !setup->post_commit_done && !setup->disposed) {
      // As with the hooks, the flag is set and the work moved to locals before any of it runs; the
      // shared pointers keep the arena and the scope alive even if a region mount disposes this
      // owner.
      setup->post_commit_done = true;
      region_mounts = std::exchange(setup->region_mounts, {});
      effects = std::exchange(setup->post_commit_effects, {});
      record_arena = setup->arena;
      scope = setup->scope;
      merged = setup->inherited;
      merge_context(merged, setup->provided);
    }
  }
  // Region mounts run now, whereas the effects are only queued after them.
  for (RegionMount& mount : region_mounts) run_region_mount(record_arena, mount, merged);
  if (!effects.empty()) queue_post_commit_effects(record_arena, scope, std::move(effects));
  if (auto owner = arena.lookup(id)) (*owner)->trace.emplace_back("post_commit:complete");
}

std::expected<MountedTree, MountError> mount_owner(OwnerArena& arena, std::string_view name, const Element& tree,
                                                   std::vector<PendingMount> pending) {
  // Without records there is nothing to hook up: a single owner is created already mounted, the
  // tree is not walked and the count is 1.
  if (pending.empty()) {
    const OwnerId id = insert_owner(arena, std::string(name), true);
    auto owner = arena.lookup(id);
    if (!owner) reserved_id_stop(just_created_message, owner.error());
    (*owner)->intern_name("root");
    return MountedTree{id, 1};
  }
  const std::vector<OwnerId> remembered = attach_all(arena, std::move(pending));
  // The first record's owner becomes the root, so callers must list it first; the early return
  // above guarantees there is one.
  const OwnerId root = remembered.front();
  const std::uint64_t count = record_element_mounts(arena, tree);
  return run_mount_steps(arena, root, remembered, false, count);
}

std::expected<MountedTree, MountError> mount_owners(OwnerArena& arena, OwnerId root, const Element& tree,
                                                    std::vector<PendingMount> pending) {
  const std::vector<OwnerId> remembered = attach_all(arena, std::move(pending));
  auto owner = arena.lookup(root);
  if (!owner) reserved_id_stop(scope_reserved_message, owner.error());
  (*owner)->intern_name("region");
  // The extra 1 stands for the "region" entry just recorded on the root: three counted elements
  // give 4.
  const std::uint64_t count = saturating_add_u64(record_element_mounts(arena, tree), 1);
  return run_mount_steps(arena, root, remembered, true, count);
}

std::expected<void, ArenaError> dispose_owner_subtree(OwnerArena& arena, OwnerId id) {
  auto owner = arena.lookup(id);
  if (!owner) return std::unexpected(owner.error());
  // Collected before any record is taken, since the child lists leave the arena with their owners.
  const std::vector<OwnerId> subtree = collect_owner_subtree_post_order(arena, id);
  // Only the top owner is unlinked from its parent; the parents further down are disposed in the
  // same pass.
  if (const std::optional<OwnerId> parent_id = (*owner)->parent) {
    if (auto parent = arena.lookup(*parent_id)) std::erase((*parent)->children, id);
  }
  for (const OwnerId each : subtree) {
    // Taken out before its cleanups run, so during them the id no longer resolves and a nested
    // disposal of it returns an error. An owner that an earlier cleanup disposed yields no record
    // and is skipped.
    std::optional<Owner> record = arena.take_for_disposal(each);
    if (!record) continue;
    if (!record->disposed) {
      record->state = OwnerState::Disposing;
      record->trace.emplace_back("owner:disposing");
      std::uint32_t panicked = 0;
      if (record->setup) {
        // The returned count ends up in the trace: 2 gives "cleanup:contained_panics:2".
        panicked = record->setup->dispose();
        record->setup.reset();
      }
      if (panicked == 0) {
        record->trace.emplace_back("cleanup:complete");
      } else {
        record->trace.emplace_back(fmt::format("cleanup:contained_panics:{}", panicked));
      }
      record->element_names.clear();
      record->name_index.clear();
      record->events.clear();
      record->state = OwnerState::Disposed;
      record->disposed = true;
      record->trace.emplace_back("owner:disposed");
    }
    // Logged last, so the entry holds the finished trace and the final state.
    arena.log_disposal(*record);
  }
  return {};
}

}  // namespace vesk_ui
