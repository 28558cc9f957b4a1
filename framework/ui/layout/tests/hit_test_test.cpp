/*
 * Builds small laid-out trees by hand and checks which node's key or identifier a point resolves
 * to. The trees carry their rectangles and style entries directly, so no layout pass runs and each
 * rule is tested by itself: clipping, stacking order, transforms, pointer events and skipped
 * subtrees. The entry point looks at anchored overlays before it walks the ordinary tree, and
 * separate tests cover the pieces under it: the collection of anchored nodes, pointer-event
 * inheritance, and the node matrix with its inverse.
 */
#include "framework/ui/layout/hit_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/element/tests/role_widget.h"
#include "framework/ui/layout/node_transform.h"
#include "framework/ui/layout/tests/tree_fixture_nodes.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

// The flag is the widget's answer when it is asked about a point, which lets a case make a leaf
// refuse a point that lies inside its rectangle.
ElementKind leaf_kind(bool accepts) {
  return ElementKind{ElementKind::Leaf{std::make_shared<RoleWidget>(SemanticRole::GenericContainer, accepts)}};
}

// The origin keeps its default, and the cases below depend on that being the centre of the box: a
// 40 x 40 node at scale 0.5 is drawn from 10 to 30 on both axes.
Transform2d scaled(float scale) {
  Transform2d transform;
  transform.scale = scale;
  return transform;
}

Anchor anchor_to(std::string target) {
  Anchor anchor;
  anchor.target = std::move(target);
  return anchor;
}

struct HitCase {
  const char* what;
  // A function, so that each tree is built when its case runs and nothing is shared between cases.
  std::function<LayoutNode()> tree;
  // False accepts only real targets, such as buttons, slots, press-handled boxes and leaves that
  // take the point. True lets a plain box answer as well.
  bool any_node;
  float x;
  float y;
  // Empty means that no node is hit, which with any_node false is also the result when the point
  // lies only on plain boxes.
  std::optional<std::string> expected;
};

TEST(HitTest, SmallTrees) {
  const std::vector<HitCase> cases{
      {"a button outside a non-clipping box is hit",
       [] { return laid_node(box_kind(), "box", 0, 0, 10, 10, {laid_node(button_kind(), "btn", 20, 20, 30, 30)}); },
       false, 25, 25, "btn"},
      {"a clipped scroll area's child outside the area is not hit",
       [] {
         // The point is inside "inner" (0 to 50) but outside the scroll area (0 to 10). Asking for
         // any node shows that the search goes on to "root" instead of stopping at the clipped
         // child.
         return laid_node(box_kind(), "root", 0, 0, 100, 100,
                          {laid_node(ElementKind{ElementKind::Scroll{}}, "scroll", 0, 0, 10, 10,
                                     {laid_node(button_kind(), "inner", 0, 0, 50, 50)})});
       },
       true, 30, 30, "root"},
      {"inside the scroll area the child is hit",
       [] {
         return laid_node(ElementKind{ElementKind::Scroll{}}, "scroll", 0, 0, 10, 10,
                          {laid_node(button_kind(), "inner", 0, 0, 50, 50)});
       },
       false, 5, 5, "inner"},
      {"a clipping box keeps its child out too",
       [] {
         // Entry 55 turns clipping on for an ordinary box. Without it the child would be hit
         // outside its parent, as in the first case.
         return laid_node(box_kind(), "clip", 0, 0, 10, 10, {laid_node(button_kind(), "inner", 0, 0, 50, 50)},
                          {style_entry<55>(true)});
       },
       false, 30, 30, std::nullopt},
      {"of two overlapping siblings the later wins",
       [] {
         return laid_node(box_kind(), "root", 0, 0, 100, 100,
                          {laid_node(button_kind(), "first", 0, 0, 50, 50),
                           laid_node(button_kind(), "second", 0, 0, 50, 50)});
       },
       false, 10, 10, "second"},
      {"unless the earlier has a higher z order",
       [] {
         // The higher z order belongs to the earlier sibling on purpose, so that order in the tree
         // and z order give different answers.
         return laid_node(box_kind(), "root", 0, 0, 100, 100,
                          {laid_node(button_kind(), "first", 0, 0, 50, 50, {}, {style_entry<53>(std::int16_t{2})}),
                           laid_node(button_kind(), "second", 0, 0, 50, 50, {}, {style_entry<53>(std::int16_t{1})})});
       },
       false, 10, 10, "first"},
      {"a negative z order is above plain siblings, as the stack paints it",
       [] {
         // Having a z order at all lifts a node over siblings that have none, whatever its sign.
         // "sunk" also comes first in the tree, so ignoring the entry would give "plain".
         return laid_node(box_kind(), "root", 0, 0, 100, 100,
                          {laid_node(button_kind(), "sunk", 0, 0, 50, 50, {}, {style_entry<53>(std::int16_t{-1})}),
                           laid_node(button_kind(), "plain", 0, 0, 50, 50)});
       },
       false, 10, 10, "sunk"},
      {"a zero scale hides the node and its children",
       [] {
         // The point is the centre of the box, the one spot where a box scaled to nothing would
         // still lie, and it must miss both the node and its child.
         return laid_node(box_kind(), "root", 0, 0, 100, 100,
                          {laid_node(button_kind(), "zero", 0, 0, 50, 50,
                                     {laid_node(button_kind(), "child", 0, 0, 50, 50)},
                                     {style_entry<89>(scaled(0.0f))})});
       },
       false, 25, 25, std::nullopt},
      {"a scaled-down node is hit only inside its drawn box",
       [] {
         // (5, 5) is inside the laid-out rectangle but outside the drawn one, which starts at 10,
         // so the point has to be mapped through the transform before it is compared.
         return laid_node(box_kind(), "root", 0, 0, 100, 100,
                          {laid_node(button_kind(), "half", 0, 0, 40, 40, {}, {style_entry<89>(scaled(0.5f))})});
       },
       false, 5, 5, std::nullopt},
      {"the drawn centre of a scaled-down node is hit",
       [] {
         return laid_node(box_kind(), "root", 0, 0, 100, 100,
                          {laid_node(button_kind(), "half", 0, 0, 40, 40, {}, {style_entry<89>(scaled(0.5f))})});
       },
       false, 20, 20, "half"},
      {"any-node returns a plain box",
       [] { return laid_node(box_kind(), "root", 0, 0, 100, 100, {laid_node(box_kind(), "plain", 0, 0, 50, 50)}); },
       true, 10, 10, "plain"},
      {"without any-node a plain box is not a target",
       [] { return laid_node(box_kind(), "root", 0, 0, 100, 100, {laid_node(box_kind(), "plain", 0, 0, 50, 50)}); },
       false, 10, 10, std::nullopt},
      {"a press-handled box is a target",
       [] {
         return laid_node(box_kind(), "root", 0, 0, 100, 100,
                          {laid_node(box_kind(), "pressed", 0, 0, 50, 50, {}, {style_entry<94>(true)})});
       },
       false, 10, 10, "pressed"},
      {"pointer-events None lets its Auto descendant be hit",
       [] {
         // The point lies in all three nested nodes. "mid" has no setting of its own and inherits
         // None, while "auto" turns events back on below it, so a refusing node must still have
         // its children searched.
         return laid_node(box_kind(), "root", 0, 0, 100, 100,
                          {laid_node(button_kind(), "none", 0, 0, 50, 50,
                                     {laid_node(box_kind(), "mid", 0, 0, 50, 50,
                                                {laid_node(button_kind(), "auto", 0, 0, 10, 10, {},
                                                           {style_entry<61>(pointer_events(PointerEvents::Auto))})})},
                                     {style_entry<61>(pointer_events(PointerEvents::None))})});
       },
       false, 5, 5, "auto"},
      {"but not its own nodes",
       [] {
         // "mid" has no setting and inherits None from its parent. Since any node may answer here,
         // the result "root" shows that both inner nodes were really passed over.
         return laid_node(box_kind(), "root", 0, 0, 100, 100,
                          {laid_node(button_kind(), "none", 0, 0, 50, 50,
                                     {laid_node(button_kind(), "mid", 0, 0, 50, 50)},
                                     {style_entry<61>(pointer_events(PointerEvents::None))})});
       },
       true, 20, 20, "root"},
      {"an inert subtree is skipped",
       [] {
         // The button inside sets nothing itself; the entry on its parent is enough to remove the
         // whole subtree from the search.
         return laid_node(box_kind(), "root", 0, 0, 100, 100,
                          {laid_node(box_kind(), "inert", 0, 0, 50, 50, {laid_node(button_kind(), "in", 0, 0, 50, 50)},
                                     {style_entry<78>(true)})});
       },
       false, 10, 10, std::nullopt},
      {"a motion ghost subtree is skipped",
       [] {
         return laid_node(box_kind(), "root", 0, 0, 100, 100,
                          {laid_node(button_kind(), "ghost", 0, 0, 50, 50, {}, {style_entry<91>(true)})});
       },
       false, 10, 10, std::nullopt},
      {"a slot answers with its identifier",
       [] { return laid_node(ElementKind{ElementKind::Slot{"surface-1"}}, "slot-key", 0, 0, 10, 10); }, false, 5, 5,
       "surface-1"},
      {"a slot without an identifier answers with its key",
       [] { return laid_node(ElementKind{ElementKind::Slot{""}}, "slot-key", 0, 0, 10, 10); }, false, 5, 5,
       "slot-key"},
      {"a leaf that refuses the point is not hit, even as any node",
       [] { return laid_node(leaf_kind(false), "leaf", 0, 0, 10, 10); },
       true, 5, 5, std::nullopt},
      {"a leaf that accepts the point is hit",
       [] { return laid_node(leaf_kind(true), "leaf", 0, 0, 10, 10); },
       false, 5, 5, "leaf"},
      {"the right and bottom edges are outside",
       [] { return laid_node(button_kind(), "btn", 0, 0, 10, 10); }, false, 10, 5, std::nullopt},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The hit comes back as a string_view, which owns no text, so the tree is kept in a local
    // until the result has been copied into a string and compared.
    const LayoutNode tree = c.tree();
    const std::optional<std::string_view> hit = hit_test_layout_tree(tree, c.any_node, false, c.x, c.y);
    EXPECT_EQ(hit ? std::optional<std::string>(std::string(*hit)) : std::nullopt, c.expected);
  }
}

TEST(HitTest, ALeafIsAskedInItsOwnCoordinates) {
  auto widget = std::make_shared<RoleWidget>(SemanticRole::GenericContainer, true);
  const LayoutNode leaf = laid_node(ElementKind{ElementKind::Leaf{widget}}, "leaf", 10, 20, 50, 60);
  // The widget is also held here so that the point it was asked about can be read afterwards. The
  // leaf starts at (10, 20), so (15, 27) must reach it as (5, 7).
  ASSERT_TRUE(hit_test_layout_tree(leaf, false, false, 15, 27));
  EXPECT_EQ(widget->last_local, (vesk_math::Vec2{5, 7}));
}

TEST(HitTest, AnchoredOverlaysAreTestedFirstLastCollectedFirst) {
  // Two overlays over the same spot, and an ordinary button under them that would win otherwise.
  auto tree = [](std::vector<EntryRef> panel_style) {
    // The two overlays are anchored in different ways, one by an edge pin and one by a target, and
    // both must count. "btn" follows the panel as a later sibling, so ordinary stacking would
    // choose it.
    return laid_node(
        box_kind(), "root", 0, 0, 100, 100,
        {laid_node(box_kind(), "panel", 0, 0, 100, 100,
                   {laid_node(button_kind(), "pop-1", 0, 0, 50, 50, {}, {style_entry<51>(edge_pin(0))}),
                    laid_node(button_kind(), "pop-2", 0, 0, 50, 50, {}, {style_entry<52>(anchor_to("btn"))})},
                   std::move(panel_style)),
         laid_node(button_kind(), "btn", 0, 0, 50, 50)});
  };
  const LayoutNode plain = tree({});
  EXPECT_EQ(hit_test_layout_tree(plain, false, false, 10, 10), "pop-2");
  // The overlay inherits pointer-events None from the panel it was declared in.
  const LayoutNode ignoring = tree({style_entry<61>(pointer_events(PointerEvents::None))});
  // Overlays are tested apart from the walk that passes through their parents, so the inherited
  // setting has to be worked out for them separately. With None on the panel both refuse and the
  // point falls through to "btn".
  EXPECT_EQ(hit_test_layout_tree(ignoring, false, false, 10, 10), "btn");
  // Anchored nodes are never reached by the ordinary walk.
  EXPECT_EQ(hit_test_node(plain, false, false, 10, 10), "btn");
}

TEST(HitTest, PointerEventsForKeyWalksFromTheRoot) {
  const LayoutNode tree = laid_node(
      box_kind(), "root", 0, 0, 1, 1,
      {laid_node(box_kind(), "none", 0, 0, 1, 1,
                 {laid_node(box_kind(), "inner", 0, 0, 1, 1),
                  laid_node(box_kind(), "auto", 0, 0, 1, 1, {laid_node(box_kind(), "deep", 0, 0, 1, 1)},
                            {style_entry<61>(pointer_events(PointerEvents::Auto))})},
                 {style_entry<61>(pointer_events(PointerEvents::None))})});
  EXPECT_EQ(pointer_events_for_key(tree, "root", kPointerEventsReceive), kPointerEventsReceive);
  // The answer is the value a node receives from its ancestors, not its own setting: "none" still
  // reports Receive, and only its child "inner" reports Ignore. For the root this is simply the
  // starting value passed in.
  EXPECT_EQ(pointer_events_for_key(tree, "none", kPointerEventsReceive), kPointerEventsReceive);
  EXPECT_EQ(pointer_events_for_key(tree, "inner", kPointerEventsReceive), kPointerEventsIgnore);
  // The walk starts from Ignore and passes a None on its way down, yet the nearer Auto on the
  // parent wins. A key that is not in the tree gives Inherit, whatever the starting value.
  EXPECT_EQ(pointer_events_for_key(tree, "deep", kPointerEventsIgnore), kPointerEventsReceive);
  EXPECT_EQ(pointer_events_for_key(tree, "missing", kPointerEventsReceive), kPointerEventsInherit);
}

TEST(NodeTransform, MatrixAndInverse) {
  Transform2d transform;
  transform.translate = {3.0f, 4.0f};
  transform.rotation = 90.0f;
  transform.scale = 2.0f;
  transform.origin = {0.0f, 0.0f};
  // The origin (0, 0) puts the pivot at the box's top left corner, (10, 10). The point (11, 10) is
  // (1, 0) from it, turns to (0, 1), doubles to (0, 2) and lands on (10, 12); the translation then
  // gives (13, 16). It is added last, so it is neither turned nor doubled.
  const vesk_math::Affine2d m = node_transform_matrix(transform, 10, 10, 20, 20);
  // (11, 10) is one unit right of the pivot: rotated a quarter turn and doubled it lies two below.
  const vesk_math::Vec2 mapped = m.apply({11.0f, 10.0f});
  // Sine and cosine of 90 degrees are not exact in float, hence the tolerance.
  EXPECT_NEAR(mapped.x, 13.0f, 1e-4f);
  EXPECT_NEAR(mapped.y, 16.0f, 1e-4f);
  const std::optional<vesk_math::Vec2> back = inverse_map_point(m, mapped);
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->x, 11.0f, 1e-4f);
  EXPECT_NEAR(back->y, 10.0f, 1e-4f);

  // A zero scale maps the whole plane to one point, so there is no inverse and the result is
  // empty. This is what lets a hit test miss a node scaled to nothing.
  EXPECT_FALSE(inverse_map_point(node_transform_matrix(scaled(0.0f), 0, 0, 1, 1), {0, 0}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN compares unequal to zero, so a test for a zero determinant alone would let this matrix
  // through. The next line puts the NaN in the point instead.
  EXPECT_FALSE(inverse_map_point(node_transform_matrix(scaled(nan), 0, 0, 1, 1), {0, 0}));
  EXPECT_FALSE(inverse_map_point(vesk_math::Affine2d{}, {nan, 0}));
}

TEST(AnchoredStyle, IsAnchoredAndTheCollection) {
  struct Case {
    const char* what;
    std::vector<EntryRef> entries;
    bool anchored;
  };
  std::vector<Case> cases;
  cases.push_back({"no anchor", {}, false});
  cases.push_back({"a role style's code 3", {style_entry<51>(edge_pin(3))}, false});
  // Only the edge code decides here: 0, 1 and 6 pin the node, while 3 leaves it in the ordinary
  // flow even though the same entry is present.
  for (std::uint8_t code : {0, 1, 6}) cases.push_back({"a pinning code", {style_entry<51>(edge_pin(code))}, true});
  cases.push_back({"an anchor target", {style_entry<52>(anchor_to("x"))}, true});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Moving the entries empties the case, which is why the loop takes it by non-const reference
    // and uses it once.
    EXPECT_EQ(style_of(std::move(c.entries)).is_anchored(), c.anchored);
  }

  // An anchored node is collected and not descended into; others are searched through.
  const LayoutNode tree = laid_node(
      box_kind(), "root", 0, 0, 1, 1,
      {laid_node(box_kind(), "a", 0, 0, 1, 1,
                 {laid_node(box_kind(), "a-inner", 0, 0, 1, 1, {}, {style_entry<51>(edge_pin(6))})},
                 {style_entry<52>(anchor_to("x"))}),
       laid_node(box_kind(), "b", 0, 0, 1, 1,
                 {laid_node(box_kind(), "b-inner", 0, 0, 1, 1, {}, {style_entry<51>(edge_pin(1))})})});
  std::vector<std::string> keys;
  // "a-inner" is pinned but missing from the result because the search stops at "a", while "b" is
  // not anchored and is searched through. "a" counts although no node is called "x": the
  // collection does not need the target to exist. The pointers refer to nodes of the tree, so it
  // must outlive them.
  for (const LayoutNode* node : collect_anchored_descendants(tree)) keys.emplace_back(text_of(node->key));
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b-inner"}));
}

}  // namespace
