/*
 * Turns the queued changes into one new snapshot per update and publishes it. An update takes the
 * pending changes out of the record first, so each is applied once. It builds the next snapshot
 * aside, works out which subscriptions watch a changed kind, stores the snapshot and then sets the
 * Signals from it.
 */
#include "framework/ui/environment/surface_environment.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "framework/base/overloaded.h"

namespace vesk_ui {
namespace {

// A change replaces its whole record rather than merging into it: a viewport report that sets just
// the width also brings its default height of 720. The two input changes go to separate fields.
void apply_change(EnvironmentSnapshot& snapshot, EnvironmentChange change) {
  std::visit(vesk::Overloaded{
                 [&](ViewportEnvironment&& value) { snapshot.viewport = std::move(value); },
                 [&](LocaleEnvironment&& value) { snapshot.locale = std::move(value); },
                 [&](InputModalityEnvironment&& value) { snapshot.input_modality = value.modality; },
                 [&](LastInputEnvironment&& value) { snapshot.last_input = value.modality; },
                 [&](AccessibilityEnvironment&& value) { snapshot.accessibility = std::move(value); },
                 [&](ResourcesEnvironment&& value) { snapshot.resources = value; },
                 [&](HostCapabilitiesEnvironment&& value) { snapshot.host_capabilities = std::move(value); },
             },
             std::move(change));
}

}  // namespace

SurfaceEnvironment surface_environment_new() {
  EnvironmentSnapshot snapshot;
  // Empty rather than 0, so "no update yet" differs from an update that ended at revision 0.
  Signal<std::optional<std::uint64_t>> revision(std::nullopt);
  Signal<InputModality> modality(snapshot.input_modality);
  Signal<EnvironmentSnapshot> published(snapshot);
  return SurfaceEnvironment{{}, std::move(snapshot), {}, revision, modality, published};
}

EnvironmentUpdate update_surface_environment(SurfaceEnvironment& environment, std::uint64_t stamp) {
  EnvironmentSnapshot next = environment.snapshot;
  next.stamp = stamp;

  std::set<std::uint8_t> changed;
  std::vector<QueuedEnvironmentChange> pending = std::exchange(environment.pending, {});
  for (QueuedEnvironmentChange& entry : pending) {
    // The kind must be read here, before the change is moved from below.
    const EnvironmentKind kind = kind_of(entry.change);
    const std::string name(kind_name(kind));
    next.sources.insert_or_assign(name, std::move(entry.source));
    next.reported_kinds.insert(name);
    changed.insert(static_cast<std::uint8_t>(kind));
    apply_change(next, std::move(entry.change));
  }
  // Counted once per update, not per change, and a report equal to the old value counts too. At
  // the maximum it stays put instead of wrapping to 0.
  if (!changed.empty() && next.revision != std::numeric_limits<std::uint64_t>::max()) next.revision += 1;

  EnvironmentUpdate update;
  for (const auto& [key, subscription] : environment.subscriptions) {
    const bool watched = std::ranges::any_of(subscription.kinds, [&](std::uint8_t kind) { return changed.contains(kind); });
    if (watched) update.subscriptions.push_back(subscription.name);
  }

  environment.snapshot = std::move(next);
  const EnvironmentSnapshot& current = environment.snapshot;
  environment.revision_signal.set(current.revision);
  environment.input_modality_signal.set(current.input_modality);
  environment.snapshot_signal.set(current);

  update.stamp = current.stamp;
  update.revision = current.revision;
  update.changed_kinds = std::move(changed);
  return update;
}

}  // namespace vesk_ui
