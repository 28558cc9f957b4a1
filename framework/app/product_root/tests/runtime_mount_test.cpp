/*
 * Exercises the steps below a whole frame: mounting descriptors in a tree, binding Runtime Views
 * to a Surface profile, refreshing a view's graph and extracting the graph of a mounted root.
 * Mounting replaces slots in the tree in place and returns one entry per Runtime; binding and
 * refreshing then work on the payload stored in a view's element. Extraction needs a root that was
 * mounted by a frame after its profile was bound, and caches its last good result in that root.
 * Scripted descriptors and views supply the failures, and most checks compare exact error texts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/product_root/root_mount.h"
#include "framework/app/product_root/runtime_extraction.h"
#include "framework/app/product_root/runtime_mount.h"
#include "framework/app/product_root/tests/mount_fixture.h"
#include "framework/app/product_root/ui_host.h"

namespace vesk_app {
namespace {

using testing::CallLog;
using testing::node;

// Marks an element as belonging to the given Owner. Slots below it are then mounted under that
// Owner instead of the one passed to mount_runtime_descriptors.
vesk_ui::Element with_owner(vesk_ui::Element element, vesk_ui::OwnerId owner) {
  element.scope = vesk_ui::ScopePair{0, owner.id, owner.generation};
  return element;
}

// The caller picks the id because a merge may number resources anew, and a test needs a value that
// it can tell apart from the new one.
SurfaceResource buffer_resource(std::uint32_t id) {
  SurfaceResource resource;
  resource.name = "buffer";
  resource.size = 64;
  resource.id = ResourceId{id};
  return resource;
}

TEST(RuntimeDescriptors, MountWithRollbackAndTheirErrorTexts) {
  const vesk_ui::OwnerId root_owner{0, 1};
  struct Case {
    const char* what;
    std::function<vesk_ui::Element(const CallLog&)> tree;
    // The whole error text, or none when the walk mounts.
    std::optional<std::string> error;
    // The complete log in order, so a call that is missing, added or out of place fails the case.
    std::vector<std::string> calls;
    // One Owner per returned entry, in mount order. It is compared only when the walk succeeds, so
    // it stays empty in the failing cases.
    std::vector<vesk_ui::OwnerId> entry_owners;
  };
  const std::vector<Case> cases = {
      {"a slot with two descriptors",
       [](const CallLog& log) {
         // The count is checked before the slot mounts anything: neither b nor c appears in the
         // calls, and only a has to be rolled back.
         return node("root", testing::slot(testing::descriptor("a", log)),
                     testing::slot({testing::descriptor("b", log), testing::descriptor("c", log)}));
       },
       "Runtime mount failed at Component Embed under OwnerId { id: 0, generation: 1 }: one Runtime descriptor node "
       "must own exactly one descriptor, got 2",
       {"mount:a", "unmount:a"},
       {}},
      {"sibling slots sharing a name under one Owner",
       [](const CallLog& log) {
         // The second n is refused before its mount is called, so the log shows a single mount
         // followed by its rollback.
         return node("root", testing::slot(testing::descriptor("n", log)), testing::slot(testing::descriptor("n", log)));
       },
       "Runtime mount failed at Component Embed under OwnerId { id: 0, generation: 1 }: duplicate Runtime slot `n` "
       "for one Owner; sibling Runtimes must be authored inside a component",
       {"mount:n", "unmount:n"},
       {}},
      {"the same slots under two Owners of their own",
       [](const CallLog& log) {
         // The name is the same as in the case before, but a slot's name has to be unique only
         // within one Owner. Under {4, 1} and {5, 1} both mount.
         return node("root", with_owner(node("first", testing::slot(testing::descriptor("n", log))), {4, 1}),
                     with_owner(node("second", testing::slot(testing::descriptor("n", log))), {5, 1}));
       },
       std::nullopt,
       {"mount:n", "mount:n"},
       {{4, 1}, {5, 1}}},
      {"a replacement holding another slot",
       [](const CallLog& log) {
         // The walk goes on into the element that replaced a slot. The inner slot mounts after the
         // outer one and, with no Owner in between, under the same {0, 1}.
         auto outer = testing::descriptor("outer", log);
         auto inner = testing::descriptor("inner", log);
         outer->replacement = [inner] { return node("wrap", testing::slot(inner)); };
         return node("root", testing::slot(outer));
       },
       std::nullopt,
       {"mount:outer", "mount:inner"},
       {{0, 1}, {0, 1}}},
      {"failed unmounts during the rollback",
       [](const CallLog& log) {
         // The rollback runs newest first and does not stop at a failure: b reports jammed, a is
         // still unmounted and reports stuck, and both follow the original error. The descriptor c
         // logged its call but was refused, so it has no mount to undo.
         auto stuck = testing::descriptor("a", log);
         stuck->unmount_error = "stuck";
         auto jammed = testing::descriptor("b", log);
         jammed->unmount_error = "jammed";
         auto refused = testing::descriptor("c", log);
         refused->error = "refused";
         return node("root", testing::slot(stuck), testing::slot(jammed), testing::slot(refused, "Player"));
       },
       "Runtime mount failed at Component Player under OwnerId { id: 0, generation: 1 }: refused; rollback failures: "
       "b: jammed | a: stuck",
       {"mount:a", "mount:b", "mount:c", "unmount:b", "unmount:a"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CallLog log = testing::call_log();
    vesk_ui::Element tree = c.tree(log);
    // The tree is changed in place. root_owner applies to slots that have no Owner of their own
    // above them in the tree.
    std::expected<std::vector<RuntimeViewEntry>, RuntimeDescriptorError> mounted =
        mount_runtime_descriptors(tree, CoordinatorId{}, root_owner);
    EXPECT_EQ(*log, c.calls);
    if (c.error) {
      ASSERT_FALSE(mounted.has_value());
      EXPECT_EQ(to_string(mounted.error()), *c.error);
      // A failed walk returns no entries, so there are no Owners to compare.
      continue;
    }
    ASSERT_TRUE(mounted.has_value()) << to_string(mounted.error());
    std::vector<vesk_ui::OwnerId> owners;
    for (const RuntimeViewEntry& entry : *mounted) owners.push_back(entry.owner);
    EXPECT_EQ(owners, c.entry_owners);
  }
}

TEST(RuntimeDescriptors, ReplacementTakesTheSlotsPlaceWithItsThemeAndTheMountContext) {
  const CallLog log = testing::call_log();
  auto shown = testing::descriptor("player", log);
  vesk_ui::Element authored = testing::slot(shown);
  const auto theme = std::make_shared<const vesk_ui::theme::Theme>();
  // The theme is set on the slot's own element, which mounting takes out of the tree. It has to be
  // carried over to the replacement or it would be lost.
  authored.style.set_theme(theme);
  vesk_ui::Element tree = node("root", node("box", std::move(authored)));
  const CoordinatorId product = product_root_new("p").coordinator;

  std::expected<std::vector<RuntimeViewEntry>, RuntimeDescriptorError> mounted =
      mount_runtime_descriptors(tree, product, {2, 3});
  ASSERT_TRUE(mounted.has_value());
  const vesk_ui::Element& replaced = tree.children[0].children[0];
  EXPECT_EQ(replaced.name_text(), "shown:player");
  // A null result shows that the element is no longer a slot, so walking the tree again would not
  // find this Runtime a second time.
  EXPECT_EQ(runtime_slot_of(replaced), nullptr);
  EXPECT_EQ(replaced.style.theme(), theme);
  ASSERT_EQ(shown->contexts.size(), 1U);
  EXPECT_EQ(shown->contexts[0].product_root, product);
  EXPECT_EQ(shown->contexts[0].version, 1U);
  // The slot has no Owner above it in the tree, so the descriptor receives the {2, 3} passed to
  // the call.
  EXPECT_EQ(shown->owners, (std::vector<vesk_ui::OwnerId>{{2, 3}}));
}

TEST(RuntimeViews, RebindingAfterAFailedBindingClearsTheStoredError) {
  const ProductRoot root = product_root_new("p");
  auto view = std::make_shared<testing::ScriptedView>();
  view->bind_error = "no surface yet";
  const vesk_ui::Element tree = node("root", runtime_view_element(view));
  // The reference points into the tree, so the tree has to outlive it. Binding changes the payload
  // even though the tree is const.
  RuntimeViewPayload& payload = *as_runtime_view(tree.children[0]);

  std::expected<void, std::string> first = bind_runtime_views(tree, testing::valid_profile(root), 1);
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error(), "no surface yet");
  EXPECT_EQ(payload.last_error, "no surface yet");
  EXPECT_FALSE(payload.bound_profile.has_value());

  // Only the cause of the failure is removed. The stored error stays in the payload until the next
  // binding succeeds.
  view->bind_error.reset();
  // Plants an old graph so that the check below can show that binding drops it; a graph made for
  // the earlier binding must not outlive it.
  payload.mount_state = ViewSurfaceGraph{};
  ASSERT_TRUE(bind_runtime_views(tree, testing::valid_profile(root), 2).has_value());
  EXPECT_FALSE(payload.last_error.has_value());
  EXPECT_EQ(payload.bound_profile, testing::valid_profile(root));
  EXPECT_FALSE(payload.mount_state.has_value());
  // The refused attempt counts too: one failed and one successful binding make two.
  EXPECT_EQ(view->binds, 2);
}

TEST(RuntimeViews, RefreshKeepsAValidGraphAndStoresEveryFailure) {
  const ProductRoot root = product_root_new("p");
  const SurfaceProfile profile = testing::valid_profile(root);
  auto view = std::make_shared<testing::ScriptedView>();
  const vesk_ui::Element tree = node("root", runtime_view_element(view));
  RuntimeViewPayload& payload = *as_runtime_view(tree.children[0]);

  view->make_graph = [](const GraphStamp& stamp) -> std::expected<ViewSurfaceGraph, std::string> {
    ViewSurfaceGraph graph;
    graph.stamp = stamp;
    graph.resources.push_back(buffer_resource(9));
    return graph;
  };
  std::expected<const ViewSurfaceGraph*, std::string> refreshed = refresh_view_graph(payload, profile, 4);
  ASSERT_TRUE(refreshed.has_value()) << refreshed.error();
  // The result points at the graph stored in the payload and is not a copy, so it must not be used
  // after mount_state is replaced or reset.
  EXPECT_EQ(*refreshed, &*payload.mount_state);
  ASSERT_EQ(payload.mount_state->resources.size(), 1U);
  // The view named its only resource 9, and the stored graph has it as 1, so the ids in a
  // refreshed graph are not those the view chose.
  EXPECT_EQ(payload.mount_state->resources[0].id, ResourceId{1});
  EXPECT_EQ(payload.mount_state->stamp.epoch, 4U);

  struct Case {
    const char* what;
    std::function<std::expected<ViewSurfaceGraph, std::string>(const GraphStamp&)> graph;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"the view's own error",
       [](const GraphStamp&) -> std::expected<ViewSurfaceGraph, std::string> { return std::unexpected("gone"); },
       "gone"},
      {"a graph made for another epoch",
       [](const GraphStamp& stamp) -> std::expected<ViewSurfaceGraph, std::string> {
         ViewSurfaceGraph graph;
         graph.stamp = stamp;
         // The refresh below asks for epoch 4 and the view answers with 5, which is refused as a
         // stale plan.
         graph.stamp.epoch += 1;
         return graph;
       },
       "RenderGraph merge: StalePlan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A graph is put in place before each failure, so that the last check shows it being dropped
    // and not merely absent from the start.
    payload.mount_state = ViewSurfaceGraph{};
    view->make_graph = c.graph;
    std::expected<const ViewSurfaceGraph*, std::string> failed = refresh_view_graph(payload, profile, 4);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), c.error);
    EXPECT_EQ(payload.last_error, c.error);
    EXPECT_FALSE(payload.mount_state.has_value());
  }
}

// A root with a Runtime View whose graph holds one resource, mounted against its bound profile.
ProductRoot mounted_root_with_view(std::shared_ptr<testing::ScriptedView> view) {
  ProductRoot root = product_root_new("p");
  // The profile has to be bound before the frame, because a Runtime View without one fails the
  // mount. EXPECT is used because the ASSERT macros return without a value and cannot stand in a
  // function that returns one.
  EXPECT_TRUE(bind_surface_profile(root, testing::valid_profile(root)).has_value());
  const CallLog log = testing::call_log();
  root.root_element = node("root", testing::slot(testing::view_descriptor("scene", log, std::move(view))));
  UiHost::sync_frame(root);
  EXPECT_TRUE(root.mounted);
  return root;
}

TEST(RuntimeViewExtraction, NeedsTheExactBoundProfileAndAMountedTree) {
  struct Case {
    const char* what;
    // Runs after a successful mount and spoils one condition, either in the root or in the profile
    // given to the extraction.
    std::function<void(ProductRoot&, std::optional<SurfaceProfile>&)> arrange;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no bound profile",
       [](ProductRoot& root, std::optional<SurfaceProfile>&) { root.bound_profile.reset(); },
       "Runtime View extraction requires the exact bound Surface profile"},
      {"no current profile", [](ProductRoot&, std::optional<SurfaceProfile>& current) { current.reset(); },
       "Runtime View extraction requires the exact bound Surface profile"},
      {"one capability record differs",
       [](ProductRoot&, std::optional<SurfaceProfile>& current) {
         // current is a copy, so the root's bound profile stays as it was. One added byte in one
         // capability record is enough to make the two unequal. This relies on the valid profile
         // having at least one capability.
         current->capabilities.begin()->second.encoded.push_back(1);
       },
       "Runtime View extraction requires the exact bound Surface profile"},
      {"the mounted flag clear", [](ProductRoot& root, std::optional<SurfaceProfile>&) { root.mounted = false; },
       "Runtime View tree is not mounted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProductRoot root = mounted_root_with_view(std::make_shared<testing::ScriptedView>());
    std::optional<SurfaceProfile> current = root.bound_profile;
    c.arrange(root, current);
    std::expected<ViewSurfaceGraph, std::string> extracted = extract_runtime_view(root, current, 3);
    ASSERT_FALSE(extracted.has_value());
    EXPECT_EQ(extracted.error(), c.error);
    // A refused extraction must not leave a cache entry that a later reader could take for a
    // result.
    EXPECT_FALSE(root.extraction_cache.has_value());
  }
}

// A tree without Runtime Views is not an error. It gives a graph with no resources and no passes,
// which is cached with its epoch like any other.
TEST(RuntimeViewExtraction, APlainMountedTreeGivesAnEmptyValidGraph) {
  ProductRoot root = product_root_new("p");
  testing::bind_valid_profile(root);
  root.root_element = node("root", vesk_ui::Element::with_name("text"));
  UiHost::sync_frame(root);
  ASSERT_TRUE(root.mounted);

  std::expected<ViewSurfaceGraph, std::string> extracted = extract_runtime_view(root, root.bound_profile, 3);
  ASSERT_TRUE(extracted.has_value()) << extracted.error();
  EXPECT_TRUE(extracted->resources.empty() && extracted->passes.empty());
  ASSERT_TRUE(root.extraction_cache.has_value());
  EXPECT_EQ(root.extraction_cache->epoch, 3U);
}

TEST(RuntimeViewExtraction, AValidGraphReplacesTheCacheWithItsEpochAndRebindingClearsIt) {
  auto view = std::make_shared<testing::ScriptedView>();
  view->make_graph = [](const GraphStamp& stamp) -> std::expected<ViewSurfaceGraph, std::string> {
    ViewSurfaceGraph graph;
    graph.stamp = stamp;
    graph.resources.push_back(buffer_resource(1));
    return graph;
  };
  // The root and the test share the view, so a make_graph assigned later takes effect in the tree
  // that is already mounted.
  ProductRoot root = mounted_root_with_view(view);

  // Two epochs in a row show that the second extraction replaces the entry of the first instead of
  // keeping it.
  for (const std::uint64_t epoch : {5U, 6U}) {
    std::expected<ViewSurfaceGraph, std::string> extracted = extract_runtime_view(root, root.bound_profile, epoch);
    ASSERT_TRUE(extracted.has_value()) << extracted.error();
    ASSERT_TRUE(root.extraction_cache.has_value());
    EXPECT_EQ(root.extraction_cache->epoch, epoch);
    EXPECT_EQ(root.extraction_cache->profile, profile_stamp(*root.bound_profile));
    EXPECT_EQ(root.extraction_cache->graph, *extracted);
    EXPECT_EQ(extracted->resources.size(), 1U);
  }

  // A graph that no longer checks out against the profile leaves the last good extraction cached.
  view->make_graph = [](const GraphStamp& stamp) -> std::expected<ViewSurfaceGraph, std::string> {
    ViewSurfaceGraph graph;
    graph.stamp = stamp;
    SurfaceResource needs = buffer_resource(1);
    // Only the requirement differs from the graph that passed before, so the profile check is what
    // refuses this one.
    needs.capability = CapabilityRequirement{"missing", CapabilityId{}, {}};
    graph.resources.push_back(needs);
    return graph;
  };
  std::expected<ViewSurfaceGraph, std::string> refused = extract_runtime_view(root, root.bound_profile, 7);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("RenderGraph "));
  // The attempt for epoch 7 failed, so the entry of epoch 6 stays. This differs from
  // refresh_view_graph, which drops the payload's stored graph on failure.
  EXPECT_EQ(root.extraction_cache->epoch, 6U);

  SurfaceProfile other = testing::valid_profile(root, 2);
  // A cached graph was checked against the profile bound at that time, so binding another one has
  // to clear it.
  ASSERT_TRUE(bind_surface_profile(root, other).has_value());
  EXPECT_FALSE(root.extraction_cache.has_value());
}

}  // namespace
}  // namespace vesk_app
