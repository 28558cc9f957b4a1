/*
 * Keeps the calling thread's setup state in three independent stores, each reached through a short
 * Guarded borrow. Scopes and context frames are stacks whose pushes and pops must nest, while the
 * arena is a single slot that SetupArenaInstall swaps and restores. Whatever is taken out of a
 * store is released after the borrow ends, because its destructors may return to the same store.
 */
#include "framework/ui/setup_context.h"

#include <limits>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/base/hash.h"
#include "framework/ui/runtime.h"
#include "framework/ui/thread_member.h"

namespace vesk_ui {
namespace {

// Releasing a setup scope drops its arena, whose queue holds effects; those end scopes.
struct SetupScopesTag {
  static void before_first_use() { touch_runtime_members(); }
};
struct SetupArenaTag {
  static void before_first_use() { touch_runtime_members(); }
};
struct ContextFramesTag {
  static void before_first_use() { touch_runtime_members(); }
};

Guarded<std::vector<std::shared_ptr<SetupScope>>>& setup_scopes() {
  return ThreadMember<SetupScopesTag, Guarded<std::vector<std::shared_ptr<SetupScope>>>>::get();
}
Guarded<std::shared_ptr<SetupArena>>& setup_arena_slot() {
  return ThreadMember<SetupArenaTag, Guarded<std::shared_ptr<SetupArena>>>::get();
}
Guarded<std::vector<ContextEntry>>& context_frames() {
  return ThreadMember<ContextFramesTag, Guarded<std::vector<ContextEntry>>>::get();
}

}  // namespace

ContextFrameHash::ContextFrameHash() {
  // The generator is seeded once per thread; each frame then draws its own two keys, so hashes
  // from different frames are not comparable.
  thread_local std::mt19937_64 keys{std::random_device{}()};
  key0 = keys();
  key1 = keys();
}

std::size_t ContextFrameHash::operator()(const vesk::TypeIdentity& id) const {
  vesk::SipHash13 hasher(key0, key1);
  hasher.write_u64(id.name_hash);
  hasher.write_u64(id.instance);
  return static_cast<std::size_t>(hasher.finish());
}

void push_setup_scope(std::shared_ptr<SetupScope> scope) { setup_scopes().borrow_mut()->push_back(std::move(scope)); }

void pop_setup_scope() {
  // Declared before the borrow so that it is destroyed after it: dropping the last reference to a
  // scope can run code that needs this stack.
  std::shared_ptr<SetupScope> popped;
  auto scopes = setup_scopes().borrow_mut();
  if (scopes->empty()) return;
  popped = std::move(scopes->back());
  scopes->pop_back();
}

std::shared_ptr<SetupScope> current_setup_scope() {
  auto scopes = setup_scopes().borrow();
  if (scopes->empty()) return nullptr;
  return scopes->back();
}

std::size_t setup_scope_depth() { return setup_scopes().borrow()->size(); }

bool in_component_setup() { return !setup_scopes().borrow()->empty(); }

void setup_read_guard(std::string_view operation) {
  // A computation runs again when a source it read changes, so reads at depth 1 or more are
  // allowed even during a setup.
  if (in_component_setup() && ReactiveRuntime::computation_depth() == 0) {
    vesk::fatal(fmt::format("vesk_ui::{}: forbidden during Component setup: the value would go stale; pass the "
                            "Signal to a binding or read it inside computed/effect",
                            operation));
  }
}

std::shared_ptr<SetupArena> current_setup_arena() {
  std::shared_ptr<SetupArena> arena = *setup_arena_slot().borrow();
  if (!arena) vesk::fatal(no_setup_arena_message);
  return arena;
}

std::shared_ptr<SetupArena> installed_setup_arena() { return *setup_arena_slot().borrow(); }

SetupArenaInstall::SetupArenaInstall(std::shared_ptr<SetupArena> arena)
    : previous_(std::exchange(*setup_arena_slot().borrow_mut(), std::move(arena))) {}

SetupArenaInstall::~SetupArenaInstall() {
  // Holds the outgoing arena until the borrow in this statement has ended. Installs must end in
  // reverse order: after A and then B, ending B puts A back.
  std::shared_ptr<SetupArena> ours = std::exchange(*setup_arena_slot().borrow_mut(), std::move(previous_));
}

void push_context_frame(ContextFrame frame) { context_frames().borrow_mut()->push_back({std::move(frame), 0}); }

void pop_context_frame() {
  std::optional<ContextEntry> popped;
  auto frames = context_frames().borrow_mut();
  if (frames->empty()) return;
  popped.emplace(std::move(frames->back()));
  frames->pop_back();
}

std::size_t context_stack_depth() { return context_frames().borrow()->size(); }

std::optional<std::string> next_runtime_scope_name() {
  auto frames = context_frames().borrow_mut();
  if (frames->empty()) return std::nullopt;
  std::uint64_t& count = frames->back().runtime_names;
  // The name uses the count before the increase, so a fresh frame gives @runtime:0, then
  // @runtime:1.
  const std::uint64_t current = count;
  if (count != std::numeric_limits<std::uint64_t>::max()) ++count;
  return fmt::format("@runtime:{}", current);
}

std::shared_ptr<const ContextValue> find_context(const vesk::TypeIdentity& id) {
  auto frames = context_frames().borrow();
  for (auto it = frames->rbegin(); it != frames->rend(); ++it) {
    const auto found = it->frame.find(id);
    if (found == it->frame.end()) continue;
    // The template overload casts without a check of its own and relies on this identity test.
    if (found->second && found->second->type_identity() == id) return found->second;
    // A null or mismatched entry ends the search, so it hides values provided by outer frames.
    return nullptr;
  }
  return nullptr;
}

}  // namespace vesk_ui
