// The surface environment: which reported changes are refused, and how an update applies the
// queue, counts the revision, reports subscriptions and writes the three Signals.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "framework/ui/environment/environment_change.h"
#include "framework/ui/environment/surface_environment.h"

namespace {

using namespace vesk_ui;

QueuedEnvironmentChange capabilities(std::string facet) {
  HostCapabilitiesEnvironment value;
  value.facets.insert(std::move(facet));
  return {"host.capabilities", value, 1};
}

QueuedEnvironmentChange viewport(std::string source, std::uint32_t width, std::uint64_t order) {
  ViewportEnvironment value;
  value.width = width;
  return {std::move(source), value, order};
}

// Each row goes onto a queue that already holds one entry, so a refusal must leave size 1 and an
// acceptance must give 2.
TEST(QueueEnvironmentChange, PlatformWordsAreRefusedAsATable) {
  struct Row {
    QueuedEnvironmentChange entry;
    std::string word;  // empty: accepted
    std::string reported;
  };
  AccessibilityEnvironment macos;
  macos.preference = "macos";
  std::vector<Row> rows;
  // Trimmed and lowercased this is "metal_shading", which starts with "metal_"; the diagnostic
  // still quotes the spaces and capitals.
  rows.push_back({capabilities(" Metal_Shading "), "metal", " Metal_Shading "});
  // Starts with "metal" but has no underscore or full stop after it, so it is accepted.
  rows.push_back({capabilities("metallic"), "", ""});
  // The word is at neither end; ".vulkan" in the middle is enough.
  rows.push_back({capabilities("gpu.vulkan.ext"), "vulkan", "gpu.vulkan.ext"});
  rows.push_back({capabilities("shading_GL"), "gl", "shading_GL"});
  // The accessibility preference is what gets checked; the source string takes no part in it.
  rows.push_back({{"host.os.reduced_motion", macos, 1}, "macos", "macos"});
  // The forms have no boundary on their far side: a word followed by "." or after "." matches.
  rows.push_back({capabilities("ui.global"), "gl", "ui.global"});
  // Refused because "ios." is found inside "radios.count".
  rows.push_back({capabilities("radios.count"), "ios", "radios.count"});
  rows.push_back({capabilities("touch"), "", ""});
  for (Row& row : rows) {
    SCOPED_TRACE(row.reported.empty() ? "accepted" : row.reported);
    std::vector<QueuedEnvironmentChange> queue;
    queue.push_back(viewport("host.viewport", 10, 1));
    const auto queued = queue_environment_change(queue, std::move(row.entry));
    if (row.word.empty()) {
      EXPECT_TRUE(queued.has_value());
      EXPECT_EQ(queue.size(), 2U);
      continue;
    }
    // An assertion rather than an expectation, because reading error() below is undefined when the
    // result holds a value.
    ASSERT_FALSE(queued.has_value());
    EXPECT_EQ(queued.error().tag, row.word);
    EXPECT_EQ(queued.error().diagnostic, "product branch key '" + row.reported + "' uses target/OS/vendor tag '" +
                                             row.word + "'; branch on semantic capability facets instead");
    EXPECT_EQ(queue.size(), 1U);
  }
}

// Keys arrive as 5, 1, 5, 0. The two entries with key 5 show the tie rule: b came before d and
// must stay before it.
TEST(QueueEnvironmentChange, SortsByOrderKeyKeepingArrivalOrderOnTies) {
  std::vector<QueuedEnvironmentChange> queue;
  ASSERT_TRUE(queue_environment_change(queue, viewport("b", 2, 5)));
  ASSERT_TRUE(queue_environment_change(queue, viewport("c", 3, 1)));
  ASSERT_TRUE(queue_environment_change(queue, viewport("d", 4, 5)));
  ASSERT_TRUE(queue_environment_change(queue, viewport("a", 1, 0)));
  std::vector<std::string> sources;
  for (const auto& entry : queue) sources.push_back(entry.source);
  EXPECT_EQ(sources, (std::vector<std::string>{"a", "c", "b", "d"}));
}

TEST(UpdateSurfaceEnvironment, LaterEqualKeyWinsAndSubscriptionsWatchingItAreReported) {
  SurfaceEnvironment environment = surface_environment_new();
  // The numbers are kinds: 0 is viewport, 1 locale, 4 accessibility. An update reports the names,
  // in the order of the map keys.
  environment.subscriptions["a"] = {"layout", {0}};
  environment.subscriptions["b"] = {"text", {1, 4}};
  environment.subscriptions["c"] = {"both", {1, 0}};
  // Both carry key 1, so they apply in arrival order and the second overwrites width 300 and the
  // source "first", while the revision rises by just one.
  ASSERT_TRUE(queue_environment_change(environment.pending, viewport("first", 300, 1)));
  ASSERT_TRUE(queue_environment_change(environment.pending, viewport("second", 400, 1)));

  const EnvironmentUpdate update = update_surface_environment(environment, 7);
  EXPECT_EQ(update.subscriptions, (std::vector<std::string>{"layout", "both"}));
  EXPECT_EQ(update.stamp, 7U);
  EXPECT_EQ(update.revision, 1U);
  EXPECT_EQ(update.changed_kinds, (std::set<std::uint8_t>{0}));
  EXPECT_TRUE(environment.pending.empty());
  EXPECT_EQ(environment.snapshot.viewport.width, 400U);
  EXPECT_EQ(environment.snapshot.sources.at("viewport"), "second");
  EXPECT_TRUE(environment.snapshot.reported_kinds.contains("viewport"));
  EXPECT_EQ(environment.revision_signal.get_untracked(), std::optional<std::uint64_t>(1));
  EXPECT_EQ(environment.snapshot_signal.get_untracked(), environment.snapshot);

  // Kinds 3 and 2 carry the same type of value but land in separate fields, so Keyboard and Touch
  // must not mix. No subscription above lists either kind.
  LastInputEnvironment keyboard{InputModality::Keyboard};
  ASSERT_TRUE(queue_environment_change(environment.pending, {"host.input", keyboard, 1}));
  InputModalityEnvironment touch{InputModality::Touch};
  ASSERT_TRUE(queue_environment_change(environment.pending, {"host.input", touch, 1}));
  const EnvironmentUpdate second = update_surface_environment(environment, 8);
  EXPECT_TRUE(second.subscriptions.empty());
  EXPECT_EQ(second.revision, 2U);
  EXPECT_EQ(second.changed_kinds, (std::set<std::uint8_t>{2, 3}));
  EXPECT_EQ(environment.snapshot.last_input, InputModality::Keyboard);
  EXPECT_EQ(environment.input_modality_signal.get_untracked(), InputModality::Touch);
  // Reported kinds add up across updates, so "viewport" is still here from the first one;
  // changed_kinds covers a single update.
  EXPECT_EQ(environment.snapshot.reported_kinds, (std::set<std::string, std::less<>>{"input_modality", "last_input", "viewport"}));
}

TEST(UpdateSurfaceEnvironment, AnEmptyQueueKeepsTheRevisionAndWritesNoEqualSignal) {
  SurfaceEnvironment environment = surface_environment_new();
  ASSERT_TRUE(queue_environment_change(environment.pending, viewport("host.viewport", 500, 1)));
  update_surface_environment(environment, 3);
  // Baselines taken after the first update, so the checks below count only the writes of later
  // ones.
  const auto revision_writes = environment.revision_signal.cell()->write_count;
  const auto modality_writes = environment.input_modality_signal.cell()->write_count;
  const auto snapshot_writes = environment.snapshot_signal.cell()->write_count;

  // Watches all seven kinds, yet must not be reported when nothing changed.
  environment.subscriptions["a"] = {"everything", {0, 1, 2, 3, 4, 5, 6}};
  // With the stamp 3 as before, the new snapshot equals the stored one in every field, so its
  // Signal is not written either.
  const EnvironmentUpdate same_stamp = update_surface_environment(environment, 3);
  EXPECT_EQ(same_stamp.revision, 1U);
  EXPECT_TRUE(same_stamp.changed_kinds.empty());
  EXPECT_TRUE(same_stamp.subscriptions.empty());
  EXPECT_EQ(environment.snapshot_signal.cell()->write_count, snapshot_writes);

  // A new stamp is part of the snapshot, so only that Signal is written.
  const EnvironmentUpdate new_stamp = update_surface_environment(environment, 4);
  EXPECT_EQ(new_stamp.revision, 1U);
  EXPECT_EQ(environment.snapshot.stamp, 4U);
  EXPECT_EQ(environment.revision_signal.cell()->write_count, revision_writes);
  EXPECT_EQ(environment.input_modality_signal.cell()->write_count, modality_writes);
  EXPECT_EQ(environment.snapshot_signal.cell()->write_count, snapshot_writes + 1);
}

TEST(UpdateSurfaceEnvironment, TheRevisionSaturates) {
  SurfaceEnvironment environment = surface_environment_new();
  // One step below the maximum: the first pass reaches it, and the second would wrap to 0 if the
  // count did not saturate. The second width must still be applied.
  environment.snapshot.revision = std::numeric_limits<std::uint64_t>::max() - 1;
  for (std::uint32_t width : {2U, 3U}) {
    ASSERT_TRUE(queue_environment_change(environment.pending, viewport("host.viewport", width, 1)));
    EXPECT_EQ(update_surface_environment(environment, 1).revision, std::numeric_limits<std::uint64_t>::max());
  }
  EXPECT_EQ(environment.snapshot.viewport.width, 3U);
}

TEST(UpdateSurfaceEnvironmentDeathTest, WritingTheSnapshotDuringItsBorrowStops) {
  SurfaceEnvironment environment = surface_environment_new();
  ASSERT_TRUE(queue_environment_change(environment.pending, viewport("host.viewport", 640, 1)));
  // The borrow lasts as long as the callback runs, and the update inside it reaches the snapshot
  // Signal's write after setting the other two. The death check runs its statement in a child
  // process, so the stop does not end the test run.
  EXPECT_DEATH(environment.snapshot_signal.with([&](const EnvironmentSnapshot&) {
    update_surface_environment(environment, 2);
  }),
               "vesk_ui::Signal: written while a `with` borrow of the same Signal is still active; finish the "
               "borrow before writing");
}

}  // namespace
