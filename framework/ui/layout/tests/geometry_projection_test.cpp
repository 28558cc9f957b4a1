/*
 * Checks how an element tree is projected into root nodes that carry a path, scope numbers and,
 * for overlays, an anchor key. Each test builds a tree, projects it with two surface scope numbers
 * and inspects the nodes. Fragments and slots dissolve into their parent's children, while
 * anchored elements leave their place and follow as extra roots. Several tests also look at the
 * source tree afterwards, since projection must not write to it. The later ones cover rebuilding
 * an element from a node and expanding nodes that were left pending.
 */
#include "framework/ui/layout/geometry_projection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "framework/ui/element/view_template.h"
#include "framework/ui/layout/element_tree_hash.h"
#include "framework/ui/layout/tests/descriptor_fixtures.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

// Reads a single level; the children of the given nodes are not visited.
std::vector<std::string> paths_of(const std::vector<ProjectedNode>& nodes) {
  std::vector<std::string> paths;
  for (const ProjectedNode& node : nodes) paths.push_back(node.path);
  return paths;
}

Element fragment(std::vector<Element> children) {
  Element element = Element::append_children(Element::default_element(), std::move(children));
  element.layout_role = LayoutRole::Structural;
  return element;
}

// The `Anchor` names no target, which leaves it to projection to fill one in.
Element anchored(std::string name, std::vector<Element> children = {}) {
  return with<52>(box(std::move(name), std::move(children)), Boxed<Anchor>(Anchor{}));
}

TEST(GeometryProjection, PathsFollowKeysPositionsAndFlattenedFragments) {
  // Moves the keyed box through positions 0, 1 and 2. Its path stays "g@0/k:row-7" because the key
  // replaces the position, so the row keeps its identity when the list is reordered.
  for (std::size_t position = 0; position < 3; ++position) {
    std::vector<Element> children;
    for (std::size_t i = 0; i < 3; ++i) children.push_back(i == position ? box("@key:row-7") : box("plain"));
    const std::vector<ProjectedNode> roots = project_element_tree(box("root", std::move(children)), 1, 1);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0].path, "g@0");
    EXPECT_EQ(roots[0].children[position].path, "g@0/k:row-7") << position;
  }

  std::vector<Element> children;
  children.push_back(box("first"));
  children.push_back(fragment(kids(text("a", "A"), text("b", "B"), text("c", "C"))));
  children.push_back(box("last"));
  const std::vector<ProjectedNode> roots = project_element_tree(box("root", std::move(children)), 1, 1);
  // The fragment gets no node of its own but adds the segment "s@1" to its children's paths.
  // "last" keeps its source position and is "g@2", not "g@4", so a fragment that grows does not
  // rename the siblings after it.
  EXPECT_EQ(paths_of(roots[0].children),
            (std::vector<std::string>{"g@0/g@0", "g@0/s@1/g@0", "g@0/s@1/g@1", "g@0/s@1/g@2", "g@0/g@2"}));
  EXPECT_EQ(roots[0].children[2].element->name_text(), "b");

  // A pass-through slot is flattened the same way, whatever its style.
  Element slot = with<9>(box("slot", kids(box("inside"))), 1.0f);
  // The marker alone makes this a slot; its layout role stays as `box` left it.
  slot.slot_marker = true;
  std::vector<Element> slotted;
  slotted.push_back(std::move(slot));
  const std::vector<ProjectedNode> slot_roots = project_element_tree(box("root", std::move(slotted)), 1, 1);
  EXPECT_EQ(paths_of(slot_roots[0].children), (std::vector<std::string>{"g@0/s@0/g@0"}));
}

// The role is required but not sufficient. Property 46, the direction, can be passed down and does
// no harm, while property 9 on an element with neither children nor a template makes it a node in
// its own right. A child or a template instance turns it back into a fragment.
TEST(GeometryProjection, StructuralFragmentsAreTheInheritableOnes) {
  auto structural = [](Element element) {
    element.layout_role = LayoutRole::Structural;
    return element;
  };
  EXPECT_TRUE(is_structural_fragment(structural(Element::default_element())));
  EXPECT_TRUE(is_structural_fragment(structural(with<46>(box("x"), 1))));
  EXPECT_TRUE(is_structural_fragment(structural(with<9>(box("x", kids(box("child"))), 1.0f))));
  Element with_template = structural(with<9>(box("x"), 1.0f));
  with_template.template_instance_mut() = std::make_unique<TemplateInstance>();
  EXPECT_TRUE(is_structural_fragment(with_template));
  EXPECT_FALSE(is_structural_fragment(structural(with<9>(box("x"), 1.0f))));
  EXPECT_FALSE(is_structural_fragment(Element::default_element()));
}

TEST(GeometryProjection, InheritedDirectionAndThemeAreWrittenOnlyWhereTheyChangeSomething) {
  std::vector<Element> children;
  // A direction of 2 means inherit: below a root set to 1, the projected child reads 1.
  children.push_back(with<46>(box("inherits"), 2));
  const Element rtl_root = with<46>(box("root", std::move(children)), 1);
  const std::vector<ProjectedNode> rtl = project_element_tree(rtl_root, 1, 1);
  EXPECT_EQ(rtl[0].children[0].element->style.direction(), 1);
  EXPECT_EQ(rtl_root.children[0].style.direction(), 2) << "the element's own list is left alone";

  const Element ltr_root = box("root", kids(with<46>(box("inherits"), 2)));
  const std::vector<ProjectedNode> ltr = project_element_tree(ltr_root, 1, 1);
  EXPECT_EQ(ltr[0].children[0].element->style.direction(), 2);
  // With no direction above it to take over, the child keeps its 2 and even the same property
  // list, so an unchanged style costs no copy.
  EXPECT_TRUE(ltr[0].children[0].element->style.shares_list_with(ltr_root.children[0].style));
  EXPECT_TRUE(ltr[0].element->style.shares_list_with(ltr_root.style));

  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  const Element themed = with<95>(box("root", kids(box("child"))), theme);
  const std::vector<ProjectedNode> projected = project_element_tree(themed, 1, 1);
  // The child set no theme, so it receives the root's handle; comparing handles shows it is the
  // same theme object.
  EXPECT_EQ(projected[0].children[0].element->style.theme(), theme);
}

TEST(GeometryProjection, ScopesComeFromTheSurfaceUnlessAnElementCarriesItsOwn) {
  Element scoped = box("scoped", kids(box("below")));
  scoped.scope = ScopePair{1, 7, 8};
  const std::vector<ProjectedNode> roots = project_element_tree(box("root", kids(std::move(scoped))), 2, 3);
  EXPECT_EQ(roots[0].scope, (ScopeNumbers{2, 3}));
  // The surface's numbers are also written into the projected element, so node and element agree.
  EXPECT_EQ(roots[0].element->scope, (ScopePair{0, 2, 3}));
  EXPECT_EQ(roots[0].children[0].scope, (ScopeNumbers{7, 8}));
  // "below" takes its numbers from the nearest carrier above it, "scoped", and not from the
  // surface.
  EXPECT_EQ(roots[0].children[0].children[0].scope, (ScopeNumbers{7, 8}));
}

TEST(GeometryProjection, AnchoredElementsAreHoistedWithTheirDefaultTarget) {
  const Element button = named(ElementKind{ElementKind::Button{"Save"}}, "save", kids(anchored("tooltip")));
  // A clone goes into the tree so that the original can be checked below for changes.
  const std::vector<ProjectedNode> roots = project_element_tree(box("root", kids(box("before"), button.clone())), 1, 1);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0].path, "g@0");
  EXPECT_TRUE(roots[0].children[1].children.empty());
  const ProjectedNode& tooltip = roots[1];
  // A hoisted node keeps the path of the place it was declared: root, second child, first child.
  // Its identity therefore does not depend on its index among the roots.
  EXPECT_EQ(tooltip.path, "g@0/g@1/g@0");
  EXPECT_EQ(text_of(tooltip.anchor_key), "save");
  ASSERT_TRUE(tooltip.element->style.anchor_target().has_value());
  // The parent's name becomes the target only in the projected copy; the source anchor, checked
  // next, still has none.
  EXPECT_EQ(tooltip.element->style.anchor_target()->target, std::optional<std::string>("save"));
  EXPECT_FALSE(button.children[0].style.anchor_target()->target.has_value());
  EXPECT_EQ(roots[0].anchor_key, nullptr);

  // Nested overlays: both hoisted in pre-order, the inner one under the outer.
  const std::vector<ProjectedNode> nested =
      project_element_tree(box("root", kids(anchored("outer", kids(anchored("inner"))))), 1, 1);
  ASSERT_EQ(nested.size(), 3u);
  EXPECT_EQ(nested[1].element->name_text(), "outer");
  EXPECT_EQ(text_of(nested[1].anchor_key), "root");
  EXPECT_EQ(nested[2].element->name_text(), "inner");
  // The anchor key names the parent in the source tree, so "inner" follows "outer" even though
  // both are now roots.
  EXPECT_EQ(text_of(nested[2].anchor_key), "outer");
  EXPECT_TRUE(nested[1].children.empty());

  const std::vector<ProjectedNode> anchored_root = project_element_tree(anchored("alone"), 1, 1);
  ASSERT_EQ(anchored_root.size(), 1u);
  EXPECT_EQ(anchored_root[0].element->name_text(), "alone");
  // Without a parent there is nothing to attach to, so both key and target stay empty.
  EXPECT_EQ(anchored_root[0].anchor_key, nullptr);
  EXPECT_FALSE(anchored_root[0].element->style.anchor_target()->target.has_value());
}

TEST(GeometryProjection, ToElementRebuildsTheProjectedTree) {
  const std::vector<ProjectedNode> roots =
      project_element_tree(box("root", kids(fragment(kids(text("a", "A"))), box("b", kids(box("c"))))), 1, 1);
  const Element rebuilt = roots[0].to_element();
  // Two children, not a fragment and a box: the rebuilt tree keeps the flattened shape, with "a"
  // directly under the root.
  ASSERT_EQ(rebuilt.children.size(), 2u);
  EXPECT_EQ(rebuilt.children[0].name_text(), "a");
  EXPECT_EQ(rebuilt.children[1].children[0].name_text(), "c");
  EXPECT_TRUE(projected_element(roots[0]).children.empty());
}

TEST(GeometryProjection, ExpandingIntoGivenRoomLeavesNothingOfWhatItHeld) {
  const Element root = box("root", kids(box("a", kids(text("a1", "x"), box("a2"))), box("b")));
  std::vector<SubtreeEntry> entries;
  ASSERT_TRUE(element_subtree_entries(root, entries).has_value());
  // Projects anew on every call, because the node is moved out of its roots and could not be
  // handed out twice.
  const auto pending_a = [&] {
    std::vector<ProjectedNode> roots = project_element_tree_kept(root, 1, 1, entries);
    EXPECT_TRUE(roots.at(0).children.at(0).pending.has_value());
    return std::move(roots.at(0).children.at(0));
  };
  ProjectedNode plain = pending_a();
  // A pending node holds no element of its own: it reads as the empty Box until expanded.
  EXPECT_FALSE(plain.element.has_value());
  EXPECT_EQ(plain.element_or_box().name_text(), "");
  EXPECT_TRUE(std::holds_alternative<ElementKind::Box>(plain.element_or_box().kind.value));
  expand_projected(plain);
  ASSERT_TRUE(plain.element.has_value());
  EXPECT_EQ(plain.element->name_text(), "a");
  // Room that still holds nodes, more of them than the expansion makes.
  std::vector<ProjectedNode> stale = project_element_tree(box("x", kids(box("x1"), box("x2"), box("x3"))), 1, 1);
  // Holds x1, x2 and x3, while expanding "a" yields only a1 and a2, so a leftover third node would
  // show up in the path comparison.
  std::vector<ProjectedNode> room = std::move(stale.at(0).children);
  ProjectedNode reused = pending_a();
  expand_projected(reused, room);
  EXPECT_EQ(paths_of(reused.children), paths_of(plain.children));
  EXPECT_EQ(reused.element->name_text(), "a");
  // The room is used up by the expansion: its old nodes are gone and the new ones live in
  // `reused.children`.
  EXPECT_TRUE(room.empty());
}

// The suffix `DeathTest` makes googletest run this suite ahead of the others. A component that has
// not been resolved yet has no real subtree to project, so the process must stop with this message
// instead of producing geometry for a placeholder.
TEST(GeometryProjectionDeathTest, UnresolvedOneShotMetadataStops) {
  Element pending = box("pending");
  pending.component_mut() = ComponentPart{"Pending", [] { return Element::default_element(); }};
  const Element root = box("root", kids(std::move(pending)));
  EXPECT_DEATH((void)project_element_tree(root, 1, 1),
               "geometry_projection refused unresolved one-shot Component metadata");
}

}  // namespace
