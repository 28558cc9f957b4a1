/*
 * Gives each thread its own reactive state: guarded members reached through ThreadMember, and
 * plain thread_local counters. Each guarded member has a tag whose before_first_use touches the
 * member that must outlive it, so the first use of one builds the chain beneath it first. C++
 * destroys a thread's variables in the reverse order of their construction, which turns that build
 * order into the teardown order. The accessors only hand out references; borrowing and counting
 * are up to the callers.
 */
#include "framework/ui/runtime.h"

#include "framework/base/fatal.h"
#include "framework/ui/thread_member.h"

namespace vesk_ui {

void thread_member_destroyed() { vesk::fatal(thread_member_destroyed_message); }

namespace {

// Built in this order and so torn down in the reverse one: releasing the current owner, a
// tracking frame or a queued effect can end scopes, whose teardown runs cleanups that record
// disposal contexts, read the factory site and queue effects.
struct DisposalContextsTag {
  // The end of the chain: the disposal contexts need no other member, so they are built first and
  // torn down last.
  static void before_first_use() {}
};
struct FactoryBuildTag {
  static void before_first_use() { ThreadMember<DisposalContextsTag, Guarded<std::vector<OwnerSnapshot>>>::try_get(); }
};
struct PendingEffectsTag {
  static void before_first_use() { ThreadMember<FactoryBuildTag, Guarded<FactoryBuildState>>::try_get(); }
};
struct TrackingFrameTag {
  static void before_first_use() { ThreadMember<PendingEffectsTag, Guarded<Fifo<NodeRef>>>::try_get(); }
};
struct CurrentOwnerTag {
  static void before_first_use() { ThreadMember<TrackingFrameTag, Guarded<std::optional<TrackingFrame>>>::try_get(); }
};

thread_local std::uint32_t computation_depth_value = 0;
thread_local std::uint32_t batch_depth_value = 0;
thread_local bool flushing_value = false;
thread_local std::uint64_t flush_counter_value = 0;
thread_local std::uint64_t frame_counter_value = 0;
thread_local std::uint64_t version_counter_value = 0;
thread_local std::uint64_t scope_serial_counter_value = 0;

}  // namespace

Guarded<std::optional<OwnerRef>>& ReactiveRuntime::current_owner() {
  return ThreadMember<CurrentOwnerTag, Guarded<std::optional<OwnerRef>>>::get();
}
Guarded<std::optional<TrackingFrame>>& ReactiveRuntime::tracking_frame() {
  return ThreadMember<TrackingFrameTag, Guarded<std::optional<TrackingFrame>>>::get();
}
Guarded<Fifo<NodeRef>>& ReactiveRuntime::pending_effects() {
  return ThreadMember<PendingEffectsTag, Guarded<Fifo<NodeRef>>>::get();
}
Guarded<std::vector<OwnerSnapshot>>& ReactiveRuntime::disposal_contexts() {
  return ThreadMember<DisposalContextsTag, Guarded<std::vector<OwnerSnapshot>>>::get();
}
Guarded<FactoryBuildState>& ReactiveRuntime::factory_build() {
  return ThreadMember<FactoryBuildTag, Guarded<FactoryBuildState>>::get();
}
Guarded<FactoryBuildState>* ReactiveRuntime::try_factory_build() {
  return ThreadMember<FactoryBuildTag, Guarded<FactoryBuildState>>::try_get();
}

std::uint32_t& ReactiveRuntime::computation_depth() { return computation_depth_value; }
std::uint32_t& ReactiveRuntime::batch_depth() { return batch_depth_value; }
bool& ReactiveRuntime::flushing() { return flushing_value; }
std::uint64_t& ReactiveRuntime::flush_counter() { return flush_counter_value; }
std::uint64_t& ReactiveRuntime::frame_counter() { return frame_counter_value; }
std::uint64_t& ReactiveRuntime::version_counter() { return version_counter_value; }
std::uint64_t& ReactiveRuntime::scope_serial_counter() { return scope_serial_counter_value; }

// Touching the current owner is enough, since its tag reaches the tracking frame, that one the
// pending effects, and so on down to the disposal contexts. A new member has to be linked into
// this chain to be covered here.
void touch_runtime_members() { ThreadMember<CurrentOwnerTag, Guarded<std::optional<OwnerRef>>>::try_get(); }

RuntimeCounters runtime_counters() {
  // Filled by position, in the order of the RuntimeCounters fields. Several neighbours share a
  // type, so two swapped entries would still compile.
  return {ReactiveRuntime::computation_depth(),   ReactiveRuntime::batch_depth(),   ReactiveRuntime::flushing(),
          ReactiveRuntime::flush_counter(),       ReactiveRuntime::frame_counter(), ReactiveRuntime::version_counter(),
          ReactiveRuntime::scope_serial_counter()};
}

}  // namespace vesk_ui
