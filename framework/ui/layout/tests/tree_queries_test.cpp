/*
 * Runs the tree searches, the motion count, the anchoring of snapshots and a few layout helpers on
 * small hand-built inputs. The trees are shaped so that another visiting order would give a
 * different node or count, and nodes with equal keys are told apart by x0 or by address. Node
 * cases build on laid_node, while element cases assemble Element trees directly.
 */
#include "framework/ui/layout/tree_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/layout/layout_utilities.h"
#include "framework/ui/layout/tests/tree_fixture_nodes.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

// Lists the keys of the given nodes only, in order, without descending into their children.
std::vector<std::string> keys_of_nodes(const std::vector<LayoutNode>& nodes) {
  std::vector<std::string> keys;
  for (const LayoutNode& node : nodes) keys.emplace_back(text_of(node.key));
  return keys;
}

// Two nodes are keyed "dup": the one under "a" has x0 1 and the root's own child has x0 2. Depth
// first reaches the nested one first, where a search level by level would stop at the other.
TEST(TreeQueries, FindByKeyIsDepthFirstNodeBeforeChildren) {
  LayoutNode tree = laid_node(box_kind(), "root", 0, 0, 1, 1,
                              {laid_node(box_kind(), "a", 0, 0, 1, 1, {laid_node(box_kind(), "dup", 1, 0, 1, 1)}),
                               laid_node(box_kind(), "dup", 2, 0, 1, 1)});
  const LayoutNode* found = find_layout_node_by_key(std::as_const(tree), "dup");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->x0, 1.0f);
  // Comparing addresses shows that the result points into the tree itself and not at a copy.
  EXPECT_EQ(find_layout_node_by_key_alt(tree, "dup"), &tree.children[0].children[0]);
  EXPECT_EQ(find_layout_node_by_key(tree, "root"), &tree);
  EXPECT_EQ(find_layout_node_by_key_alt(std::as_const(tree), "none"), nullptr);
}

TEST(TreeQueries, TheHookSearchPrefersLaterChildrenAndDescendants) {
  const SharedHandler hook = std::make_shared<int>(1);
  // Every hooked element shares one handler, so only the name or the address tells which element
  // was found.
  auto hooked = [&](std::string name) {
    Element element = Element::with_name(std::move(name));
    element.handlers_mut().input_hook = hook;
    return element;
  };
  Element root = hooked("root");
  Element first = Element::with_name("first");
  first = Element::child(std::move(first), hooked("first-inner"));
  root = Element::child(std::move(root), std::move(first));
  // The last child has no hook, so a search that starts from later children has to go on to the
  // earlier sibling.
  root = Element::child(std::move(root), Element::with_name("plain"));
  // Both the root and first-inner carry the hook here, and the descendant wins. The hooks are then
  // removed one at a time, which moves the result to the root and finally to null.
  const Element* found = find_element_with_hook(root);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name_text(), "first-inner");
  root.children[0].children[0].handlers_mut().input_hook.reset();
  EXPECT_EQ(find_element_with_hook(root), &root);
  root.handlers_mut().input_hook.reset();
  EXPECT_EQ(find_element_with_hook(root), nullptr);
}

TEST(TreeQueries, MotionDepthCountsTheAnimatedPart) {
  // The entry for property 93, holding a default ScreenTransition, is all that sets an animated
  // node apart from a still one.
  auto animated = [](std::string key, std::vector<LayoutNode> children = {}) {
    return laid_node(box_kind(), std::move(key), 0, 0, 1, 1, std::move(children),
                     {style_entry<93>(Boxed<ScreenTransition>(ScreenTransition{}))});
  };
  // A still root gives 0 even though its child is animated.
  EXPECT_EQ(motion_depth(laid_node(box_kind(), "still", 0, 0, 1, 1, {animated("child")})), 0u);
  EXPECT_EQ(motion_depth(animated("leaf")), 1u);
  // A still child counts 0 and stops the count below it.
  const LayoutNode tree =
      animated("root", {animated("a", {animated("a1")}),
                        laid_node(box_kind(), "b", 0, 0, 1, 1, {animated("b1", {animated("b2")})})});
  // The nodes root, a and a1 make 3. Counting every animated node, b1 and b2 included, would give
  // 5.
  EXPECT_EQ(motion_depth(tree), 3u);
}

// With no anchor argument the snapshot's anchor is null, and its node is expected to stay a root.
LayoutSnapshot snapshot(LayoutNode node, const char* anchor = nullptr) {
  return LayoutSnapshot{std::move(node), anchor ? make_shared_text(anchor) : nullptr};
}

// Covers a target present in two trees, an anchor that matches nothing, an overlay on an overlay
// and an entry without a node. The order of the entries matters: menu comes before tooltip, which
// is anchored to it.
TEST(LayoutUtilities, AttachAnchoredNodes) {
  std::vector<LayoutSnapshot> entries;
  auto holding_target = [](std::string key) {
    return laid_node(box_kind(), std::move(key), 0, 0, 1, 1, {laid_node(box_kind(), "target", 0, 0, 1, 1)});
  };
  entries.push_back(snapshot(holding_target("first")));
  entries.push_back(snapshot(holding_target("second")));
  entries.push_back(snapshot(laid_node(box_kind(), "menu", 0, 0, 1, 1), "target"));
  entries.push_back(snapshot(laid_node(box_kind(), "orphan", 0, 0, 1, 1), "missing"));
  entries.push_back(snapshot(laid_node(box_kind(), "tooltip", 0, 0, 1, 1), "menu"));
  // A default snapshot ends the list: after-end follows it and is missing from the expected roots.
  entries.push_back(LayoutSnapshot{});
  entries.push_back(snapshot(laid_node(box_kind(), "after-end", 0, 0, 1, 1)));
  const std::vector<LayoutNode> roots = attach_anchored_nodes(std::move(entries));
  // The orphan's anchor is not found, so it is kept as a root instead of being dropped.
  EXPECT_EQ(keys_of_nodes(roots), (std::vector<std::string>{"first", "second", "orphan"}));
  // Both trees hold a "target", and the menu goes to the one in the later tree, leaving the first
  // without children.
  EXPECT_TRUE(roots[0].children[0].children.empty());
  const LayoutNode& target = roots[1].children[0];
  ASSERT_EQ(keys_of_nodes(target.children), (std::vector<std::string>{"menu"}));
  // An overlay anchored to an overlay finds it where it was attached.
  EXPECT_EQ(keys_of_nodes(target.children[0].children), (std::vector<std::string>{"tooltip"}));
}

// A rectangle with no area is well formed, while reversed, NaN or infinite corners are not. Finite
// corners alone are not enough: 3e38 less -3e38 is 6e38, above the float maximum of about 3.4e38,
// so the width becomes infinite.
TEST(LayoutUtilities, RectanglesAndCodeSets) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(rect_is_well_formed(0, 0, 10, 10));
  EXPECT_TRUE(rect_is_well_formed(5, 5, 5, 5));
  EXPECT_FALSE(rect_is_well_formed(10, 0, 5, 10));
  EXPECT_FALSE(rect_is_well_formed(0, 10, 10, 5));
  EXPECT_FALSE(rect_is_well_formed(nan, 0, 10, 10));
  EXPECT_FALSE(rect_is_well_formed(0, 0, 10, nan));
  EXPECT_FALSE(rect_is_well_formed(0, 0, inf, 10));
  // Finite corners whose width overflows.
  EXPECT_FALSE(rect_is_well_formed(-3e38f, 0, 3e38f, 1));

  struct Case {
    CodeSet codes;
    bool one_three_six;
    bool zero_to_six;
  };
  // One matching code is enough, whatever stands beside it: {1, 200} passes both checks. {2, 9}
  // passes only the wider one through its 2, and an empty set passes neither.
  const std::vector<Case> cases{{{}, false, false}, {{7}, false, false}, {{0}, false, true},
                                {{2, 9}, false, true}, {{6}, true, true}, {{1, 200}, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(codes_include_1_3_6(c.codes), c.one_three_six);
    EXPECT_EQ(codes_include_0_to_6(c.codes), c.zero_to_six);
  }
}

TEST(LayoutUtilities, RowOfTwo) {
  const Element row = row_of_two(Element::with_name("left"), Element::with_name("right"));
  const auto* flex = std::get_if<ElementKind::Flex>(&row.kind.value);
  // Asserted because the checks below dereference flex, which is null if the row is of another
  // kind.
  ASSERT_NE(flex, nullptr);
  EXPECT_EQ(flex->axis, Axis::Horizontal);
  EXPECT_EQ(flex->main, Justify::Start);
  EXPECT_EQ(flex->cross, AlignItems::Center);
  EXPECT_EQ(row.name_text(), "");
  ASSERT_EQ(row.children.size(), 2u);
  EXPECT_EQ(row.children[0].name_text(), "left");
  EXPECT_EQ(row.children[1].name_text(), "right");
}

}  // namespace
