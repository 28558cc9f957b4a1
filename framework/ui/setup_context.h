#pragma once
// What tells the toolkit that a Component's setup is running, on whose behalf, and with which
// context values: the setup-scope stack, the current SetupArena, and the context-frame stack that
// carries provided values (the theme, the kit recipe) down to what is built beneath them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/ui/async_schedule.h"
#include "framework/ui/async_work.h"
#include "framework/ui/guarded.h"
#include "framework/ui/owner.h"
#include "framework/ui/owner_id.h"
#include "framework/ui/scheduled_effect.h"
#include "framework/ui/setup_tables.h"

namespace vesk_ui {

inline constexpr std::string_view no_setup_arena_message =
    "vesk_ui setup primitive requires an explicit Coordinator SetupArena";

// A value provided through a context frame; it reports its own type identity, which a lookup
// checks before handing it out as that type.
class ContextValue {
 public:
  virtual ~ContextValue() = default;
  virtual vesk::TypeIdentity type_identity() const = 0;
};

// Hashes type identities with keys of the frame's own, drawn when the frame is made.
struct ContextFrameHash {
  ContextFrameHash();
  std::size_t operator()(const vesk::TypeIdentity& id) const;
  std::uint64_t key0, key1;
};

using ContextFrame = std::unordered_map<vesk::TypeIdentity, std::shared_ptr<const ContextValue>, ContextFrameHash>;

// The Coordinator's shared setup record, as far as the runtime touches it.
class SetupArena {
 public:
  SetupArena() : effect_queue_(std::make_shared<EffectQueue>()) {}
  // Where post-commit effects are scheduled.
  const std::shared_ptr<EffectQueue>& effect_queue() const { return effect_queue_; }
  // The asynchronous work of the surface this arena serves.
  AsyncWorkState& async_work() { return async_work_; }
  // Its async clock, stepped mode, background work and timers.
  AsyncSchedule& async_schedule() { return async_schedule_; }
  // Filled by the primitives that register regions and owner-bound work; disposing an owner marks
  // its entries.
  Guarded<RegionTable>& region_table() { return region_table_; }
  Guarded<OwnerTable>& owner_table() { return owner_table_; }

 private:
  // Declared in the reverse of the order they are dropped in: the effect queue, the tables, the
  // schedule, then the async work (which unregisters its key).
  AsyncWorkState async_work_;
  AsyncSchedule async_schedule_;
  Guarded<RegionTable> region_table_;
  Guarded<OwnerTable> owner_table_;
  std::shared_ptr<EffectQueue> effect_queue_;
};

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

// One Component setup in progress: what the setup primitives fill, and on whose behalf.
struct SetupScope {
  std::string name;
  ContextFrame inherited;
  ContextFrame provided;
  std::shared_ptr<SetupArena> arena;
  OwnerId owner;
  std::vector<Cleanup> mount_hooks;
  std::vector<Cleanup> cleanups;
  std::vector<ScheduledEffect::Closure> post_commit_effects;
  std::vector<RegionMount> region_mounts;
};

void push_setup_scope(std::shared_ptr<SetupScope> scope);
void pop_setup_scope();
// The innermost setup in progress; none outside every setup.
std::shared_ptr<SetupScope> current_setup_scope();
// How many setups are in progress on this thread.
std::size_t setup_scope_depth();
// True while a Component setup runs on this thread.
bool in_component_setup();
// Stops with "vesk_ui::<operation>: forbidden during Component setup: ..." when a setup runs and
// no computation does: a value read there would go stale.
void setup_read_guard(std::string_view operation);

// The installed arena; stops with the message above when there is none.
std::shared_ptr<SetupArena> current_setup_arena();
// The installed arena, or none.
std::shared_ptr<SetupArena> installed_setup_arena();
// Installs an arena for its lifetime and puts the previous one back afterwards.
class SetupArenaInstall {
 public:
  explicit SetupArenaInstall(std::shared_ptr<SetupArena> arena);
  ~SetupArenaInstall();
  SetupArenaInstall(const SetupArenaInstall&) = delete;
  SetupArenaInstall& operator=(const SetupArenaInstall&) = delete;

 private:
  std::shared_ptr<SetupArena> previous_;
};

// One entry of the context-frame stack. The count of runtime names handed out in this entry
// starts at 0 for every push.
struct ContextEntry {
  ContextFrame frame;
  std::uint64_t runtime_names = 0;
};

void push_context_frame(ContextFrame frame);
void pop_context_frame();
// How many frames the context stack holds.
std::size_t context_stack_depth();
// The value provided under `id` by the innermost frame that has one; none when that value reports
// another identity, or when no frame provides one.
std::shared_ptr<const ContextValue> find_context(const vesk::TypeIdentity& id);
// "@runtime:N" with N the innermost frame's count of names handed out, which then goes up by one
// (staying at its maximum); none while no frame is pushed. Unique within the frame, and a new frame
// starts from 0 again.
std::optional<std::string> next_runtime_scope_name();

template <class T>
std::shared_ptr<const T> find_context() {
  auto value = find_context(vesk::type_identity<T>());
  return std::static_pointer_cast<const T>(std::move(value));
}

}  // namespace vesk_ui
