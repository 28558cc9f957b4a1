#pragma once
// The per-thread state of the reactive runtime, one thread_local per member. Members that hold
// lists or references sit in guarded cells and have a thread-exit destructor; touching one after
// that stops the program ("cannot access a Thread Local Storage value during or after
// destruction"), and the `try_` accessors give nullptr instead for the operations that do nothing
// then. The counters hold no references, have no destructor and so are never torn down.
#include <cstdint>
#include <optional>
#include <source_location>
#include <vector>

#include "framework/ui/fifo.h"
#include "framework/ui/guarded.h"
#include "framework/ui/owner.h"
#include "framework/ui/reactive.h"

namespace vesk_ui {

// The view factories being built (innermost last) and the callbacks waiting for the outermost
// build to end: one structure, borrowed as a whole.
struct FactoryBuildState {
  std::vector<std::source_location> stack;
  Fifo<Cleanup> deferred;
};

// The counters as a test or a diagnostic sees them.
struct RuntimeCounters {
  std::uint32_t computation_depth = 0;
  std::uint32_t batch_depth = 0;
  bool flushing = false;
  std::uint64_t flush_counter = 0;
  std::uint64_t frame_counter = 0;
  std::uint64_t version_counter = 0;
  std::uint64_t scope_serial_counter = 0;
  bool operator==(const RuntimeCounters&) const = default;
};
RuntimeCounters runtime_counters();

// Builds this thread's runtime members (when not yet torn down). A thread-local of another module
// whose release can end scopes calls it before it is first built, so that it is torn down before
// the runtime members it needs.
void touch_runtime_members();

// The runtime of this thread: each accessor reaches one member, a thread_local of its own.
struct ReactiveRuntime {
  static Guarded<std::optional<OwnerRef>>& current_owner();
  static Guarded<std::optional<TrackingFrame>>& tracking_frame();
  static Guarded<Fifo<NodeRef>>& pending_effects();
  // The snapshots of the scopes being torn down right now, innermost last.
  static Guarded<std::vector<OwnerSnapshot>>& disposal_contexts();
  static Guarded<FactoryBuildState>& factory_build();
  static Guarded<FactoryBuildState>* try_factory_build();

  // Running computations; Signal reads during a Component setup are allowed only above zero.
  static std::uint32_t& computation_depth();
  // Open batches; effects flush only at zero.
  static std::uint32_t& batch_depth();
  static bool& flushing();
  static std::uint64_t& flush_counter();
  static std::uint64_t& frame_counter();
  static std::uint64_t& version_counter();
  static std::uint64_t& scope_serial_counter();
};

}  // namespace vesk_ui
