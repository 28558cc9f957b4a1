/*
 * Records what a Component's setup leaves for later, by two routes: hooks and context values go
 * through require_setup into the innermost SetupScope, while table entries go straight into the
 * current SetupArena. The hooks and closures are only stored here, in call order.
 */
#include "framework/ui/component/setup_primitives.h"

#include <utility>

#include <fmt/format.h>

#include "framework/base/fatal.h"

namespace vesk_ui {
namespace {

SetupScope& require_setup(std::string_view primitive) {
  const std::shared_ptr<SetupScope> scope = current_setup_scope();
  if (!scope) vesk::fatal(outside_setup_message(primitive));
  // The stack keeps the scope alive until the setup ends, which is after this primitive returns.
  return *scope;
}

}  // namespace

std::string outside_setup_message(std::string_view primitive) {
  return fmt::format(
      "vesk_ui::{}: called outside Component setup; register it from the setup function of a Component", primitive);
}

// The setup check comes before the null check: a null value is ignored inside a setup, but outside
// one it still stops the program.
void provide_context(std::shared_ptr<const ContextValue> value) {
  SetupScope& scope = require_setup("provide_context");
  if (!value) return;
  // Read before the call below, which moves `value` away.
  const vesk::TypeIdentity id = value->type_identity();
  scope.provided.insert_or_assign(id, std::move(value));
}

void add_mount_hook(Cleanup hook) { require_setup("add_mount_hook").mount_hooks.push_back(std::move(hook)); }

void add_cleanup(Cleanup cleanup) { require_setup("add_cleanup").cleanups.push_back(std::move(cleanup)); }

void add_post_commit_effect(ScheduledEffect::Closure closure) {
  require_setup("add_post_commit_effect").post_commit_effects.push_back(std::move(closure));
}

void add_region_mount(std::uint64_t key, std::uint64_t word0, std::uint64_t word1, RegionMountClosure mount) {
  SetupScope& scope = require_setup("add_region_mount");
  scope.region_mounts.push_back({current_setup_arena(), key, word0, word1, scope.owner.generation, std::move(mount)});
}

void register_region_entry(std::uint64_t key, std::array<std::optional<std::string>, 3> texts,
                           std::shared_ptr<WorkHandle> handle, OwnerId owner) {
  const std::shared_ptr<SetupArena> arena = current_setup_arena();
  RegionEntry entry{std::move(texts), std::move(handle), owner, false};
  // Declared outside the block so that the old entry, and its hold on a WorkHandle, is released
  // after the table's borrow has ended. For a new key, operator[] makes a default entry and that
  // is what lands here.
  RegionEntry replaced;
  {
    auto table = arena->region_table().borrow_mut();
    replaced = std::exchange((*table)[key], std::move(entry));
  }
}

void register_owner_entry(std::uint64_t key, OwnerId owner, std::shared_ptr<WorkHandle> handle) {
  const std::shared_ptr<SetupArena> arena = current_setup_arena();
  OwnerTableEntry entry{owner, std::move(handle), false, false};
  // Outlives the borrow below for the same reason as in register_region_entry.
  OwnerTableEntry replaced;
  {
    auto table = arena->owner_table().borrow_mut();
    replaced = std::exchange((*table)[key], std::move(entry));
  }
}

}  // namespace vesk_ui
