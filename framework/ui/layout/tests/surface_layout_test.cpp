/*
 * Checks how elements become laid nodes: the safe-area wrapper, popups placed against a target or
 * pinned to edges, cover children that fill a positioned ancestor, the clamped surface origin, and
 * the edges of the dependency graph. The small builders make elements, anchors and ready-laid
 * targets, and the checks read rectangles off the nodes that the layout calls return. The popup
 * tests pass in finished roots, because the target is looked up there by key, while the cover
 * tests lay out a whole tree first. Expected positions follow from the shared viewport and the
 * builders' default sizes and gap, so changing one of these shifts many results.
 */
#include "framework/ui/layout/surface_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/layout/safe_area.h"
#include "framework/ui/layout/tests/descriptor_fixtures.h"
#include "framework/ui/layout/tree_queries.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

// Popups placed against a target stay 4 inside this rectangle, so their usable box runs from 4 to
// 396 across and from 4 to 296 down; the widths of 392 and the shortened heights below come from
// that.
constexpr ViewportRect kViewport{0.0f, 0.0f, 400.0f, 300.0f};
const ColorValue kRed = ColorValue::fixed({1, 0, 0, 1});

Element sized_box(std::string name, float width, float height, std::vector<Element> children = {}) {
  return Element::height(Element::width(box(std::move(name), std::move(children)), width), height);
}

// The fixed size makes flips and cuts predictable: 100 by 50 fits below a target only if at least
// 50 is left between the gap and the inner bottom edge at 296.
Element anchored_popup(Anchor anchor, float width = 100.0f, float height = 50.0f) {
  return with<52>(sized_box("pop", width, height), Boxed<Anchor>(std::move(anchor)));
}

// Stands in for a node that an earlier layout produced. Its key must equal the anchor's target
// text, or the popup falls back to the whole viewport.
LayoutNode target_at(float x0, float y0, float x1, float y1) {
  LayoutNode node;
  node.key = make_shared_text("target");
  node.x0 = x0;
  node.y0 = y0;
  node.x1 = x1;
  node.y1 = y1;
  return node;
}

// Side 0 is above the target, 1 below it and 3 at its end, which is the left in a right-to-left
// element. Align 0 lines up the start edges and 1 centres. The gap lies between target and popup,
// so a target ending at y 120 puts a popup below it at 122.
Anchor to_target(std::uint8_t side, std::uint8_t align = 0, float gap = 2.0f) {
  Anchor anchor;
  anchor.target = "target";
  anchor.gap = gap;
  anchor.side = side;
  anchor.align = align;
  return anchor;
}

TEST(WrapSafeArea, InsetsDecideTheWrapper) {
  struct Case {
    const char* name;
    // The order is left, top, right, bottom, the same as the padding expected from it.
    std::array<float, 4> insets;
    bool wrapped;
    Edges padding;
  };
  // A negative inset counts as zero, one side at a time, and the wrapper appears only if some side
  // is still above zero: {-4, 0, 6, 0} becomes padding {0, 0, 6, 0}, while four negative sides
  // leave the root as it was.
  const Case cases[] = {
      {"no insets", {0, 0, 0, 0}, false, {}},
      {"negative insets", {-5, -1, -2, -3}, false, {}},
      {"top inset", {0, 10, 0, 0}, true, {0, 10, 0, 0}},
      {"negative side clamped", {-4, 0, 6, 0}, true, {0, 0, 6, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Element root = with<11>(box("root"), kRed);
    const Element out = wrap_safe_area(root, c.insets);
    if (!c.wrapped) {
      EXPECT_EQ(out.name_text(), "root");
      continue;
    }
    EXPECT_EQ(out.name_text(), kSafeAreaName);
    const auto* flex = std::get_if<ElementKind::Flex>(&out.kind.value);
    ASSERT_NE(flex, nullptr);
    EXPECT_EQ(flex->axis, Axis::Vertical);
    EXPECT_EQ(flex->main, Justify::Start);
    EXPECT_EQ(flex->cross, AlignItems::Stretch);
    EXPECT_EQ(out.style.padding(), c.padding);
    // The wrapper carries the root's own background, so the padded strip around the root has the
    // same colour as the root.
    EXPECT_EQ(out.style.background(), kRed);
    ASSERT_EQ(out.children.size(), 1u);
    EXPECT_EQ(out.children[0].name_text(), "root");
  }
}

// GoogleTest runs suites whose names end in DeathTest before the others. The top inset of 10 would
// call for a wrapper, so the call can't be passing merely because there is nothing to wrap.
TEST(WrapSafeAreaDeathTest, UnresolvedComponentTreeStops) {
  Element root = box("root");
  root.region_mut().mode = 0;
  EXPECT_DEATH(wrap_safe_area(root, {0, 10, 0, 0}), "safe-area input is a resolved Component tree: ");
}

TEST(LayoutAnchored, PlacesAgainstTheTarget) {
  struct Case {
    const char* name;
    Element element;
    std::vector<LayoutNode> roots;
    float x0, y0, width, height;
    bool clipped;
  };
  std::vector<Case> cases;
  {
    Anchor anchor = to_target(1, 1);
    anchor.target = "missing";
    // With no target found, the viewport acts as the target: centred at (400 - 100) / 2 = 150, and
    // below it at 300 + 2 = 302. No room is left there, so the height drops to 0 and the node
    // clips.
    cases.push_back({"missing target: the whole viewport", anchored_popup(anchor), {}, 150, 302, 100, 0, true});
  }
  // Below the target there is 296 - 272 = 24, too little for 50, while above it there is 250 - 2 -
  // 4 = 244. The popup flips and starts at 250 - 2 - 50 = 198.
  cases.push_back({"bottom flips to top with more room", anchored_popup(to_target(1)), {},
                   100, 198, 100, 50, false});
  // The target goes into the case pushed last, so this has to follow its own push_back directly.
  cases.back().roots.push_back(target_at(100, 250, 200, 270));
  // Above there is only 20 - 2 - 4 = 14 against 24 below, so the popup stays on its side and is
  // cut to 24.
  cases.push_back({"no room either side: bottom, shortened, clipped", anchored_popup(to_target(1)), {},
                   100, 272, 100, 24, true});
  cases.back().roots.push_back(target_at(100, 20, 200, 270));
  // The popup ends one gap left of the target: 150 - 2 - 100 = 48.
  cases.push_back({"rtl end goes left", with<46>(anchored_popup(to_target(3)), std::uint8_t{1}), {}, 48, 100, 50 + 50, 50,
                   false});
  cases.back().roots.push_back(target_at(150, 100, 250, 120));
  // Start is the right edge here: the target ends at 250, so the popup begins at 250 - 100 = 150.
  cases.push_back({"rtl top align start lines up right edges", with<46>(anchored_popup(to_target(0)), std::uint8_t{1}), {},
                   150, 48, 100, 50, false});
  cases.back().roots.push_back(target_at(150, 100, 250, 120));
  // The width is cut from 500 to 392 without turning clipping on; of the cases here, only those
  // with a shortened height clip.
  cases.push_back({"wider than the inner box starts at its left", anchored_popup(to_target(1), 500), {}, 4, 122, 392, 50,
                   false});
  cases.back().roots.push_back(target_at(150, 100, 250, 120));
  {
    Anchor anchor = to_target(1);
    anchor.match_width = true;
    // No width is set, so the width can come only from the target. The anchor is captured by
    // reference and copied at each call.
    const auto unsized = [&] { return with<52>(Element::height(box("pop"), 50), Boxed<Anchor>(anchor)); };
    cases.push_back({"match width takes the target's width", unsized(), {}, 50, 122, 300, 50, false});
    cases.back().roots.push_back(target_at(50, 100, 350, 120));
    cases.push_back({"match width capped at the inner width", unsized(), {}, 4, 122, 392, 50, false});
    cases.back().roots.push_back(target_at(-100, 100, 500, 120));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LayoutNode node = layout_anchored(c.element, c.roots, kViewport);
    EXPECT_FLOAT_EQ(node.x0, c.x0);
    EXPECT_FLOAT_EQ(node.y0, c.y0);
    EXPECT_FLOAT_EQ(node.width(), c.width);
    EXPECT_FLOAT_EQ(node.height(), c.height);
    EXPECT_EQ(node.style.clip(), c.clipped);
  }
}

// Both roots carry the same key. The later one wins, which gives x 200 and y 120 + 2 rather than a
// place under the first.
TEST(LayoutAnchored, TargetIsSearchedFromTheLastRoot) {
  std::vector<LayoutNode> roots;
  roots.push_back(target_at(0, 0, 10, 10));
  roots.push_back(target_at(200, 100, 300, 120));
  const LayoutNode node = layout_anchored(anchored_popup(to_target(1)), roots, kViewport);
  EXPECT_FLOAT_EQ(node.x0, 200);
  EXPECT_FLOAT_EQ(node.y0, 122);
}

TEST(LayoutAnchored, EdgePinsAndThePlainFallback) {
  // The inset of 8 applies on both sides and at the bottom: 400 - 8 = 392 and 300 - 8 = 292. The
  // height stays the element's own 40.
  const Element pinned = with<51>(Element::height(box("panel"), 40), EdgePin{8, 0, 1, 1, 1});
  const LayoutNode panel = layout_anchored(pinned, {}, kViewport);
  EXPECT_FLOAT_EQ(panel.x0, 8);
  EXPECT_FLOAT_EQ(panel.x1, 392);
  EXPECT_FLOAT_EQ(panel.y1, 292);
  EXPECT_FLOAT_EQ(panel.height(), 40);

  // Code 6 pins without the bottom edge: the panel hangs from the top inset.
  const Element top_pinned = with<51>(Element::height(box("panel"), 40), EdgePin{8, 1, 1, 0, 6});
  const LayoutNode top_panel = layout_anchored(top_pinned, {}, kViewport);
  EXPECT_FLOAT_EQ(top_panel.x0, 8);
  EXPECT_FLOAT_EQ(top_panel.y0, 8);

  // With neither anchor nor pin, the box sits at the viewport's origin and its 600 is held to the
  // viewport's width.
  const LayoutNode plain = layout_anchored(sized_box("plain", 600, 50), {}, kViewport);
  EXPECT_FLOAT_EQ(plain.x0, 0);
  EXPECT_FLOAT_EQ(plain.y0, 0);
  EXPECT_LE(plain.width(), 400);
}

// Having an edge pin isn't enough to leave the flow; its code decides. The panel therefore lands
// under the first box, at that box's height of 20.
TEST(LayoutAnchored, CodeThreeIsNotAnchoredAndFlows) {
  const Element unpinned = with<51>(Element::height(box("panel"), 40), EdgePin{8, 1, 1, 1, 3});
  EXPECT_FALSE(unpinned.style.is_anchored());
  const Element root = box("root", kids(sized_box("first", 50, 20), unpinned.clone()));
  const SurfaceLayout layout =
      layout_surface_roots(root, LayoutConstraint{400, 400, 300, 300}, kViewport, 0.0f, 0.0f);
  ASSERT_EQ(layout.roots.size(), 1u);
  const LayoutNode* panel = find_layout_node_by_key(layout.roots[0], "panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_FLOAT_EQ(panel->y0, 20);
  EXPECT_FALSE(layout.stats.has_value());
}

// A z of 0 leaves the z-index unset, so such a cover has the style's default order.
Element cover(std::string name, std::int16_t z = 0) {
  Element element = box(std::move(name));
  BoxStyle style;
  style.position = PositionMode::Cover;
  element = with<61>(std::move(element), style);
  if (z != 0) element.style.set_z_index(z);
  return element;
}

Element positioned(Element element) {
  BoxStyle style;
  style.position = PositionMode::Relative;
  return with<61>(std::move(element), style);
}

TEST(PlaceCoverChildren, FillsTheNearestPositionedAncestor) {
  // The spacer pushes the card down from the root's origin, so a veil that filled the root instead
  // would show. The box between card and veil isn't positioned and must be passed over.
  const Element root = box(
      "root", kids(sized_box("spacer", 10, 30), positioned(sized_box("card", 200, 100, kids(box("inner", kids(cover("veil"))))))));
  const LayoutNode node = layout_root(root, LayoutConstraint{400, 400, 300, 300}, 0.0f, 0.0f);
  const LayoutNode* card = find_layout_node_by_key(node, "card");
  const LayoutNode* veil = find_layout_node_by_key(node, "veil");
  ASSERT_NE(card, nullptr);
  ASSERT_NE(veil, nullptr);
  EXPECT_FLOAT_EQ(veil->x0, card->x0);
  EXPECT_FLOAT_EQ(veil->y0, card->y0);
  EXPECT_FLOAT_EQ(veil->x1, card->x1);
  EXPECT_FLOAT_EQ(veil->y1, card->y1);

  // Without a positioned ancestor the root rectangle is the container; a lower z-index sorts first.
  const Element flat = box("root", kids(sized_box("a", 10, 10), cover("under", -1)));
  const LayoutNode flat_node = layout_root(flat, LayoutConstraint{400, 400, 300, 300}, 5.0f, 6.0f);
  ASSERT_EQ(flat_node.children.size(), 2u);
  // The cover is declared second but comes first among the laid children, so child order after
  // layout can differ from element order.
  EXPECT_EQ(text_of(flat_node.children[0].key), "under");
  EXPECT_FLOAT_EQ(flat_node.children[0].x0, 5);
  EXPECT_FLOAT_EQ(flat_node.children[0].y0, 6);
  EXPECT_FLOAT_EQ(flat_node.children[0].x1, 405);
  EXPECT_FLOAT_EQ(flat_node.children[0].y1, 306);
}

// Sibling names repeat when a view repeats one or leaves siblings unnamed (all share the empty key):
// each sibling's cover children belong in its own laid node, not in the first one with the name.
TEST(PlaceCoverChildren, RepeatedSiblingKeysKeepTheirOwnCovers) {
  // The last pair has distinct names and must give the same outcome as the repeated ones.
  for (const auto& [first, second] : {std::pair{"", ""}, std::pair{"k", "k"}, std::pair{"a", "b"}}) {
    SCOPED_TRACE(std::string("siblings \"") + first + "\" and \"" + second + "\"");
    // Only the second sibling is positioned, so only c2 can be compared with its own parent's
    // rectangle; for c1 the check is which node holds it.
    const Element root = box("root", kids(sized_box(first, 100, 20, kids(cover("c1"))),
                                          positioned(sized_box(second, 100, 20, kids(cover("c2"))))));
    const LayoutNode node = layout_root(root, LayoutConstraint{400, 400, 300, 300}, 0.0f, 0.0f);
    ASSERT_EQ(node.children.size(), 2u);
    ASSERT_EQ(node.children[0].children.size(), 1u);
    ASSERT_EQ(node.children[1].children.size(), 1u);
    EXPECT_EQ(text_of(node.children[0].children[0].key), "c1");
    const LayoutNode& own = node.children[1];
    const LayoutNode& veil = own.children[0];
    EXPECT_EQ(text_of(veil.key), "c2");
    EXPECT_FLOAT_EQ(veil.x0, own.x0);
    EXPECT_FLOAT_EQ(veil.y0, own.y0);
    EXPECT_FLOAT_EQ(veil.x1, own.x1);
    EXPECT_FLOAT_EQ(veil.y1, own.y1);
  }
}

TEST(LayoutSurfaceRoots, NegativeOriginIsClamped) {
  const Element root = sized_box("root", 50, 20);
  const SurfaceLayout layout = layout_surface_roots(root, LayoutConstraint{0, 400, 0, 300}, kViewport, -10.0f, -3.0f);
  ASSERT_EQ(layout.roots.size(), 1u);
  EXPECT_FLOAT_EQ(layout.roots[0].x0, 0);
  EXPECT_FLOAT_EQ(layout.roots[0].y0, 0);
}

TEST(DependencyEdges, RefusesSelfEdgesAndCycles) {
  LayoutDependencyGraph graph;
  ASSERT_TRUE(add_dependency_edge(graph, 1, 2));
  ASSERT_TRUE(add_dependency_edge(graph, 2, 3));
  // Adding the same edge again succeeds and changes nothing: node 2 still has one dependent.
  ASSERT_TRUE(add_dependency_edge(graph, 2, 3));
  EXPECT_EQ(graph.dependents.at(2).size(), 1u);
  const auto self = add_dependency_edge(graph, 3, 3);
  ASSERT_FALSE(self);
  EXPECT_EQ(self.error(), "layout dependency cycle: 3 -> 3");
  // 1 -> 2 -> 3 already exists, so 3 -> 1 would close a loop. The message starts with the refused
  // edge and then follows the existing path back to 3.
  const auto cycle = add_dependency_edge(graph, 3, 1);
  ASSERT_FALSE(cycle);
  EXPECT_EQ(cycle.error(), "layout dependency cycle: 3 -> 1 -> 2 -> 3");
  // A refused edge leaves no trace, not even an empty entry for node 3, and the dependency on 2
  // recorded earlier stays.
  EXPECT_FALSE(graph.dependents.contains(3));
  EXPECT_EQ(graph.dependencies.at(3), (std::set<std::uint64_t>{2}));
}

}  // namespace
