#include "framework/ui/layout/incremental_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/layout/flex_pass.h"
#include "framework/ui/layout/item_queries.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/tests/descriptor_fixtures.h"
#include "framework/ui/layout/tree_queries.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

constexpr LayoutConstraint kWindow{400, 400, 300, 300};
const ColorValue kRed = ColorValue::fixed({1, 0, 0, 1});
const ColorValue kBlue = ColorValue::fixed({0, 0, 1, 1});

Element sized_element(Element element, float width, float height) {
  return Element::height(Element::width(std::move(element), width), height);
}

Element row(std::string name, std::vector<Element> children) {
  return named(ElementKind{ElementKind::Flex{Axis::Horizontal, Justify::Start, AlignItems::Start}}, std::move(name),
               std::move(children));
}

struct TreeOptions {
  ColorValue f1_background = kRed;
  float f1_width = 30.0f;
  std::string fixed_text = "fixed";
  Edges fixed_padding{};
  bool popover = false;
};

// root [ a [ t ], r [ f1, f2 ], fixed ] and, when asked, an overlay under "a".
Element tree(const TreeOptions& options = {}) {
  std::vector<Element> children = kids(Element::height(box("a", kids(text("t", "hello"))), 20),
                                       row("r", kids(with<11>(sized_element(box("f1"), options.f1_width, 10),
                                                              options.f1_background),
                                                     sized_element(box("f2"), 40, 10))),
                                       with<0>(sized_element(text("fixed", options.fixed_text), 80, 20), options.fixed_padding));
  if (options.popover) {
    Anchor anchor;
    anchor.target = "a";
    anchor.side = 1;
    children.push_back(with<52>(sized_element(box("pop"), 60, 30), Boxed<Anchor>(anchor)));
  }
  return box("root", std::move(children));
}
constexpr std::uint32_t kTreeNodes = 7;

struct LaidRect {
  float x0, y0, x1, y1;
  bool operator==(const LaidRect&) const = default;
};
void collect_rects(const LayoutNode& node, std::vector<LaidRect>& out) {
  out.push_back({node.x0, node.y0, node.x1, node.y1});
  for (const LayoutNode& child : node.children) collect_rects(child, out);
}
std::vector<LaidRect> rects(const std::vector<LayoutNode>& roots) {
  std::vector<LaidRect> out;
  for (const LayoutNode& root : roots) collect_rects(root, out);
  return out;
}

const LayoutNode& node_by_key(const SurfaceLayout& layout, std::string_view key) {
  for (auto it = layout.roots.rbegin(); it != layout.roots.rend(); ++it) {
    if (const LayoutNode* node = find_layout_node_by_key(*it, key)) return *node;
  }
  ADD_FAILURE() << "no node " << key;
  static const LayoutNode none;
  return none;
}

struct KeyedRect {
  std::string key;
  LaidRect rect;
  bool operator==(const KeyedRect&) const = default;
};
void collect_keyed_rects(const LayoutNode& node, std::vector<KeyedRect>& out) {
  out.push_back({std::string(text_of(node.key)), {node.x0, node.y0, node.x1, node.y1}});
  for (const LayoutNode& child : node.children) collect_keyed_rects(child, out);
}
std::vector<KeyedRect> keyed_rects(const std::vector<LayoutNode>& roots) {
  std::vector<KeyedRect> out;
  for (const LayoutNode& root : roots) collect_keyed_rects(root, out);
  return out;
}

Element cover_box(std::string name) {
  BoxStyle style;
  style.position = PositionMode::Cover;
  return with<61>(box(std::move(name)), style);
}

// A build skips looking for Cover elements in a subtree its descriptors found none in: a cover
// appearing in such a subtree, fresh or in a tree built before, deep or under the root, is placed
// as a whole layout of the tree places it, and one gone leaves nothing behind.
TEST(BuildSurfaceLayout, CoversArePlacedWhereverTheyAppear) {
  struct Frame {
    const char* name;
    bool deep_cover;
    bool root_cover;
    float f1_width;
  };
  const Frame frames[] = {
      {"no cover", false, false, 30.0f},
      {"a cover deep in a subtree that had none", true, false, 30.0f},
      {"a change beside the cover", true, false, 50.0f},
      {"the cover gone", false, false, 50.0f},
      {"a cover under the root", false, true, 50.0f},
      {"both", true, true, 30.0f},
  };
  const auto make = [](const Frame& frame) {
    std::vector<Element> inner_children;
    if (frame.deep_cover) inner_children.push_back(cover_box("veil"));
    BoxStyle positioned;
    positioned.position = PositionMode::Relative;
    std::vector<Element> children =
        kids(row("r", kids(sized_element(box("f1"), frame.f1_width, 10), sized_element(box("f2"), 40, 10))),
             with<61>(sized_element(box("card", kids(box("inner", std::move(inner_children)))), 120, 60), positioned));
    if (frame.root_cover) children.push_back(cover_box("shade"));
    return box("root", std::move(children));
  };
  const ViewportRect viewport{0.0f, 0.0f, kWindow.max_width, kWindow.max_height};
  SurfaceLayoutState state;
  std::uint64_t generation = 1;
  for (const Frame& frame : frames) {
    SCOPED_TRACE(frame.name);
    const std::vector<KeyedRect> expected =
        keyed_rects(layout_surface_roots(make(frame), kWindow, viewport, 0.0f, 0.0f).roots.nodes());
    EXPECT_EQ(expected.size(), 6u + (frame.deep_cover ? 1u : 0u) + (frame.root_cover ? 1u : 0u));
    EXPECT_EQ(keyed_rects(build_surface_layout(state, make(frame), kWindow, generation++).roots.nodes()), expected)
        << "built over the frame before";
    SurfaceLayoutState fresh;
    EXPECT_EQ(keyed_rects(build_surface_layout(fresh, make(frame), kWindow, 1).roots.nodes()), expected)
        << "built afresh";
  }
}

TEST(BuildSurfaceLayout, FirstAndUnchangedBuilds) {
  SurfaceLayoutState state;
  const SurfaceLayout first = build_surface_layout(state, tree(), kWindow, 1);
  ASSERT_TRUE(first.stats);
  EXPECT_EQ(first.stats->nodes, kTreeNodes);
  EXPECT_EQ(first.stats->relaid, kTreeNodes);
  EXPECT_EQ(first.stats->dirty, kTreeNodes);
  EXPECT_TRUE(first.stats->full_relayout);
  EXPECT_EQ(first.stats->pass, 1u);
  EXPECT_EQ(state.stats, *first.stats);

  const SurfaceLayout second = build_surface_layout(state, tree(), kWindow, 2);
  EXPECT_EQ(second.stats->dirty, 0u);
  EXPECT_EQ(second.stats->relaid, 0u);
  EXPECT_EQ(second.stats->reused, kTreeNodes);
  EXPECT_FALSE(second.stats->full_relayout);
  EXPECT_EQ(second.stats->pass, 2u);
  EXPECT_EQ(second.stats->generation, 2u);
  EXPECT_EQ(rects(second.roots), rects(first.roots));

  // The stateless path lays the same tree out the same way.
  const SurfaceLayout stateless = layout_surface_roots(tree(), kWindow, {0, 0, 400, 300}, 0.0f, 0.0f);
  EXPECT_FALSE(stateless.stats);
  EXPECT_EQ(rects(stateless.roots), rects(first.roots));

  // The graph holds the tree's edges, ids in pre-order from 1.
  EXPECT_EQ(state.graph.dependents.at(1), (std::set<std::uint64_t>{2, 4, 7}));
  EXPECT_EQ(state.graph.dependents.at(4), (std::set<std::uint64_t>{5, 6}));
  EXPECT_EQ(state.graph.dependencies.at(3), (std::set<std::uint64_t>{2}));
  EXPECT_EQ(state.next_id, 8u);
}

TEST(BuildSurfaceLayout, AnchoredRootIsPlacedEveryBuildAndHangsUnderItsTarget) {
  SurfaceLayoutState state;
  build_surface_layout(state, tree({.popover = true}), kWindow, 1);
  const SurfaceLayout second = build_surface_layout(state, tree({.popover = true}), kWindow, 2);
  EXPECT_EQ(second.stats->nodes, kTreeNodes + 1);
  EXPECT_EQ(second.stats->relaid, 1u);
  EXPECT_EQ(second.stats->reused, kTreeNodes);
  ASSERT_EQ(second.roots.size(), 1u);
  // Placed against its target "a", attached as the last child of the node it was hoisted from.
  const LayoutNode& a = node_by_key(second, "a");
  const LayoutNode& pop = second.roots[0].children.back();
  EXPECT_EQ(text_of(pop.key), "pop");
  EXPECT_FLOAT_EQ(pop.y0, a.y1);
  EXPECT_FLOAT_EQ(pop.x0, std::fmax(a.x0, 4.0f));
}

TEST(BuildSurfaceLayout, LookChangeIsRestyledInPlace) {
  SurfaceLayoutState state;
  const SurfaceLayout first = build_surface_layout(state, tree(), kWindow, 1);
  const SurfaceLayout second = build_surface_layout(state, tree({.f1_background = kBlue}), kWindow, 2);
  // f1 and its ancestors r and root.
  EXPECT_EQ(second.stats->restyled, 3u);
  EXPECT_EQ(second.stats->relaid, 0u);
  EXPECT_EQ(second.stats->reused, kTreeNodes);
  EXPECT_EQ(rects(second.roots), rects(first.roots));
  EXPECT_EQ(node_by_key(second, "f1").style.background(), kBlue);
}

Element* find_authored(Element& element, std::string_view name) {
  if (element.name_text() == name) return &element;
  for (Element& child : element.children) {
    if (Element* found = find_authored(child, name)) return found;
  }
  return nullptr;
}

// A host that copies last frame's tree and writes into the copy hands the build elements that share
// their style lists with the last build's: the changes found must be those found in a tree built
// anew, with lists of its own.
TEST(BuildSurfaceLayout, CopiedTreeFindsTheChangesOfATreeBuiltAnew) {
  struct Case {
    const char* name;
    std::function<void(Element&)> write;
  };
  const Case cases[] = {
      {"nothing", [](Element&) {}},
      {"a look", [](Element& root) { find_authored(root, "f1")->style.set_background(kBlue); }},
      {"a width", [](Element& root) { find_authored(root, "f1")->style.set_width(OptionalFloat(45.0f)); }},
      {"a property outside both signatures", [](Element& root) { find_authored(root, "a")->style.update_opacity(0.5f); }},
      {"a width written back as it was",
       [](Element& root) { find_authored(root, "f1")->style.set_width(OptionalFloat(30.0f)); }},
  };
  for (const Case& c : cases) {
    SurfaceLayoutState copied_state;
    const Element authored = tree();
    build_surface_layout(copied_state, authored.clone(), kWindow, 1);
    Element copy = authored.clone();
    c.write(copy);
    const SurfaceLayout copied = build_surface_layout(copied_state, std::move(copy), kWindow, 2);

    SurfaceLayoutState anew_state;
    build_surface_layout(anew_state, tree(), kWindow, 1);
    Element anew = tree();
    c.write(anew);
    const SurfaceLayout built_anew = build_surface_layout(anew_state, std::move(anew), kWindow, 2);

    EXPECT_EQ(*copied.stats, *built_anew.stats) << c.name;
    EXPECT_EQ(rects(copied.roots), rects(built_anew.roots)) << c.name;
    EXPECT_EQ(node_by_key(copied, "f1").style.background(), node_by_key(built_anew, "f1").style.background())
        << c.name;
  }
}

// A restyled node is laid out by no one: it counts among the nodes, not among the dirty ones.
TEST(BuildSurfaceLayout, RestyledNodesAreNotCountedDirty) {
  const auto tree_in = [](ColorValue colour) {
    return box("root", kids(box("column", kids(with<13>(text("p", "words"), colour), box("q")))));
  };
  SurfaceLayoutState state;
  build_surface_layout(state, tree_in(kRed), kWindow, 1);
  const SurfaceLayout restyled = build_surface_layout(state, tree_in(kBlue), kWindow, 2);
  ASSERT_TRUE(restyled.stats);
  EXPECT_GT(restyled.stats->restyled, 0u);
  EXPECT_EQ(restyled.stats->nodes, 4u);
  EXPECT_EQ(restyled.stats->dirty, 0u);
  EXPECT_EQ(restyled.stats->relaid, 0u);
}

TEST(BuildSurfaceLayout, RestyledTrackedTextKeepsTheLayoutsLines) {
  const auto tracked = [](ColorValue colour) {
    Element paragraph = with<13>(
        with<25>(text("p", "the quick brown fox jumps over the lazy dog and runs away"), std::int32_t{50}), colour);
    std::get<ElementKind::Text>(paragraph.kind.value).max_lines = 8;
    return box("root", kids(Element::width(box("column", kids(std::move(paragraph))), 150)));
  };
  SurfaceLayoutState state;
  build_surface_layout(state, tracked(kRed), kWindow, 1);
  const SurfaceLayout restyled = build_surface_layout(state, tracked(kBlue), kWindow, 2);
  EXPECT_EQ(restyled.stats->relaid, 0u);
  EXPECT_GT(restyled.stats->restyled, 0u);
  const SurfaceLayout fresh = layout_surface_roots(tracked(kBlue), kWindow, {0, 0, 400, 300}, 0.0f, 0.0f);
  const LayoutNode& kept = node_by_key(restyled, "p");
  const LayoutNode& laid = node_by_key(fresh, "p");
  EXPECT_GT(laid.lines.size(), 1u);
  EXPECT_EQ(kept.lines, laid.lines);
  EXPECT_FLOAT_EQ(kept.height(), laid.height());
}

TEST(BuildSurfaceLayout, ResizeAndForceRelayEveryRoot) {
  SurfaceLayoutState state;
  build_surface_layout(state, tree(), kWindow, 1);
  const SurfaceLayout resized = build_surface_layout(state, tree(), LayoutConstraint{500, 500, 300, 300}, 2);
  EXPECT_EQ(resized.stats->dirty, 1u);  // the one root
  EXPECT_EQ(resized.stats->relaid, kTreeNodes);
  EXPECT_TRUE(resized.stats->full_relayout);
  EXPECT_FLOAT_EQ(resized.roots[0].width(), 500);

  state.force_relayout = true;
  const SurfaceLayout forced = build_surface_layout(state, tree(), LayoutConstraint{500, 500, 300, 300}, 3);
  EXPECT_EQ(forced.stats->relaid, kTreeNodes);
  EXPECT_FALSE(state.force_relayout);
}

TEST(BuildSurfaceLayout, FixedSizeChildRelaysAloneUnlessItsSizeChanged) {
  SurfaceLayoutState state;
  const SurfaceLayout first = build_surface_layout(state, tree(), kWindow, 1);
  const LayoutNode before = node_by_key(first, "fixed").clone();

  // The text of a fixed-size text is content only: restyled in place, its box kept.
  const SurfaceLayout text_changed = build_surface_layout(state, tree({.fixed_text = "other"}), kWindow, 2);
  EXPECT_EQ(text_changed.stats->relaid, 0u);
  EXPECT_GT(text_changed.stats->restyled, 0u);
  const LayoutNode& after = node_by_key(text_changed, "fixed");
  EXPECT_EQ(after.lines, (std::vector<std::string>{"other"}));
  EXPECT_FLOAT_EQ(after.x0, before.x0);
  EXPECT_FLOAT_EQ(after.y0, before.y0);
  EXPECT_FLOAT_EQ(after.width(), before.width());
  EXPECT_EQ(rects(text_changed.roots), rects(first.roots));

  // A geometry change inside the fixed box relays the child alone, where it was.
  const SurfaceLayout padded =
      build_surface_layout(state, tree({.fixed_text = "other", .fixed_padding = {3, 2, 0, 0}}), kWindow, 3);
  EXPECT_EQ(padded.stats->relaid, 1u);
  EXPECT_EQ(padded.stats->reused, kTreeNodes - 1);
  const LayoutNode& relaid = node_by_key(padded, "fixed");
  EXPECT_EQ(relaid.style.padding(), (Edges{3, 2, 0, 0}));
  EXPECT_FLOAT_EQ(relaid.x0, before.x0);
  EXPECT_FLOAT_EQ(relaid.y0, before.y0);
  EXPECT_FLOAT_EQ(relaid.width(), before.width());
  EXPECT_EQ(rects({node_by_key(padded, "r").clone()}), rects({node_by_key(first, "r").clone()}));

  const SurfaceLayout widened = build_surface_layout(
      state, tree({.f1_width = 50, .fixed_text = "other", .fixed_padding = {3, 2, 0, 0}}), kWindow, 4);
  EXPECT_GE(widened.stats->relaid, 3u);  // r with f1 and f2
  EXPECT_FLOAT_EQ(node_by_key(widened, "f1").width(), 50);
  EXPECT_FLOAT_EQ(node_by_key(widened, "f2").x0, node_by_key(first, "f2").x0 + 20);
}

// A pass records every constraint it asked of a child with the answer it got there, whichever of
// the cache's entries the answer was read from. In a row that stretches its children, the short
// child answers its row's first ask (and the layout after each measure) with the measure's node,
// and the second ask, under the row's final height, with a taller node of its own.
TEST(BuildSurfaceLayout, EachAskedConstraintKeepsTheAnswerGivenUnderIt) {
  const auto make = [] {
    return box("root", kids(named(ElementKind{ElementKind::Flex{Axis::Horizontal, Justify::Start, AlignItems::Stretch}},
                                  "r",
                                  kids(box("short"), sized_element(box("tall"), 20, 30),
                                       Element::width(text("label", "hello"), 50)))));
  };
  SurfaceLayoutState state;
  build_surface_layout(state, make(), kWindow, 1);
  const Element tree = make();
  const Element& row_element = tree.children.at(0);
  ASSERT_EQ(state.descriptors.size(), 1u);
  const NodeDescriptor& row_descriptor = state.descriptors[0].children.at(0);
  ASSERT_EQ(row_descriptor.children.size(), row_element.children.size());
  for (std::size_t i = 0; i < row_element.children.size(); ++i) {
    const Element& child = row_element.children[i];
    const std::string name = child.name ? *child.name : std::string();
    const NodeDescriptor& descriptor = row_descriptor.children[i];
    ASSERT_TRUE(descriptor.asked_known) << name;
    ASSERT_GE(descriptor.asked.size(), 2u) << name;
    std::vector<float> heights;
    for (const NodeDescriptor::Asked& asked : descriptor.asked) {
      LayoutCache alone;
      const LayoutNode node = layout_dispatch(child, child.style, ThemeHandle{}, alone, asked.constraint, 0.0f, 0.0f);
      const std::array<float, 4> box{node.x0 - node.origin_x, node.y0 - node.origin_y, node.x1 - node.origin_x,
                                     node.y1 - node.origin_y};
      EXPECT_EQ(asked.box, box) << name;
      EXPECT_EQ(asked.baseline, item_baseline(node)) << name;
      EXPECT_EQ(asked.collapsed, is_collapsed(node)) << name;
      if (std::find(heights.begin(), heights.end(), box[3] - box[1]) == heights.end()) heights.push_back(box[3] - box[1]);
    }
    // The short child answered with two heights: the fixture reaches both kinds of entry.
    if (name == "short") {
      EXPECT_EQ(heights.size(), 2u);
    }
  }
}

// Every node below the root keeps, for each constraint asked of it, the baseline its own layout
// gives there, however deep in its subtree the first text line sits, if there is one: boxes alone,
// a text two boxes down, a text after a box, a text beside a box in a row, a text as the child
// itself. The row lines its children up on their baselines, so each is read by the pass as well.
TEST(BuildSurfaceLayout, EachAskedBaselineIsTheNodesOwnAtAnyDepth) {
  const auto make = [] {
    return box("root",
               kids(named(ElementKind{ElementKind::Flex{Axis::Horizontal, Justify::Start, AlignItems::Baseline}}, "r",
                          kids(box("boxes", kids(sized_element(box("b1"), 10, 12), box("b2", kids(box("b3"))))),
                               box("deep", kids(box("mid", kids(Element::width(text("deep-text", "hi"), 40))))),
                               box("late", kids(sized_element(box("first"), 10, 5), text("late-text", "x"))),
                               row("beside", kids(sized_element(box("side"), 10, 40), text("beside-text", "y"))),
                               Element::width(text("plain-text", "hello"), 50)))));
  };
  SurfaceLayoutState state;
  build_surface_layout(state, make(), kWindow, 1);
  const Element tree = make();
  ASSERT_EQ(state.descriptors.size(), 1u);
  std::size_t checked = 0;
  std::size_t below_text = 0;
  const std::function<void(const NodeDescriptor&, const Element&)> check = [&](const NodeDescriptor& parent,
                                                                                const Element& element) {
    ASSERT_EQ(parent.children.size(), element.children.size());
    for (std::size_t i = 0; i < element.children.size(); ++i) {
      const Element& child = element.children[i];
      const NodeDescriptor& descriptor = parent.children[i];
      const std::string name = child.name ? *child.name : std::string();
      ASSERT_TRUE(descriptor.asked_known) << name;
      ASSERT_FALSE(descriptor.asked.empty()) << name;
      for (const NodeDescriptor::Asked& asked : descriptor.asked) {
        LayoutCache alone;
        const LayoutNode node = layout_dispatch(child, child.style, ThemeHandle{}, alone, asked.constraint, 0.0f, 0.0f);
        EXPECT_EQ(asked.baseline, item_baseline(node)) << name;
        // A baseline above the bottom edge comes from a text line below the node.
        if (asked.baseline != node.height()) ++below_text;
        ++checked;
      }
      check(descriptor, child);
    }
  };
  check(state.descriptors[0], tree);
  EXPECT_GE(checked, 16u);
  // The containers holding a text and the texts themselves answer with a text line's baseline.
  EXPECT_GE(below_text, 4u);
}

// A flex pass replaced through the test seam may hand back nodes its elements do not describe: a
// box whose node carries a text line still answers with that line's baseline.
TEST(BuildSurfaceLayout, AskedBaselineFollowsAReplacedFlexPass) {
  const ScopedLayoutPassOverride with_caption(LayoutPass::Flex, [](const PassRequest& request) {
    LayoutNode node = layout_flex(request);
    if (request.element.children.empty()) {
      LayoutNode caption = node.clone();
      caption.kind = ElementKind{ElementKind::Text{"caption", 1}};
      caption.lines = {"caption"};
      node.children.push_back(std::move(caption));
    }
    return node;
  });
  const auto make = [] { return box("root", kids(box("outer", kids(sized_element(box("inner"), 10, 30))))); };
  SurfaceLayoutState state;
  build_surface_layout(state, make(), kWindow, 1);
  const Element tree = make();
  const NodeDescriptor& outer = state.descriptors.at(0).children.at(0);
  const NodeDescriptor& inner = outer.children.at(0);
  for (const auto& [descriptor, element] : {std::pair{&outer, &tree.children.at(0)},
                                            std::pair{&inner, &tree.children.at(0).children.at(0)}}) {
    ASSERT_FALSE(descriptor->asked.empty());
    for (const NodeDescriptor::Asked& asked : descriptor->asked) {
      LayoutCache alone;
      const LayoutNode node =
          layout_dispatch(*element, element->style, ThemeHandle{}, alone, asked.constraint, 0.0f, 0.0f);
      EXPECT_NE(item_baseline(node), node.height());
      EXPECT_EQ(asked.baseline, item_baseline(node));
    }
  }
}

// Siblings need not have unique names: unnamed boxes all share the empty key. A look change on
// the second such sibling must reach its own node, and leave the first one as it was.
TEST(BuildSurfaceLayout, LookChangeOnARepeatedKeyReachesItsOwnNode) {
  const auto dots = [](std::string name, ColorValue colour) {
    Element spacer = sized_element(Element::default_element(), 30, 10);
    Element dot = with<11>(sized_element(Element::default_element(), 10, 10), colour);
    if (!name.empty()) {
      spacer = Element::set_name(std::move(spacer), name);
      dot = Element::set_name(std::move(dot), name);
    }
    return box("root", kids(row("r", kids(std::move(spacer), std::move(dot)))));
  };
  for (const std::string name : {"", "k"}) {
    SCOPED_TRACE("sibling name \"" + name + "\"");
    SurfaceLayoutState state;
    const SurfaceLayout first = build_surface_layout(state, dots(name, kRed), kWindow, 1);
    const SurfaceLayout second = build_surface_layout(state, dots(name, kBlue), kWindow, 2);
    EXPECT_EQ(second.stats->relaid, 0u);
    EXPECT_EQ(second.stats->restyled, 3u);  // the dot, r and root
    EXPECT_EQ(rects(second.roots), rects(first.roots));
    ASSERT_EQ(second.roots.size(), 1u);
    ASSERT_EQ(second.roots[0].children.size(), 1u);
    const std::vector<LayoutNode>& laid = second.roots[0].children[0].children;
    ASSERT_EQ(laid.size(), 2u);
    const ColorValue unfilled = first.roots[0].children[0].children[0].style.background();
    EXPECT_NE(unfilled, kRed);
    EXPECT_EQ(laid[0].style.background(), unfilled);
    EXPECT_EQ(laid[1].style.background(), kBlue);
    EXPECT_FLOAT_EQ(laid[1].x0, laid[0].x1);

    // Back to the first colour: the cached nodes were not mixed up on the way.
    const SurfaceLayout third = build_surface_layout(state, dots(name, kRed), kWindow, 3);
    EXPECT_EQ(third.roots[0].children[0].children[1].style.background(), kRed);
    EXPECT_EQ(third.roots[0].children[0].children[0].style.background(), unfilled);
  }
}

}  // namespace

namespace {

LayoutNode keyed_node(const SharedText& key, float x1) {
  LayoutNode node;
  node.key = key;
  node.x1 = x1;
  return node;
}

// Sibling keys repeat when a view repeats a name or leaves siblings unnamed; then the n-th child
// descriptor with a key stands for the n-th laid child with it, in both directions, whether or
// not the laid children are in the descriptors' order.
TEST(KeyMatchedUpdates, RepeatedKeysMatchByOccurrence) {
  struct Laid {
    std::string key;
    float x1;
  };
  struct Case {
    std::string name;
    std::vector<Laid> laid;
    std::vector<std::optional<float>> stored;  // per descriptor k, k, o
    std::vector<float> synced;                 // the laid children after the sync
  };
  const std::vector<Case> cases = {
      {"in order", {{"k", 1}, {"k", 2}, {"o", 3}}, {1.0f, 2.0f, 3.0f}, {10, 20, 30}},
      {"o sorted between", {{"k", 1}, {"o", 3}, {"k", 2}}, {1.0f, 2.0f, 3.0f}, {10, 30, 20}},
      {"one k laid", {{"k", 1}, {"o", 2}, {"o", 3}}, {1.0f, std::nullopt, 2.0f}, {10, 30, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutNode laid = keyed_node(make_shared_text("p"), 100);
    for (const Laid& child : c.laid) laid.children.push_back(keyed_node(make_shared_text(child.key), child.x1));

    NodeDescriptor parent;
    parent.element = box("p");
    for (const char* name : {"k", "k", "o"}) {
      NodeDescriptor child;
      child.element = box(name);
      parent.children.push_back(std::move(child));
    }
    store_layout(parent, laid);
    EXPECT_EQ(parent.change, NodeChange::Unchanged);
    for (std::size_t i = 0; i < parent.children.size(); ++i) {
      NodeDescriptor& child = parent.children[i];
      EXPECT_EQ(child.change, NodeChange::Unchanged);
      ASSERT_EQ(child.cached_node.has_value(), c.stored[i].has_value()) << i;
      if (child.cached_node) {
        EXPECT_FLOAT_EQ(child.cached_node->x1, *c.stored[i]) << i;
        child.cached_node->x1 = 10.0f * static_cast<float>(i + 1);
      }
    }
    sync_cached_children(parent);
    std::vector<float> synced;
    for (const LayoutNode& child : parent.cached_node->children) synced.push_back(child.x1);
    EXPECT_EQ(synced, c.synced);
  }

  NodeDescriptor parent;
  parent.element = box("p");
  for (int i = 0; i < 2; ++i) {
    NodeDescriptor child;
    child.element = box("k");
    parent.children.push_back(std::move(child));
  }
  const NodeDescriptor* found = NodeDescriptor::find_by_key(parent, "k");
  EXPECT_EQ(found, &parent.children[0]);
  EXPECT_EQ(NodeDescriptor::find_by_key(parent, "p"), &parent);
  EXPECT_EQ(NodeDescriptor::find_by_key(parent, "none"), nullptr);
}

}  // namespace

namespace {

struct GridOptions {
  float leaf_width = 30.0f;
  float leaf_height = 10.0f;
  Edges fixed_padding{};
  ColorValue leaf_background = kRed;
  int first_row = 0;
};

// A column of rows of three boxes 30 wide (one of them `leaf_width`) and at least 10 high, and a
// 60 x 20 box holding a text.
Element grid(const GridOptions& options) {
  std::vector<Element> rows;
  for (int r = options.first_row; r < 5; ++r) {
    std::vector<Element> cells;
    for (int c = 0; c < 3; ++c) {
      const std::string name = "c" + std::to_string(r) + std::to_string(c);
      const bool leaf = r == 2 && c == 1;
      Element cell = with<6>(with<4>(box(name), OptionalFloat(leaf ? options.leaf_width : 30.0f)),
                             OptionalFloat(leaf ? options.leaf_height : 10.0f));
      if (r == 3 && c == 0) cell = with<11>(std::move(cell), options.leaf_background);
      cells.push_back(std::move(cell));
    }
    rows.push_back(row("r" + std::to_string(r), std::move(cells)));
  }
  rows.push_back(with<0>(sized_element(box("fixed", kids(text("ft", "x"))), 60, 20), options.fixed_padding));
  return box("root", std::move(rows));
}

}  // namespace

// Every frame of a sequence of changes lays out what a fresh build of the same tree lays out and
// leaves the dependency graph a fresh build numbers (kept while the shape holds, renumbered when a
// row goes), whether a change inside a row leaves the row's size as it was or not; a one-leaf
// change runs the flex pass for the path to the leaf, not for the whole tree.
TEST(BuildSurfaceLayout, ChangedPartsAloneAreLaidOutAgainAndMatchAFreshBuild) {
  int flex_calls = 0;
  const ScopedLayoutPassOverride counting(LayoutPass::Flex, [&](const PassRequest& request) {
    ++flex_calls;
    return layout_flex(request);
  });
  struct Frame {
    const char* name;
    GridOptions options;
  };
  const Frame frames[] = {
      {"first", {}},
      {"one leaf wider", {.leaf_width = 50}},
      {"the fixed box padded alone", {.leaf_width = 50, .fixed_padding = {5, 4, 0, 0}}},
      {"the leaf back", {.leaf_width = 30, .fixed_padding = {5, 4, 0, 0}}},
      {"a look only", {.leaf_width = 30, .fixed_padding = {5, 4, 0, 0}, .leaf_background = kBlue}},
      {"the leaf wider again", {.leaf_width = 45, .fixed_padding = {5, 4, 0, 0}, .leaf_background = kBlue}},
      {"a row gone", {.leaf_width = 45, .fixed_padding = {5, 4, 0, 0}, .leaf_background = kBlue, .first_row = 1}},
      {"unchanged", {.leaf_width = 45, .fixed_padding = {5, 4, 0, 0}, .leaf_background = kBlue, .first_row = 1}},
      {"the leaf taller, its row too", {.leaf_width = 45, .leaf_height = 25, .first_row = 1}},
      {"the leaf wider in its taller row", {.leaf_width = 60, .leaf_height = 25, .first_row = 1}},
      {"the leaf back to its row's height", {.leaf_width = 60, .first_row = 1}},
  };
  struct Shape {
    const char* name;
    std::function<Element(const GridOptions&)> make;
  };
  const Shape shapes[] = {
      {"rows under the root", [](const GridOptions& options) { return grid(options); }},
      {"rows two containers down",
       [](const GridOptions& options) { return box("outer", kids(box("panel", kids(grid(options))))); }},
  };
  for (const Shape& shape : shapes) {
    SurfaceLayoutState state;
    std::uint64_t generation = 0;
    for (const Frame& frame : frames) {
      const SurfaceLayout built = build_surface_layout(state, shape.make(frame.options), kWindow, ++generation);
      SurfaceLayoutState fresh_state;
      const SurfaceLayout fresh = build_surface_layout(fresh_state, shape.make(frame.options), kWindow, 1);
      EXPECT_EQ(rects(built.roots), rects(fresh.roots)) << shape.name << ": " << frame.name;
      EXPECT_EQ(node_by_key(built, "ft").x0, node_by_key(fresh, "ft").x0) << shape.name << ": " << frame.name;
      EXPECT_EQ(state.graph.dependents, fresh_state.graph.dependents) << shape.name << ": " << frame.name;
      EXPECT_EQ(state.graph.dependencies, fresh_state.graph.dependencies) << shape.name << ": " << frame.name;
      EXPECT_EQ(state.next_id, fresh_state.next_id) << shape.name << ": " << frame.name;
    }

    SurfaceLayoutState fresh_state;
    flex_calls = 0;
    build_surface_layout(fresh_state, shape.make({}), kWindow, 1);
    const int fresh_calls = flex_calls;
    flex_calls = 0;
    const SurfaceLayout wider = build_surface_layout(fresh_state, shape.make({.leaf_width = 50}), kWindow, 2);
    EXPECT_LT(flex_calls, fresh_calls / 3) << shape.name << " of " << fresh_calls;
    // The row keeps its size, so it is laid out without the containers around it: the row and
    // its three cells.
    EXPECT_EQ(wider.stats->relaid, 4u) << shape.name;
  }
}
