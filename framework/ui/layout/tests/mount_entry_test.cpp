// The mount entry: what it hands the host, and that a failed projection leaves none of the owners
// it created, also when they are siblings under no common Component.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/component/tests/tree_fixture.h"
#include "framework/ui/layout/mount_entry.h"
#include "framework/ui/owner_lifecycle.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

class MountEntry : public TreeTest {};

Element region_child() {
  Element element = Element::with_name("live");
  element.region_mut() = RegionPart{0, [] {}, [] { return text("content"); }};
  return element;
}

// The 4 passed last comes back in two names, the root's "vesk:4" and the region's
// "@region:live@root/4/1". Only "Card" is a Component, so one mount is pending and one owner is
// live; the plain root and the region add no owner.
TEST_F(MountEntry, ASuccessfulProjectionHandsOverTheTreeTheMountsAndTheRegions) {
  auto input = mount_component_tree(
      element_with_children(elements(component("Card", [] { return text("card"); }), region_child())), arena,
      std::nullopt, {}, {4});
  ASSERT_TRUE(input) << to_string(input.error());
  EXPECT_EQ(input->element.name_text(), "vesk:4");
  EXPECT_EQ(input->element.children[0].name_text(), "Card");
  EXPECT_EQ(input->element.children[1].name_text(), "@region:live@root/4/1");
  ASSERT_EQ(input->pending_mounts.size(), 1u);
  ASSERT_EQ(input->region_records.size(), 1u);
  EXPECT_EQ(arena.live_count(), 1u);
}

TEST_F(MountEntry, AFailedProjectionLeavesNoOwnerItCreated) {
  // The text of the thrown string becomes the first part of the expected error, and the name of
  // the Component whose setup threw becomes the second.
  const auto broken = [] { return component("Broken", []() -> Element { throw std::string("broken"); }); };
  const auto fine = [](std::string_view name) { return component(name, [] { return text("fine"); }); };
  const OwnerId host = insert_owner(arena, "host", true);
  struct Case {
    const char* what;
    std::move_only_function<Element()> tree;
    std::optional<OwnerId> parent;
  };
  // The working sibling stands before the failing one, so that a projection going in child order
  // already holds an owner it has to take back.
  Case cases[] = {
      {"siblings under a plain root", [&] { return element_with_children(elements(fine("First"), broken())); },
       std::nullopt},
      {"siblings under a parent owner", [&] { return element_with_children(elements(fine("First"), broken())); },
       host},
      {"a failing Component root",
       [&] {
         return component("Root", [&] { return element_with_children(elements(fine("Child"), broken())); });
       },
       std::nullopt},
  };
  for (Case& c : cases) {
    auto input = mount_component_tree(c.tree(), arena, c.parent, {}, {});
    ASSERT_FALSE(input) << c.what;
    EXPECT_EQ(input.error(), ProjectionError(SetupPanicked{"broken", "Broken"})) << c.what;
    EXPECT_EQ(arena.live_count(), 1u) << c.what << ": only the host owner is left";
    // A count of live owners would not show an id of a removed owner left in the host's child
    // list, so that list is checked too.
    EXPECT_TRUE(arena.lookup(host).value()->children.empty()) << c.what;
    // A slot may outlive its owner, so empty ones are passed over and the one survivor is known by
    // its name.
    for (const OwnerArena::Slot& slot : arena.slots()) {
      if (slot.owner) {
        EXPECT_EQ(slot.owner->name, "host") << c.what;
      }
    }
  }
}

}  // namespace
