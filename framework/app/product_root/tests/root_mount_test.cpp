/*
 * Runs whole frames on a product root and checks the state that a mount, a failed mount or a
 * shutdown leaves behind. A test puts a tree into root.root_element; UiHost::sync_frame takes it
 * from there, mounts its Runtimes, Components and regions, and on success hands the result to
 * root.ui_host.root_element. A frame that fails to mount leaves both places empty, so another
 * attempt needs a new tree. The tests observe this through the Owner arena, captured stderr, the
 * thread's slots and a shared call log in which scripted descriptors leave "mount:" and "unmount:"
 * entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/app/product_root/host_resources.h"
#include "framework/app/product_root/mount_slots.h"
#include "framework/app/product_root/root_mount.h"
#include "framework/app/product_root/root_shutdown.h"
#include "framework/app/product_root/runtime_mount.h"
#include "framework/app/product_root/tests/mount_fixture.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/ui/measure/measure_slot.h"

namespace vesk_app {
namespace {

using testing::CallLog;
using testing::node;

// The prefix has to stand at the start of a call, so counting "mount:" leaves out "unmount:v"
// although that text contains it.
std::size_t calls_starting(const std::vector<std::string>& log, std::string_view prefix) {
  return static_cast<std::size_t>(
      std::count_if(log.begin(), log.end(), [&](const std::string& call) { return call.starts_with(prefix); }));
}

// This text is compared with the whole captured stderr, newline included, so one extra print fails
// the test. The `p` has to match the product name that testing::root_named gives.
const std::string kNoProfileLine =
    "error: vesk: product `p` did not mount: the tree has a Runtime View but no Surface profile was bound before its "
    "first build; call bind_surface_profile before building\n";
const std::string kBindingLine =
    "error: vesk: product `p` did not mount: a Runtime View failed to mount against the bound Surface profile\n";

// A descriptor mounting the host's own application type, whose world receives the host resources.
class WorldDescriptor final : public RuntimeDescriptor {
 public:
  std::string_view name() const override { return "world"; }
  std::expected<RuntimeMount, std::string> mount(const RuntimeMountContext&, vesk_ui::OwnerId) override {
    // The plain pointer is taken before the move, because app is empty afterwards. The returned
    // mount owns the application and app_ only observes it.
    auto app = std::make_unique<HostApp>("world");
    app_ = app.get();
    return RuntimeMount{std::move(app), vesk_ui::Element::with_name("world-view")};
  }
  // Null until mount has run, and valid only while the application handed out there is alive.
  HostApp* app_ = nullptr;
};

// The frame consumes the pending tree: it leaves root.root_element and appears in
// ui_host.root_element, and mounted_owner then refers to a live Owner named product-root.
TEST(ProductRootMount, MountsThePendingRootUnderItsOwnOwner) {
  ProductRoot root = testing::root_named();
  root.root_element = node("root", vesk_ui::Element::with_name("a"));
  UiHost::sync_frame(root);

  EXPECT_TRUE(root.mounted);
  EXPECT_FALSE(root.root_element.has_value());
  ASSERT_TRUE(root.ui_host.root_element.has_value());
  EXPECT_EQ(root.ui_host.root_element->children[0].name_text(), "a");
  ASSERT_TRUE(root.mounted_owner.has_value());
  auto owner = root.owner_arena.lookup(*root.mounted_owner);
  ASSERT_TRUE(owner.has_value());
  EXPECT_EQ((*owner)->name, "product-root");
  EXPECT_EQ(root.last_mount_failure, kMountFailureNone);
  EXPECT_TRUE(root.ui_host.theme != nullptr);
}

// Both slots are named n, which mount_runtime_descriptors refuses for siblings under one Owner.
// Each Component brings its own Owner, so the same name can be used twice.
TEST(ProductRootMount, SiblingRuntimesInsideTwoComponentsMountUnderTheirOwners) {
  ProductRoot root = testing::root_named();
  const CallLog log = testing::call_log();
  root.root_element = node("root", testing::owned_component("A", [log] { return node("a", testing::slot(testing::descriptor("n", log))); }),
                           testing::owned_component("B", [log] { return node("b", testing::slot(testing::descriptor("n", log))); }));
  UiHost::sync_frame(root);
  ASSERT_TRUE(root.mounted);
  ASSERT_EQ(root.runtime_views.size(), 2U);
  EXPECT_NE(root.runtime_views[0].owner, root.runtime_views[1].owner);
  // An entry holds only an Owner id, so it takes a lookup in the arena to show that the Owner is
  // still alive.
  for (const RuntimeViewEntry& entry : root.runtime_views) EXPECT_TRUE(root.owner_arena.lookup(entry.owner).has_value());
}

// A runtime's element is resolved where the slot stands: a Component in it gets an Owner of its
// own, and a region in it is placed at its path from the root of the tree.
TEST(ProductRootMount, RuntimeChildrenMountUnderTheirOwnOwnerAndTheirRegionsLandInPlace) {
  ProductRoot root = testing::root_named();
  const CallLog log = testing::call_log();
  auto embedded = testing::descriptor("embedded", log);
  // The replacement is what the slot turns into once its Runtime is mounted. It brings a Component
  // and a region that were not in the authored tree, so both can be resolved only after that.
  embedded->replacement = [] {
    return node("shown", testing::owned_component("Card", [] { return node("card"); }),
                testing::region("inside", [] { return node("inside-content"); }));
  };
  root.root_element = node("root", vesk_ui::Element::with_name("text"), node("holder", testing::slot(embedded)));
  UiHost::sync_frame(root);
  ASSERT_TRUE(root.mounted);

  ASSERT_EQ(root.runtime_child_owners.size(), 1U);
  auto child = root.owner_arena.lookup(root.runtime_child_owners[0]);
  ASSERT_TRUE(child.has_value());
  EXPECT_EQ((*child)->name, "Card");
  EXPECT_EQ((*child)->parent, root.mounted_owner);

  ASSERT_EQ(root.region_outputs.size(), 1U);
  // The path counts children from the root: 1 is holder, which follows the text; 0 is the slot,
  // now replaced by shown; 1 is the region, which follows the Card.
  EXPECT_EQ(root.region_outputs[0].path, (std::vector<std::uint64_t>{1, 0, 1}));
  const vesk_ui::Element& tree = *root.ui_host.root_element;
  EXPECT_EQ(tree.children[0].name_text(), "text");
  const vesk_ui::Element& shown = tree.children[1].children[0];
  EXPECT_EQ(shown.name_text(), "shown");
  // The Owner created for Card is read here from shown, the element that took the slot's place.
  EXPECT_EQ(element_owner(shown), root.runtime_child_owners[0]);
  ASSERT_EQ(shown.children.size(), 2U);
  // The region's output has to stand in the tree itself. A name with this prefix would mean that a
  // marker was left where the output belongs.
  EXPECT_FALSE(shown.children[1].name_text().starts_with("@region:"));
}

// The mounted flag is set by hand while the host holds no tree. The frame still mounts the pending
// root, so the flag alone does not stop a mount.
TEST(ProductRootMount, AMountedRootWithAnEmptySlotMountsThePendingRootAgain) {
  ProductRoot root = testing::root_named();
  root.mounted = true;
  root.root_element = node("again");
  UiHost::sync_frame(root);
  ASSERT_TRUE(root.ui_host.root_element.has_value());
  EXPECT_EQ(root.ui_host.root_element->name_text(), "again");
  EXPECT_TRUE(root.mounted);

  // Both empty: the frame changes nothing.
  root.ui_host.root_element.reset();
  // The snapshot is taken after the host tree is cleared, so the comparison covers only what the
  // second frame does to the Owners.
  const std::vector<vesk_ui::OwnerId> live = testing::live_owners(root.owner_arena);
  UiHost::sync_frame(root);
  EXPECT_TRUE(root.mounted);
  EXPECT_FALSE(root.ui_host.root_element.has_value());
  EXPECT_EQ(testing::live_owners(root.owner_arena), live);
}

TEST(ProductRootMount, AMissingProfileIsPrintedOncePerRunOfTheSameOutcome) {
  ProductRoot root = testing::root_named();
  const CallLog log = testing::call_log();
  auto view = std::make_shared<testing::ScriptedView>();
  // A failed frame uses up its tree, so each attempt needs a new one. The view and the log are
  // shared by all of them, which lets bind_error, set further down, reach trees built later.
  const auto pend = [&] { root.root_element = node("root", testing::slot(testing::view_descriptor("v", log, view))); };

  ::testing::internal::CaptureStderr();
  for (int frame = 0; frame < 3; ++frame) {
    pend();
    UiHost::sync_frame(root);
  }
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, kNoProfileLine);
  EXPECT_FALSE(root.mounted);
  EXPECT_TRUE(root.runtime_views.empty());
  // The descriptor is mounted before the missing profile stops the frame, so the last call has to
  // be its unmount.
  EXPECT_EQ(log->back(), "unmount:v");
  EXPECT_TRUE(testing::live_owners(root.owner_arena).empty());

  // A different outcome in between, then the first one again.
  testing::bind_valid_profile(root);
  // With a profile bound, the mount gets as far as binding the view and now fails there, which is
  // a different outcome.
  view->bind_error = "refused";
  ::testing::internal::CaptureStderr();
  pend();
  UiHost::sync_frame(root);
  pend();
  UiHost::sync_frame(root);
  // Two binding failures in a row print one line. The profile failure then prints again although
  // it was printed in an earlier run, because only a repeat of the outcome just before it stays
  // silent.
  root.bound_profile.reset();
  pend();
  UiHost::sync_frame(root);
  printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, kBindingLine + kNoProfileLine);
}

// In each case something mounts before the failing step, so the frame has Owners or applications
// to take back. The expectations are the same for all cases: the root ends as if no mount had been
// tried, apart from the consumed tree.
TEST(ProductRootMount, AFailedLaterStepRollsEverythingBack) {
  struct Case {
    const char* what;
    // Takes the log as an argument because the loop makes a new one for each case, which keeps the
    // calls of one case out of the counts of another.
    std::function<vesk_ui::Element(const CallLog&)> tree;
    bool bind_profile;
  };
  const std::vector<Case> cases = {
      {"a region whose output holds a Runtime View without a profile",
       [](const CallLog& log) {
         // The Runtime kept stands outside the region and needs no profile. It still has to be
         // unmounted when the view inside the region's output cannot be bound.
         return node("root", testing::slot(testing::descriptor("kept", log)), testing::region("panel", [log] {
                       return node("out", testing::slot(testing::view_descriptor(
                                              "inner", log, std::make_shared<testing::ScriptedView>())));
                     }));
       },
       false},
      {"a runtime child whose Component setup throws",
       [](const CallLog& log) {
         auto failing = testing::descriptor("child", log);
         // The replacement itself returns normally; the exception comes from the Component's
         // setup. sync_frame turns that into a failed mount, whereas an exception thrown by a
         // replacement passes through it, as the test of the thread slots expects.
         failing->replacement = [] {
           return testing::owned_component("Broken", []() -> vesk_ui::Element { throw std::runtime_error("boom"); });
         };
         return node("root", testing::slot(failing));
       },
       false},
      // The second Component's Owner is not in the first one's subtree, which the mount's root is.
      {"two Components side by side, then a Runtime View without a profile",
       [](const CallLog& log) {
         return node("root", testing::owned_component("Left", [] { return node("left"); }),
                     testing::owned_component("Right", [] { return node("right"); }),
                     testing::slot(testing::view_descriptor("v", log, std::make_shared<testing::ScriptedView>())));
       },
       false},
      {"a graph that fails the check against the profile",
       [](const CallLog& log) {
         auto view = std::make_shared<testing::ScriptedView>();
         view->make_graph = [](const GraphStamp& stamp) -> std::expected<ViewSurfaceGraph, std::string> {
           ViewSurfaceGraph graph;
           graph.stamp = stamp;
           SurfaceResource resource;
           resource.name = "needs";
           resource.size = 4;
           resource.id = ResourceId{1};
           // The graph carries the stamp it was asked for, so it is current, and it is the
           // required capability that the profile cannot satisfy.
           resource.capability = CapabilityRequirement{"absent", CapabilityId{}, {}};
           graph.resources.push_back(resource);
           return graph;
         };
         return node("root", testing::owned_component("Panel", [] { return node("panel"); }),
                     testing::region("list", [] { return node("items", vesk_ui::Element::with_name("one")); }),
                     testing::slot(testing::view_descriptor("scene", log, view)));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProductRoot root = testing::root_named();
    // The profile has to be bound before the frame runs, or this case would already stop at the
    // missing profile and never check its graph.
    if (c.bind_profile) testing::bind_valid_profile(root);
    const CallLog log = testing::call_log();
    root.root_element = c.tree(log);
    ::testing::internal::CaptureStderr();
    UiHost::sync_frame(root);
    const std::string printed = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(root.mounted);
    EXPECT_FALSE(root.mounted_owner.has_value());
    EXPECT_TRUE(root.region_outputs.empty());
    EXPECT_TRUE(root.runtime_child_owners.empty());
    EXPECT_TRUE(root.runtime_views.empty());
    // The failed tree is not put back as pending, so a following frame does not try it again by
    // itself.
    EXPECT_FALSE(root.root_element.has_value());
    EXPECT_FALSE(root.ui_host.root_element.has_value());
    EXPECT_TRUE(testing::live_owners(root.owner_arena).empty());
    // Every application that was mounted was unmounted again.
    EXPECT_GT(calls_starting(*log, "mount:"), 0U);
    // Equal counts alone would also hold at 0 and 0. Together with the check above they show that
    // something was mounted and that its unmount followed.
    EXPECT_EQ(calls_starting(*log, "mount:"), calls_starting(*log, "unmount:"));
    (void)printed;
  }
}

TEST(ProductRootMount, ARegionFailureIsReportedUnderTheRegionsName) {
  ProductRoot root = testing::root_named();
  const CallLog log = testing::call_log();
  root.root_element = node("root", testing::region("failing", [log] {
                             return testing::slot(testing::view_descriptor("v", log, std::make_shared<testing::ScriptedView>()));
                           }));
  ::testing::internal::CaptureStderr();
  UiHost::sync_frame(root);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // The label joins the region's name to its place in the tree: `failing` is child 0 of the root,
  // which gives `failing@root/0`. The text is searched for, not compared whole, so other output
  // may surround it.
  EXPECT_NE(printed.find("error: vesk: reactive region `failing@root/0` failed to commit and kept its previous output: "
                         "the region output has a Runtime View but the host bound no Surface profile\n"),
            std::string::npos)
      << printed;
  EXPECT_FALSE(root.mounted);
}

TEST(ProductRootMount, ASuccessfulMountPutsTheHostResourcesIntoItsWorldsInTheSameFrame) {
  ProductRoot root = testing::root_named();
  auto world = std::make_shared<WorldDescriptor>();
  root.root_element = node("root", testing::slot(std::vector<std::shared_ptr<RuntimeDescriptor>>{world}));
  UiHost::sync_frame(root);
  ASSERT_TRUE(root.mounted);
  // The pointer is set by the descriptor's mount, so it must be checked before the lines below go
  // through it. The root is still alive here and keeps the application.
  ASSERT_NE(world->app_, nullptr);
  EXPECT_NE(world->app_->world().get_resource<StageViewport>(), nullptr);
  EXPECT_NE(world->app_->world().get_resource<Accessibility>(), nullptr);
  EXPECT_NE(world->app_->world().get_resource<AppControl>(), nullptr);
}

TEST(ProductRootMount, BuildingTheHostTwiceRunsTheFrameOnce) {
  ProductRoot root = testing::root_named();
  root.root_element = node("first");
  ui_host_ensure_built(root);
  ASSERT_TRUE(root.mounted);
  EXPECT_EQ(root.ui_host.root_element->name_text(), "first");

  // An empty host tree with a pending root is the state in which sync_frame would mount again.
  // That "second" stays pending therefore shows that the second call ran no frame.
  root.ui_host.root_element.reset();
  root.root_element = node("second");
  ui_host_ensure_built(root);
  EXPECT_TRUE(root.root_element.has_value());
  EXPECT_FALSE(root.ui_host.root_element.has_value());
}

// What the code running inside the mount saw of the thread's slots.
struct SeenSlots {
  // The optional fields keep a slot that was unset apart from one that held a default value.
  std::optional<RunSeed> seed;
  std::optional<CurrentSurface> surface;
  std::optional<ViewportSlotValue> viewport;
  // True when the installed arena is the root's own, not merely when there is one. It starts
  // false, so a probe that never ran fails the test.
  bool arena = false;
  bool text_context = false;
};

TEST(ProductRootMount, TheThreadSlotsAreSetForTheMountAndRestoredAlsoWhenAnExceptionLeavesIt) {
  ProductRoot root = testing::root_named();
  root.run_seed = 42;
  root.ui_host.width = 300.0F;
  root.ui_host.height = 200.0F;
  root.ui_host.insets = {1.0F, 2.0F, 3.0F, 4.0F};
  const CallLog log = testing::call_log();
  SeenSlots in_setup;
  SeenSlots in_descriptor;
  // Reads the slots at the moment it is called, so the same lambda can record them from the
  // Component's setup and from the descriptor's replacement.
  const auto seen = [&] {
    return SeenSlots{current_run_seed(), current_surface(), current_viewport(),
                     vesk_ui::installed_setup_arena() == root.setup_arena, vesk_ui::MeasureSlot::read()->has_value()};
  };
  auto throwing = testing::descriptor("throws", log);
  // Records first and throws afterwards, so the values survive the exception. Capturing locals by
  // reference works because sync_frame calls this while the test's scope is still open.
  throwing->replacement = [&]() -> vesk_ui::Element {
    in_descriptor = seen();
    throw std::runtime_error("descriptor failed");
  };
  root.root_element = node("root", testing::owned_component("Probe", [&] {
                             in_setup = seen();
                             return node("probe");
                           }),
                           testing::slot(throwing));

  EXPECT_THROW(UiHost::sync_frame(root), std::runtime_error);

  EXPECT_EQ(in_setup.seed, RunSeed{42});
  EXPECT_TRUE(in_setup.arena);
  EXPECT_TRUE(in_setup.text_context);
  ASSERT_TRUE(in_setup.surface.has_value());
  EXPECT_EQ(in_setup.surface->environment, root.surface->environment);
  // The slot holds the insets in another order than the host: {1, 2, 3, 4} becomes {4, 1, 2, 3},
  // with the last value moved to the front. Width 300 and height 200 are unchanged.
  EXPECT_EQ(in_setup.viewport, (ViewportSlotValue{{4.0F, 1.0F, 2.0F, 3.0F}, 300.0F, 200.0F}));
  // The viewport is set only while the root element is resolved.
  EXPECT_EQ(in_descriptor.seed, RunSeed{42});
  EXPECT_TRUE(in_descriptor.arena);
  EXPECT_FALSE(in_descriptor.viewport.has_value());

  // No slot was set before the frame, so restoring means that each is empty again, even though the
  // frame was left by an exception.
  EXPECT_FALSE(current_run_seed().has_value());
  EXPECT_FALSE(current_surface().has_value());
  EXPECT_FALSE(current_viewport().has_value());
  EXPECT_EQ(vesk_ui::installed_setup_arena(), nullptr);
  EXPECT_FALSE(vesk_ui::MeasureSlot::read()->has_value());
  EXPECT_EQ(vesk_ui::context_stack_depth(), 0U);
}

// Records the order in which the host releases element hooks.
class OrderHook final : public vesk_ui::RuntimeViewHook {
 public:
  // Each hook keeps its own copy of the log handle, and all of them append to the one log that the
  // test reads.
  OrderHook(CallLog log, std::string name) : log_(std::move(log)), name_(std::move(name)) {}
  void release() override { log_->push_back(name_); }

 private:
  CallLog log_;
  std::string name_;
};

vesk_ui::Element hooked(std::string name, const CallLog& log, std::vector<vesk_ui::Element> children = {}) {
  vesk_ui::Element element = testing::parent_of(std::move(children), name);
  // The name is used twice, so it may be moved only here, after parent_of has received it.
  element.runtime_view_mut() = std::make_unique<OrderHook>(log, std::move(name));
  return element;
}

// A parent's hook is released after those of its children, and among siblings the later one goes
// first. For root(a(a.1, a.2), b) this gives b, a.2, a.1, a, root.
TEST(ProductRootShutdown, ReleasesHooksDepthFirstDisposesOwnersNewestFirstAndHandsOutItsStringsOnce) {
  ProductRoot root = testing::root_named();
  const CallLog log = testing::call_log();
  std::vector<vesk_ui::Element> first;
  first.push_back(hooked("a.1", log));
  first.push_back(hooked("a.2", log));
  std::vector<vesk_ui::Element> children;
  children.push_back(hooked("a", log, std::move(first)));
  children.push_back(hooked("b", log));
  root.root_element = hooked("root", log, std::move(children));
  UiHost::sync_frame(root);
  ASSERT_TRUE(root.mounted);
  // The id is copied before the shutdown, so the later comparison does not depend on what happens
  // to mounted_owner.
  const vesk_ui::OwnerId mounted = *root.mounted_owner;
  const vesk_ui::OwnerId later = vesk_ui::insert_owner(root.owner_arena, "later", true);
  const vesk_ui::OwnerId extra = vesk_ui::insert_owner(root.owner_arena, "extra", true);
  root.registered_owners.push_back(later);
  // This Owner is inserted last and is also disposed last, after the registered one and the
  // mounted one.
  root.extra_owner = extra;
  root.collected_strings = {"one", "two"};

  EXPECT_EQ(shutdown_product_root(root), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(*log, (std::vector<std::string>{"b", "a.2", "a.1", "a", "root"}));
  EXPECT_FALSE(root.ui_host.root_element.has_value());
  const auto& disposed = root.owner_arena.disposal_log();
  ASSERT_EQ(disposed.size(), 3U);
  EXPECT_EQ(disposed[0].id, later);
  EXPECT_EQ(disposed[1].id, mounted);
  EXPECT_EQ(disposed[2].id, extra);
  EXPECT_TRUE(testing::live_owners(root.owner_arena).empty());

  // The first call handed the strings out, so a repeated shutdown is allowed and returns an empty
  // list.
  EXPECT_TRUE(shutdown_product_root(root).empty());
}

}  // namespace
}  // namespace vesk_app
