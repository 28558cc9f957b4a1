#pragma once
// The primitives a Component's setup calls to leave work for later: context values for its
// descendants, hooks that run at mount and at disposal, effects created after the commit, region
// mounts, and the table entries through which disposal cancels work that outlives the setup.
// The hooks and context values record into the innermost setup in progress; called outside every
// setup they stop the program, since nothing would ever run what they registered. The table
// entries need only a current SetupArena.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/ui/owner_id.h"
#include "framework/ui/setup_context.h"

namespace vesk_ui {

// "vesk_ui::<primitive>: called outside Component setup; ...".
std::string outside_setup_message(std::string_view primitive);

// The descendants of the Component see `value` under its type identity, instead of a value of
// the same identity that the Component inherited.
void provide_context(std::shared_ptr<const ContextValue> value);
// Runs once when the Component is mounted, after its descendants' hooks.
void add_mount_hook(Cleanup hook);
// Runs once when the Component is disposed, newest first.
void add_cleanup(Cleanup cleanup);
// Becomes an effect of the Component's scope after the mount, queued on the arena's EffectQueue.
void add_post_commit_effect(ScheduledEffect::Closure closure);
// Mounts a region after the commit, unless the region table of the current SetupArena no longer
// holds `key` for this generation of the Component's owner.
void add_region_mount(std::uint64_t key, std::uint64_t word0, std::uint64_t word1, RegionMountClosure mount);

// Entries of the current SetupArena's tables (replacing one under the same key); disposing the
// owner marks them and sets the handle's cancelled flag.
void register_region_entry(std::uint64_t key, std::array<std::optional<std::string>, 3> texts,
                           std::shared_ptr<WorkHandle> handle, OwnerId owner);
void register_owner_entry(std::uint64_t key, OwnerId owner, std::shared_ptr<WorkHandle> handle);

}  // namespace vesk_ui
