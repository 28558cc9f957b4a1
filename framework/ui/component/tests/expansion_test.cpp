// Component expansion: what the root of a Component takes from its name and host, what its
// descendants see of the context it provides, how a throwing setup is reported, and that the
// thread's setup state is the same afterwards as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/ui/component/expansion.h"
#include "framework/ui/component/setup_primitives.h"
#include "framework/ui/component/tests/tree_fixture.h"
#include "framework/ui/layout/projection.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

// Projects trees that have no parent owner. The context lasts for the whole test, so mounts and
// created owners add up over several project() calls.
class Expansion : public TreeTest {
 protected:
  std::expected<Element, ProjectionError> project(Element element, const ContextFrame& frame = {}) {
    return project_component_tree(context, std::move(element), std::nullopt, frame);
  }
  ProjectionContext context{arena};
};

TEST_F(Expansion, TheRootTakesTheComponentsSurfaceAndNameUnlessItIsAWrapperOrTheHostNamesIt) {
  struct Case {
    const char* what;
    Element host;
    std::optional<std::string> surface;
    std::string name;
  };
  // The names show the order of preference: the root's own name, then the host's, then the
  // Component's. So "panel" beats "Card" in the third case, and "own" stays in the fourth. The
  // wrapper takes the name but no surface.
  Case cases[] = {
      {"an unnamed box", component("Card", [] { return Element(ElementKind{ElementKind::Box{}}); }),
       "component:Card", "Card"},
      {"a wrapper", component("Shell", [] { return Element::default_element(); }), std::nullopt, "Shell"},
      {"a host named panel", Element::set_name(component("Card", [] { return text("hi"); }), "panel"),
       "component:Card", "panel"},
      {"a root naming itself", component("Card", [] { return Element::set_name(text("hi"), "own"); }),
       "component:Card", "own"},
  };
  for (Case& c : cases) {
    auto root = project(std::move(c.host));
    ASSERT_TRUE(root) << c.what << ": " << to_string(root.error());
    EXPECT_EQ(root->style.surface(), c.surface) << c.what;
    EXPECT_EQ(root->name_text(), c.name) << c.what;
  }
  // Nothing resets the context inside the loop, so four projections leave four mounts, and index 0
  // still belongs to the first case.
  EXPECT_EQ(context.pending_mounts.size(), 4u);
  EXPECT_EQ(context.pending_mounts[0].name, "Card");
  EXPECT_EQ(arena.lookup(context.created_owners[0]).value()->name, "Card");
}

TEST_F(Expansion, AProvidedValueReplacesTheInheritedOneForTheDescendantsOnly) {
  // Each setup writes its line as it runs, so the comparison below checks the order of the setups
  // as well as the values: Outer, then Inner beneath it, then Sibling.
  std::vector<std::string> seen;
  Element tree = element_with_children(elements(
      component("Outer",
                [&] {
                  // Outer looks before it provides, so it reads the inherited label. Inner's setup
                  // is only stored here and runs later, when the returned tree is projected.
                  seen.push_back("Outer sees " + seen_label());
                  provide_context(label("provided"));
                  return element_with_children(elements(component("Inner", [&] {
                    seen.push_back("Inner sees " + seen_label());
                    return text("inner");
                  })));
                }),
      component("Sibling", [&] {
        seen.push_back("Sibling sees " + seen_label());
        return text("sibling");
      })));
  ASSERT_TRUE(project(std::move(tree), frame_with(label("inherited"))));
  EXPECT_EQ(seen, (std::vector<std::string>{"Outer sees inherited", "Inner sees provided", "Sibling sees inherited"}));
  ASSERT_EQ(context.pending_mounts.size(), 3u);
  EXPECT_EQ(context.pending_mounts[0].provided.size(), 1u) << "the record keeps what its setup provided";
  // Index 1 is Inner. Its frame still has one entry because the provided label took the place of
  // the inherited one, both having the identity of Label.
  EXPECT_EQ(context.pending_mounts[1].inherited.size(), 1u);
}

TEST_F(Expansion, NestedComponentsMakeAnOwnerEachTheInnerUnderTheOuter) {
  // Inner is itself the root that Outer returns, with no element between them, and still each gets
  // an owner of its own.
  auto root = project(component("Outer", [] { return component("Inner", [] { return text("leaf"); }); }));
  ASSERT_TRUE(root);
  ASSERT_EQ(context.created_owners.size(), 2u);
  const OwnerId outer = context.created_owners[0], inner = context.created_owners[1];
  // The link is checked from both ends, the parent's list of children and the child's parent.
  EXPECT_EQ(arena.lookup(outer).value()->children, std::vector<OwnerId>{inner});
  EXPECT_EQ(arena.lookup(inner).value()->parent, outer);
  // The test ends at projection, and an owner is still Mounting at that point.
  EXPECT_EQ(arena.lookup(inner).value()->state, OwnerState::Mounting);
  EXPECT_EQ(context.pending_mounts[1].owner, inner);
  EXPECT_EQ(context.pending_mounts[1].scope->kind, OwnerKind::ComponentSetup);
}

TEST_F(Expansion, AThrowingSetupIsReportedWithItsTextAndLeavesTheSetupStateAsItWas) {
  struct Case {
    const char* what;
    std::move_only_function<Element()> setup;
    std::string message;
  };
  // The three payloads differ in type: a std::string, a const char* and an int. The int carries no
  // text, so the fixed message stands in for it.
  Case cases[] = {
      {"a formatted text", [] () -> Element { throw fmt::format("row {} is missing", 7); }, "row 7 is missing"},
      {"a literal", [] () -> Element { throw "plain words"; }, "plain words"},
      {"a number", [] () -> Element { throw 42; }, "non-string payload"},
  };
  // A scope and a context frame are put in place first, so that the checks in the loop can tell a
  // restored state from one that was merely emptied.
  ScopeHandle outer(create_scope(OwnerKind::Scope));
  CurrentOwnerSwap swap(OwnerScope{outer.scope()});
  push_context_frame(frame_with(label("outside")));
  const std::size_t frames = context_stack_depth();
  for (Case& c : cases) {
    bool cleaned_up = false;
    // The lambda is `mutable` because calling the move_only_function it captured needs non-const
    // access.
    auto result = project(component("Broken", [&, setup = std::move(c.setup)]() mutable {
      // Recorded before the throw, yet the failed setup must leave no pending mount, as the check
      // after the loop shows.
      add_mount_hook([] {});
      on_cleanup([&] { cleaned_up = true; });
      return setup();
    }));
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), ProjectionError(SetupPanicked{c.message, "Broken"})) << c.what;
    const std::optional<OwnerRef> current = current_owner_ref();
    ASSERT_TRUE(current) << c.what;
    // get_if gives null when the current owner is of another kind, hence the assert before the
    // scope is read.
    const auto* owner = std::get_if<OwnerScope>(&*current);
    ASSERT_NE(owner, nullptr) << c.what;
    EXPECT_EQ(owner->scope, outer.scope()) << c.what;
    EXPECT_EQ(setup_scope_depth(), 0u) << c.what;
    EXPECT_EQ(context_stack_depth(), frames) << c.what;
    EXPECT_EQ(seen_label(), "outside") << c.what;
    EXPECT_EQ(installed_setup_arena(), setup_arena) << c.what;
    EXPECT_TRUE(cleaned_up) << c.what << ": what the failed setup created is torn down";
  }
  // Takes back the frame pushed above the loop, so the thread's stack does not carry it into a
  // later test.
  pop_context_frame();
  EXPECT_TRUE(context.pending_mounts.empty());
  // One owner for each of the three rounds: it is made before the setup runs, so it is there even
  // when the setup throws.
  EXPECT_EQ(context.created_owners.size(), 3u) << "left for the mount entry to dispose";
}

// The arena has never held an owner, so the parent OwnerId{9, 1} fails to resolve as Vacant{9}.
// The parent is looked up first: the setup does not run and no owner is created.
TEST_F(Expansion, AnOwnerThatDoesNotResolveEndsTheExpansionWithItsError) {
  bool ran = false;
  auto result = project_component_tree(context, component("Child", [&] {
                                         ran = true;
                                         return text("x");
                                       }),
                                       OwnerId{9, 1}, {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), ProjectionError(ArenaError(arena_error::Vacant{9})));
  EXPECT_FALSE(ran);
  EXPECT_TRUE(context.created_owners.empty());
}

// A plain TEST, because the TreeTest fixture would install the very SetupArena whose absence is
// checked here.
TEST(ExpansionDeathTest, ASetupWithoutASetupArenaStops) {
  OwnerArena arena;
  ProjectionContext context(arena);
  EXPECT_DEATH((void)project_component_tree(context, component("Lonely", [] { return text("x"); }), std::nullopt, {}),
               no_setup_arena_message.data());
}

TEST(SetupPrimitivesDeathTest, HooksOutsideASetupStop) {
  // EXPECT_DEATH searches the error output for the pattern, so the start of the message is enough.
  // The other hooks stop through the same require_setup, with their own names in the text.
  EXPECT_DEATH(add_mount_hook([] {}), "vesk_ui::add_mount_hook: called outside Component setup");
}

}  // namespace
