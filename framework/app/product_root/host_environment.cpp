/*
 * Carries host-side changes of viewport, locale and reduced motion into a product root. Each
 * refresh compares the wanted value with the published snapshot, takes the group's next revision
 * and hands an entry to the write function. That function makes its checks first, then records the
 * revision, publishes, and derives direction, flags, text context and theme from the new snapshot.
 * The apply state spans all windows, while revisions are kept per root.
 */
#include "framework/app/product_root/host_environment.h"

#include <limits>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "framework/app/product_root/host_sync.h"
#include "framework/app/product_root/reduced_motion.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/text/fonts/cjk_class.h"
#include "framework/base/diagnostics.h"

namespace vesk_app {
namespace {

// The cases follow the order of the alternatives in `HostEnvironmentValue`, as does the switch
// over the replaced value; reordering the variant means changing both. The names must equal those
// `environment_group_of` returns.
std::string_view group_of_value(const HostEnvironmentValue& value) {
  switch (value.index()) {
    case 0:
      return "viewport";
    case 1:
      return "locale";
    default:
      return "accessibility";
  }
}

// The locale fields the host writes; the script only decides the direction.
bool same_written_locale(const vesk_ui::LocaleEnvironment& a, const vesk_ui::LocaleEnvironment& b) {
  // The script is left out because it is not published. Going from "zh-Hans-CN" to "zh-Hant-CN"
  // keeps language, region and direction, so it causes no write.
  return a.language == b.language && a.region == b.region && a.right_to_left == b.right_to_left &&
         a.calendar == b.calendar && a.numbering_system == b.numbering_system;
}

}  // namespace

std::expected<HostEnvironmentWrite, TargetTagError> write_host_environment(ProductRoot& root,
                                                                          HostEnvironmentEntry entry) {
  const std::string_view group = environment_group_of(entry.target_tag);
  if (group.empty()) return std::unexpected(TargetTagError{entry.target_tag, "the host writes no such target"});
  if (group_of_value(entry.value) != group) {
    return std::unexpected(TargetTagError{entry.target_tag, "the value belongs to another group"});
  }
  HostEnvironmentRevisions& revisions = root.environment.revisions;
  // An equal revision is refused too: with 4 stored, 4 fails and 5 passes. A group without an
  // entry accepts any first revision, even 0.
  if (const auto current = revisions.find(group); current != revisions.end() && entry.revision <= current->second) {
    return std::unexpected(TargetTagError{entry.target_tag, "the revision does not advance"});
  }
  // A root built without its surface still refuses what the surface would refuse.
  vesk_ui::SurfaceEnvironmentCell* surface = root.surface ? root.surface->environment.get() : nullptr;
  {
    std::vector<vesk_ui::QueuedEnvironmentChange> unpublished;
    // This borrow ends with the block, so it never overlaps the snapshot reads or the second
    // `borrow_mut` further down.
    std::optional<vesk_ui::SurfaceEnvironmentCell::Mut> borrowed;
    if (surface != nullptr) borrowed.emplace(surface->borrow_mut());
    auto queued = vesk_ui::queue_environment_change(borrowed ? (*borrowed)->pending : unpublished,
                                                    {entry.target_tag, environment_change_of(entry.value), 1});
    // Returning before the revision is recorded leaves the same revision usable for a later entry.
    if (!queued) return std::unexpected(std::move(queued.error()));
  }

  // What the group held before: the published value, which this write's update replaces.
  const vesk_ui::EnvironmentSnapshot before = environment_snapshot(root);
  HostEnvironmentValue replaced;
  switch (entry.value.index()) {
    case 0:
      replaced = before.viewport;
      break;
    case 1:
      // The snapshot's locale carries no script, so the replaced value reports an empty one.
      replaced = HostLocaleValue{before.locale, {}};
      break;
    default:
      replaced = before.accessibility;
      break;
  }
  revisions.insert_or_assign(std::string(group), entry.revision);
  // Stops at the largest value instead of wrapping to 0, which would make the stamp run backwards.
  if (root.environment_revision != std::numeric_limits<std::uint64_t>::max()) root.environment_revision += 1;
  vesk_ui::EnvironmentUpdate update;
  if (surface != nullptr) update = vesk_ui::update_surface_environment(*surface->borrow_mut(), root.environment_revision);

  // Read again after publishing: everything below derives from what the environment now holds, not
  // from the entry. It runs for an accepted write of any group.
  const vesk_ui::EnvironmentSnapshot environment = environment_snapshot(root);
  // The direction goes to the UI host and its interaction state before the root's style is
  // written, so that the write and the next frame's layout agree on it.
  const std::uint8_t direction = environment_layout_direction(environment.locale);
  root.ui_host.layout_direction = direction;
  root.ui_host.interaction.layout_direction = direction;
  UiHost::write_root_direction(root.ui_host);
  root.reduced_motion_applied = environment.accessibility.reduced_motion;
  root.ui_host.reduced_motion = environment.accessibility.reduced_motion ? 1 : 0;
  const Accessibility accessibility = pack_accessibility(environment);
  for_each_hosted_world(root, [&](vesk_ecs::World& world) { insert_accessibility_resource(world, accessibility); });

  const std::string tag = host_locale_tag(environment.locale.language, environment.locale.region);
  // A viewport or accessibility write passes here as well, so both rebuilds depend on a comparison
  // and not on the entry's group.
  if (vesk_text::cjk_class_of_locale(tag) != root.ui_host.text_context.cjk_class) ui_host_refresh_text_context(root);
  if (root.theme_source.locale_dependent() && root.last_theme_locale_tag != tag) refresh_theme(root);
  return HostEnvironmentWrite{std::move(replaced), std::move(update)};
}

void apply_reduced_motion(HostEnvironmentApplyState& state, std::span<HostWindowLink> windows) {
  // Any state other than On counts as no reduction.
  const bool reduce = reduced_motion_state() == ReducedMotionState::On;
  if (reduce == state.reduced_motion) return;
  // Recorded before the windows are visited, so a refused write is reported once and not tried
  // again on the next call.
  state.reduced_motion = reduce;
  for (HostWindowLink& window : windows) {
    ProductRoot& root = *window.root;
    const HostAccessibilityValue current = environment_snapshot(root).accessibility;
    // The flag the root last applied and the published one are tested separately; either being out
    // of step is enough for a write.
    if (reduce != root.reduced_motion_applied || reduce != current.reduced_motion) {
      // A write replaces the whole group, so starting from the current value keeps its other flag.
      HostAccessibilityValue value = current;
      value.reduced_motion = reduce;
      const std::uint64_t revision = next_environment_revision(root.environment.revisions, "accessibility");
      auto written = write_host_environment(root, {std::string(kReducedMotionTag), value, revision});
      if (!written) vesk::diagnostic(fmt::format("vesk: {}: {}", kReducedMotionTag, debug_text(written.error())));
    }
    // Asked for even when this window needed no write. The test matters because calling an empty
    // `std::function` throws.
    if (window.request_redraw) window.request_redraw();
  }
}

void apply_system_locale(HostEnvironmentApplyState& state, std::span<HostWindowLink> windows) {
  const std::optional<std::string> tag = system_locale();
  // An emptied slot does not undo the last locale. The comparison is on the raw text: "de_DE"
  // after "de-DE" gets past it, but parses to the same locale, so the windows are only redrawn.
  if (!tag || tag == state.locale_tag) return;
  state.locale_tag = tag;
  const HostLocaleValue value = parse_locale_tag(*tag);
  for (HostWindowLink& window : windows) {
    ProductRoot& root = *window.root;
    if (!same_written_locale(environment_snapshot(root).locale, value)) {
      const std::uint64_t revision = next_environment_revision(root.environment.revisions, "locale");
      auto written = write_host_environment(root, {std::string(kSystemLocaleTag), value, revision});
      if (!written) vesk::diagnostic(fmt::format("vesk: host.system.locale `{}`: {}", *tag, debug_text(written.error())));
    }
    if (window.request_redraw) window.request_redraw();
  }
}

void sync_root_viewport(ProductRoot& root) {
  const HostViewportInput input = host_viewport_input(root.ui_host, 0);
  HostViewportValue value;
  value.width = input.width;
  value.height = input.height;
  const HostViewportValue current = environment_snapshot(root).viewport;
  // Carried over from the published viewport, so this function neither changes the scale factors
  // nor writes because of them.
  value.scale_factors = current.scale_factors;
  value.insets = input.insets;
  // Done before the early return, so the logical size is set even when the environment already
  // matches.
  set_logical_size(root);
  // Without this return an unchanged viewport would use up a revision and rerun every refresh of
  // the write.
  if (current == value) return;
  const std::uint64_t revision = next_environment_revision(root.environment.revisions, "viewport");
  auto written = write_host_environment(root, {std::string(kViewportTag), value, revision});
  if (!written) vesk::diagnostic(fmt::format("vesk: host.viewport: {}", debug_text(written.error())));
}

}  // namespace vesk_app
