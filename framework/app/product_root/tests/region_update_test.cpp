/*
 * Drives a mounted region through later runs of its factory and checks what survives each one. A
 * test mounts the tree, changes what the factory will build, marks and queues the region, and
 * calls update_root_regions. Each child carries the number of the run that built it, so the tree
 * shows whether an old child was kept or a new one took its place. Owners, hosted applications,
 * nested regions and runtime children have to follow the child they belong to, and a refused or
 * throwing run has to leave the old output standing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/app/product_root/region_update.h"
#include "framework/app/product_root/runtime_mount.h"
#include "framework/app/product_root/tests/mount_fixture.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/ui/setup_context.h"

namespace vesk_app {
namespace {

using testing::CallLog;
using testing::node;

// One child of a region's output as the factory builds it: a Component carrying its own Owner,
// with an embedded runtime inside, so that every child owns an Owner and a hosted application.
struct ChildSpec {
  // A name starting with "@key:" makes the child keyed; any other name, such as "plain", leaves it
  // unkeyed. The same string names the child's descriptor, so it also appears in the call log.
  std::string key;
  bool nested_region = false;
};

class RegionUpdateTest : public ::testing::Test {
 protected:
  ProductRoot root = testing::root_named();
  CallLog log = testing::call_log();
  std::vector<ChildSpec> children = {{"@key:a"}, {"@key:b"}};
  // Counted on entry to the factory, so refused and throwing runs count too.
  int runs = 0;
  // Set to refuse or fail a run of the factory.
  std::function<vesk_ui::Element()> override_output;
  // The region "list" as child 0 of "root". It must equal the record's name exactly, because
  // queue_region looks the region up by it.
  std::string region_name = "list@root/0";

  vesk_ui::Element build_output() {
    ++runs;
    if (override_output) return override_output();
    vesk_ui::Element list = vesk_ui::Element::with_name("list");
    const std::string run = "run" + std::to_string(runs);
    for (const ChildSpec& spec : children) {
      const std::string key = spec.key;
      const bool nested = spec.nested_region;
      CallLog calls = log;
      // The captures are copies because this setup function is only stored here and runs after
      // build_output has returned, when the loop's locals are gone.
      vesk_ui::Element child = testing::owned_component("Row", [key, nested, run, calls] {
        // The runtime shows a Component of its own, which the host mounts as a runtime child.
        auto embedded = testing::descriptor(key, calls);
        embedded->replacement = [] { return testing::owned_component("Shown", [] { return node("shown"); }); };
        // Child order matters to the tests: 0 is the run label that runs_shown reads, 1 the
        // runtime slot, and 2 the nested region, whose index ends the expected paths.
        vesk_ui::Element row = node(key, vesk_ui::Element::with_name(run), testing::slot(embedded));
        if (nested) row.children.push_back(testing::region("inner", [] { return node("inner-content"); }));
        return row;
      });
      // The Component's outer element gets the key as well, so the key can be read without running
      // the setup.
      child.name = vesk_ui::make_shared_text(key);
      list.children.push_back(std::move(child));
    }
    return list;
  }

  void mount() {
    root.root_element = node("root", testing::region("list", [this] { return build_output(); }));
    UiHost::sync_frame(root);
    ASSERT_TRUE(root.mounted);
    ASSERT_FALSE(root.region_outputs.empty());
    ASSERT_EQ(root.region_outputs[0].name, region_name);
  }

  const vesk_ui::Element& list() const { return root.ui_host.root_element->children[0]; }
  std::vector<std::string> runs_shown() const {
    std::vector<std::string> shown;
    for (const vesk_ui::Element& child : list().children) shown.push_back(std::string(child.children[0].name_text()));
    return shown;
  }
  // Each row has an Owner to dereference because owned_component puts one on its root element.
  std::vector<vesk_ui::OwnerId> child_owners() const {
    std::vector<vesk_ui::OwnerId> owners;
    for (const vesk_ui::Element& child : list().children) owners.push_back(*element_owner(child));
    return owners;
  }
  bool live(vesk_ui::OwnerId id) const { return root.owner_arena.lookup(id).has_value(); }
  // The pointer leads into root.region_outputs, which an update rewrites, so callers must look the
  // record up again afterwards.
  const RegionOutput* record_named(std::string_view prefix) const {
    for (const RegionOutput& output : root.region_outputs) {
      if (output.name.starts_with(prefix)) return &output;
    }
    return nullptr;
  }
};

// Running depends on the dirty flag as well as on the queue. The mount is run 1, the doubly queued
// name adds one run for a total of 2, and the last push finds the flag cleared and adds none. Only
// the update that ran asks for a presentation, hence the count of 1.
TEST_F(RegionUpdateTest, ANameQueuedTwiceRunsOnceAndAClearedFlagDoesNotRun) {
  mount();
  ASSERT_EQ(runs, 1);
  testing::queue_region(root, region_name);
  vesk_ui::RegionQueue::push(*root.region_queue, region_name);
  update_root_regions(root);
  EXPECT_EQ(runs, 2);

  // Queued with its flag already cleared.
  vesk_ui::RegionQueue::push(*root.region_queue, region_name);
  update_root_regions(root);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(root.presentation_requests, 1U);
}

// The factory's new output is mounted in full before old and new children are matched by key, so
// new rows briefly exist beside the old ones. The old rows then take their places and move under
// the region's new Owner, while the old region Owner is disposed without taking them along.
TEST_F(RegionUpdateTest, KeyedUnchangedChildrenKeepTheirElementsOwnersAndApplications) {
  mount();
  const std::vector<vesk_ui::OwnerId> old_owners = child_owners();
  const vesk_ui::OwnerId old_region_owner = root.region_outputs[0].owner;
  ASSERT_EQ(root.region_outputs[0].runtime_views.size(), 2U);
  const std::vector<vesk_ui::OwnerId> old_runtime_children = root.region_outputs[0].runtime_child_owners;
  ASSERT_EQ(old_runtime_children.size(), 2U);

  testing::queue_region(root, region_name);
  update_root_regions(root);

  ASSERT_EQ(root.region_outputs.size(), 1U);
  const RegionOutput& record = root.region_outputs[0];
  EXPECT_NE(record.owner, old_region_owner);
  EXPECT_FALSE(live(old_region_owner));
  EXPECT_EQ(runs_shown(), (std::vector<std::string>{"run1", "run1"}));
  EXPECT_EQ(child_owners(), old_owners);
  for (const vesk_ui::OwnerId id : old_owners) {
    auto owner = root.owner_arena.lookup(id);
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ((*owner)->parent, record.owner);
  }
  // The new run's rows made Owners and applications of their own; both went with the new rows.
  ASSERT_EQ(record.runtime_views.size(), 2U);
  for (const RuntimeViewEntry& entry : record.runtime_views) {
    EXPECT_NE(std::find(old_owners.begin(), old_owners.end(), entry.owner), old_owners.end());
  }
  auto region_owner = root.owner_arena.lookup(record.owner);
  ASSERT_TRUE(region_owner.has_value());
  // Two and not four: the Owners of the discarded new rows must not remain under the region.
  EXPECT_EQ((*region_owner)->children.size(), 2U);
  // One mount comes from the first run and one from the second, whose row was then dropped in
  // favour of the kept one.
  EXPECT_EQ(std::count(log->begin(), log->end(), "mount:@key:a"), 2);
  // The kept rows' runtime children moved to the new record and are still mounted.
  EXPECT_EQ(record.runtime_child_owners, old_runtime_children);
  for (const vesk_ui::OwnerId id : old_runtime_children) EXPECT_TRUE(live(id));
}

// Keeping is decided for the whole list: "@key:a" appears in both runs, yet it is rebuilt too
// because its sibling has no key.
TEST_F(RegionUpdateTest, OneUnkeyedChildKeepsNoOldChildAndDisposesTheOldOwners) {
  mount();
  const std::vector<vesk_ui::OwnerId> old_owners = child_owners();
  children = {{"@key:a"}, {"plain"}};
  testing::queue_region(root, region_name);
  update_root_regions(root);

  EXPECT_EQ(runs_shown(), (std::vector<std::string>{"run2", "run2"}));
  for (const vesk_ui::OwnerId id : old_owners) EXPECT_FALSE(live(id));
  for (const vesk_ui::OwnerId id : child_owners()) EXPECT_TRUE(live(id));
  ASSERT_EQ(root.region_outputs.size(), 1U);
  for (const RuntimeViewEntry& entry : root.region_outputs[0].runtime_views) {
    EXPECT_EQ(std::find(old_owners.begin(), old_owners.end(), entry.owner), old_owners.end());
  }
}

// The path is read from the root: child 0 is the list, then the row's index, then 2 for the region
// within the row. Moving row b from index 1 to 0 turns {0, 1, 2} into {0, 0, 2}, while the nested
// region keeps its Owner and does not count as a new one.
TEST_F(RegionUpdateTest, ANestedRegionUnderAKeptChildFollowsItToItsNewPosition) {
  children = {{"@key:a"}, {"@key:b", true}};
  mount();
  const RegionOutput* nested = record_named("inner@");
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->path, (std::vector<std::uint64_t>{0, 1, 2}));
  const vesk_ui::OwnerId nested_owner = nested->owner;

  children = {{"@key:b", true}, {"@key:a"}};
  testing::queue_region(root, region_name);
  update_root_regions(root);

  ASSERT_EQ(root.region_outputs.size(), 2U);
  EXPECT_EQ(root.region_outputs[0].name, region_name);
  nested = record_named("inner@");
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->owner, nested_owner);
  EXPECT_EQ(nested->path, (std::vector<std::uint64_t>{0, 0, 2}));
  EXPECT_TRUE(live(nested_owner));
  EXPECT_EQ(runs_shown(), (std::vector<std::string>{"run1", "run1"}));
  EXPECT_EQ(list().children[0].name_text(), "@key:b");
}

// The region has a name of its own because failures are printed once per name and message, and a
// pair already reported by another test would print nothing here. The mount and two refused
// updates make 3 runs; the second refusal repeats the pair and stays silent. Neither asks for a
// presentation, since the shown output did not change.
TEST_F(RegionUpdateTest, ARefusedOutputKeepsThePreviousOneAndIsPrintedOnce) {
  region_name = "refusing@root/0";
  root.root_element = node("root", testing::region("refusing", [this] { return build_output(); }));
  UiHost::sync_frame(root);
  ASSERT_TRUE(root.mounted);
  const vesk_ui::OwnerId owner = root.region_outputs[0].owner;
  override_output = [this] {
    return node("refused", testing::slot(testing::view_descriptor("v", log, std::make_shared<testing::ScriptedView>())));
  };

  ::testing::internal::CaptureStderr();
  for (int update = 0; update < 2; ++update) {
    testing::queue_region(root, region_name);
    update_root_regions(root);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "error: vesk: reactive region `refusing@root/0` failed to commit and kept its previous output: the region "
            "output has a Runtime View but the host bound no Surface profile\n");
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(runs_shown(), (std::vector<std::string>{"run1", "run1"}));
  ASSERT_EQ(root.region_outputs.size(), 1U);
  EXPECT_EQ(root.region_outputs[0].owner, owner);
  EXPECT_TRUE(live(owner));
  EXPECT_EQ(root.presentation_requests, 0U);
}

// Unlike a refused output, an exception from the factory leaves update_root_regions. The setup
// context and installed arena must be gone by then, or later code would run inside the failed
// region's setup. The old rows from run 1 stay in the tree.
TEST_F(RegionUpdateTest, AFactoryThatThrowsPopsItsSetupContextAndPassesTheExceptionOn) {
  mount();
  override_output = []() -> vesk_ui::Element { throw std::runtime_error("factory failed"); };
  testing::queue_region(root, region_name);
  EXPECT_THROW(update_root_regions(root), std::runtime_error);
  EXPECT_EQ(vesk_ui::context_stack_depth(), 0U);
  EXPECT_EQ(vesk_ui::installed_setup_arena(), nullptr);
  EXPECT_EQ(runs_shown(), (std::vector<std::string>{"run1", "run1"}));
}

}  // namespace
}  // namespace vesk_app
