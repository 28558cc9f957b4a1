/*
 * Mounts region outputs with mount_region and checks what comes back and what stays behind. A
 * successful mount gives one record per region, each parent before the regions nested in it, with
 * paths and Owners that chain from one to the next. A failed mount gives an error text, leaves the
 * arena's live Owners as they were and unmounts the view applications it had mounted. The fixture
 * supplies the root, an installed setup arena and a live parent Owner.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/app/product_root/region_mount.h"
#include "framework/app/product_root/tests/mount_fixture.h"
#include "framework/ui/setup_context.h"

namespace vesk_app {
namespace {

using testing::CallLog;
using testing::node;

// The result says whether a line was printed: a repeated pair stays silent, and a new message
// under the same name prints again. The function takes no root, so its memory of printed pairs is
// shared between tests, and the names used here must not be reported elsewhere with these
// messages.
TEST(RegionFailureReport, PrintsEachPairOfNameAndMessageOnce) {
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(report_region_failure("reported-once", "broken"));
  EXPECT_FALSE(report_region_failure("reported-once", "broken"));
  EXPECT_TRUE(report_region_failure("reported-once", "broken again"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "error: vesk: reactive region `reported-once` failed to commit and kept its previous output: broken\n"
            "error: vesk: reactive region `reported-once` failed to commit and kept its previous output: broken "
            "again\n");
}

class RegionMountTest : public ::testing::Test {
 protected:
  ProductRoot root = testing::root_named();
  // Members are destroyed in reverse order, so the install ends before the root whose arena it was
  // given. It must stay declared after root.
  vesk_ui::SetupArenaInstall install{root.setup_arena};
  vesk_ui::OwnerId parent = vesk_ui::insert_owner(root.owner_arena, "parent", true);
  CallLog log = testing::call_log();

  RegionSource source(std::string name) {
    RegionSource made;
    // The name is copied here before the next line moves from it; in the other order the record's
    // name would be unspecified.
    made.name = name;
    made.region = std::make_shared<vesk_ui::Region>(std::move(name));
    return made;
  }
};

TEST_F(RegionMountTest, AFailedMountLeavesTheArenaAsItWasWithItsText) {
  struct Case {
    const char* what;
    std::function<vesk_ui::Element(const CallLog&)> output;
    bool bind_profile;
    std::string error;
  };
  // The nested region's text equals that of the plain unbound view, so an inner failure reaches
  // the caller without the outer region adding words of its own.
  const std::vector<Case> cases = {
      // First, so that the Owner ids in its text are the arena's first.
      {"a descriptor whose mount fails",
       [](const CallLog& log) {
         auto failing = testing::descriptor("d", log);
         failing->error = "nope";
         return node("out", testing::owned_component("Holder", [failing] { return node("holder", testing::slot(failing)); }));
       },
       false,
       "a Runtime in the region output could not be drained: Runtime mount failed at Component Embed under OwnerId { "
       "id: 2, generation: 1 }: nope"},
      {"a Runtime View without a bound profile",
       [](const CallLog& log) {
         return node("out", testing::slot(testing::view_descriptor("v", log, std::make_shared<testing::ScriptedView>())));
       },
       false, "the region output has a Runtime View but the host bound no Surface profile"},
      {"a Runtime View whose binding fails",
       [](const CallLog& log) {
         auto view = std::make_shared<testing::ScriptedView>();
         view->bind_error = "refused";
         return node("out", testing::slot(testing::view_descriptor("v", log, view)));
       },
       true, "a Runtime View in the region output could not be mounted"},
      {"a Component setup that throws",
       [](const CallLog&) {
         return node("out", testing::owned_component("Broken", []() -> vesk_ui::Element { throw std::runtime_error("boom"); }));
       },
       false, "Component setup Broken panicked: boom"},
      {"a nested region whose output fails",
       [](const CallLog& log) {
         return node("out", testing::region("inner", [log] {
                       return testing::slot(testing::view_descriptor("v", log, std::make_shared<testing::ScriptedView>()));
                     }));
       },
       false, "the region output has a Runtime View but the host bound no Surface profile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one root, and the profile bound for the refused binding would otherwise
    // still be there for the nested region, which expects none.
    root.bound_profile.reset();
    if (c.bind_profile) testing::bind_valid_profile(root);
    const std::vector<vesk_ui::OwnerId> before = testing::live_owners(root.owner_arena);
    log->clear();
    std::expected<MountedRegion, std::string> mounted = mount_region(root, source("r"), c.output(log), {0}, parent);
    ASSERT_FALSE(mounted.has_value());
    EXPECT_EQ(mounted.error(), c.error);
    EXPECT_EQ(testing::live_owners(root.owner_arena), before);
    // Only "v" is counted, because its application exists before the view is refused and so needs
    // an unmount. Descriptor "d" logs its mount and then returns an error without making an
    // application, so it has nothing to unmount. Cases without a view compare 0 with 0.
    EXPECT_EQ(std::count(log->begin(), log->end(), "mount:v"), std::count(log->begin(), log->end(), "unmount:v"));
  }
}

// The slot exists but the generation does not fit: the parent is at generation 1, and 1 + 8 gives
// the requested 9 in the text.
TEST_F(RegionMountTest, AParentThatDoesNotResolveCannotReserveTheRegionOwner) {
  std::expected<MountedRegion, std::string> mounted =
      mount_region(root, source("r"), node("out"), {}, vesk_ui::OwnerId{parent.id, parent.generation + 8});
  ASSERT_FALSE(mounted.has_value());
  EXPECT_EQ(mounted.error(), "the region Owner could not be reserved: StaleGeneration { slot: 0, requested: 9, current: 1 }");
}

// A nested path is the parent region's path plus the child indices inside its output; the output's
// own root adds no index. "inner" is child 1 of "out", so {3, 1} becomes {3, 1, 1}, and "deepest"
// is child 0 of "middle", which gives {3, 1, 1, 0}.
TEST_F(RegionMountTest, NestedRegionsComeAfterTheirParentWithTheJoinedPath) {
  vesk_ui::Element output = node("out", vesk_ui::Element::with_name("first"), testing::region("inner", [] {
                                   return node("middle", testing::region("deepest", [] { return node("leaf"); }));
                                 }));
  std::expected<MountedRegion, std::string> mounted = mount_region(root, source("r"), std::move(output), {3, 1}, parent);
  ASSERT_TRUE(mounted.has_value()) << mounted.error();

  ASSERT_EQ(mounted->outputs.size(), 3U);
  EXPECT_EQ(mounted->outputs[0].name, "r");
  EXPECT_EQ(mounted->outputs[0].path, (std::vector<std::uint64_t>{3, 1}));
  EXPECT_EQ(mounted->outputs[1].path, (std::vector<std::uint64_t>{3, 1, 1}));
  EXPECT_EQ(mounted->outputs[2].path, (std::vector<std::uint64_t>{3, 1, 1, 0}));
  // Nested names get a suffix after "@", while the name given in the source is kept as it is.
  EXPECT_TRUE(mounted->outputs[1].name.starts_with("inner@"));
  EXPECT_TRUE(mounted->outputs[2].name.starts_with("deepest@"));
  // Each nested region hangs under the Owner of the region it was authored in.
  EXPECT_EQ(mounted->outputs[0].parent, parent);
  EXPECT_EQ(mounted->outputs[1].parent, mounted->outputs[0].owner);
  EXPECT_EQ(mounted->outputs[2].parent, mounted->outputs[1].owner);
  auto owner = root.owner_arena.lookup(mounted->outputs[0].owner);
  ASSERT_TRUE(owner.has_value());
  EXPECT_EQ((*owner)->name, "region:r");
  EXPECT_EQ((*owner)->parent, parent);

  // The nested outputs stand in the placeholders' places.
  const vesk_ui::Element& placed = mounted->output.children[1];
  EXPECT_FALSE(placed.name_text().starts_with("@region:"));
  ASSERT_EQ(placed.children.size(), 1U);
  EXPECT_FALSE(placed.children[0].name_text().starts_with("@region:"));
  // The output's root element is scoped to the parent Owner, not to the region's own Owner that
  // was made beneath it.
  EXPECT_EQ(mounted->output.scope, (vesk_ui::ScopePair{0, parent.id, parent.generation}));
}

}  // namespace
}  // namespace vesk_app
