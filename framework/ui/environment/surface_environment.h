#pragma once
// A surface's environment as views read it: the snapshot the host's queued changes are applied to
// once per frame, and the three Signals it is published through, so that a view re-runs only when
// what it read changed.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/ui/environment/environment_change.h"
#include "framework/ui/guarded.h"
#include "framework/ui/signal.h"

namespace vesk_ui {

// Someone interested in some kinds of change, reported by name when one of them changed.
struct EnvironmentSubscription {
  std::string name;
  std::set<std::uint8_t> kinds;
};

struct SurfaceEnvironment {
  std::vector<QueuedEnvironmentChange> pending;
  EnvironmentSnapshot snapshot;
  std::map<std::string, EnvironmentSubscription> subscriptions;
  Signal<std::optional<std::uint64_t>> revision_signal;
  Signal<InputModality> input_modality_signal;
  Signal<EnvironmentSnapshot> snapshot_signal;
};

// The default environment with its three Signals created on the current owner (disposed with it).
SurfaceEnvironment surface_environment_new();

// The environment record as a surface holds it: a second borrow while one is alive stops the
// program.
using SurfaceEnvironmentCell = Guarded<SurfaceEnvironment>;

// What one update changed.
struct EnvironmentUpdate {
  // The subscriptions that watch a changed kind, in map order.
  std::vector<std::string> subscriptions;
  std::uint64_t stamp = 0;
  std::uint64_t revision = 0;
  std::set<std::uint8_t> changed_kinds;
};

// Applies every pending change in queue order to a copy of the snapshot stamped `stamp`, counts the
// revision up (saturating) when anything changed, stores the copy and writes the three Signals
// (each write skipped when its value is equal).
EnvironmentUpdate update_surface_environment(SurfaceEnvironment& environment, std::uint64_t stamp);

}  // namespace vesk_ui

template <>
struct vesk::TypeName<std::optional<std::uint64_t>> : vesk::NamedAs<"std::optional<std::uint64_t>"> {};
