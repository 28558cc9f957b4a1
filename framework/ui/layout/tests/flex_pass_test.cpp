// The flex pass in one line: growing, the fixed children, justification, auto margins, collapsed
// children, overflow, stretching, baselines, right-to-left rows and the semantic containers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/layout/flex_pass.h"
#include "framework/ui/layout/layout_direction.h"
#include "framework/ui/layout/node_measures.h"
#include "framework/ui/layout/tests/flow_fixtures.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

// Both axes run from 0 to 1000, so nothing is tight: a container is as wide as its style says, or
// else as its children need.
const LayoutConstraint kRoom{0.0f, 1000.0f, 0.0f, 1000.0f};

// A row needs a settled width before there is spare room to grow into or to justify, so most rows
// below get theirs here.
Element sized(Element element, float width) {
  return with_style(std::move(element), [&](Style& s) { s.set_width(width); });
}

// One layout and its expected answer. Rectangles are left, top, right and bottom edges, not sizes,
// and the children's are in the same coordinates as the container's rather than relative to it.
struct FlexCase {
  std::string name;
  Element root;
  LayoutConstraint constraint;
  Rect container;
  std::vector<Rect> children;
};

// Elements can only be moved, so the cases are pushed one by one and each child list is built in a
// lambda called on the spot; braced lists would have to copy them.
std::vector<FlexCase> flex_cases() {
  std::vector<FlexCase> cases;
  // The padding leaves 280 of the 300. Shared 1 to 2, that is 93.333 and 186.667, so the children
  // meet at 103.333 and end at 290. They have no height, so the container's 20 is its padding
  // alone.
  cases.push_back({"row 300 wide, padding 10, flex 1 and 2",
                   with_style(sized(flex_line(Axis::Horizontal, [] {
                                      std::vector<Element> c;
                                      c.push_back(flexible_box("a", 1.0f));
                                      c.push_back(flexible_box("b", 2.0f));
                                      return c;
                                    }()),
                                    300.0f),
                              [](Style& s) { s.set_padding({10, 10, 10, 10}); }),
                   kRoom,
                   {0, 0, 300, 20},
                   {{10, 10, 103.333f, 10}, {103.333f, 10, 290, 10}}});
  // Fixed children and gaps come off before growth is shared: 280 less 100 less two gaps of 10
  // leaves 160, split into 53.333 and 106.667. The fixed child's height of 10 with the padding
  // makes 30.
  cases.push_back({"the same with a fixed child of 100 and gap 10",
                   with_style(sized(flex_line(Axis::Horizontal, [] {
                                      std::vector<Element> c;
                                      c.push_back(flexible_box("a", 1.0f));
                                      c.push_back(fixed_box("fixed", 100, 10));
                                      c.push_back(flexible_box("b", 2.0f));
                                      return c;
                                    }()),
                                    300.0f),
                              [](Style& s) {
                                s.set_padding({10, 10, 10, 10});
                                s.set_gap(10.0f);
                              }),
                   kRoom,
                   {0, 0, 300, 30},
                   {{10, 10, 63.333f, 10}, {73.333f, 10, 173.333f, 20}, {183.333f, 10, 290, 10}}});
  // The height may be anything from 0 to 500, so there is no set room to share: the flex of 1 is
  // not applied and the children keep 20 and 30, which add up to the column's 50.
  cases.push_back({"column whose height is not tight keeps natural heights",
                   flex_line(Axis::Vertical, [] {
                     std::vector<Element> c;
                     c.push_back(with_style(flexible_box("a", 1.0f), [](Style& s) { s.set_height(20.0f); }));
                     c.push_back(with_style(flexible_box("b", 1.0f), [](Style& s) { s.set_height(30.0f); }));
                     return c;
                   }()),
                   {0, 200, 0, 500},
                   {0, 0, 0, 50},
                   {{0, 0, 0, 20}, {0, 20, 0, 50}}});
  // The row has no width of its own and up to 100000 on offer. Growing would make each child 50000
  // wide; instead they stay at 30 and the row closes around them at 60.
  cases.push_back({"unbounded row does not grow",
                   flex_line(Axis::Horizontal, [] {
                     std::vector<Element> c;
                     c.push_back(sized(with_style(flexible_box("a", 1.0f), [](Style& s) { s.set_height(10.0f); }), 30));
                     c.push_back(sized(with_style(flexible_box("b", 1.0f), [](Style& s) { s.set_height(10.0f); }), 30));
                     return c;
                   }()),
                   {0, 100000, 0, 100},
                   {0, 0, 60, 10},
                   {{0, 0, 30, 10}, {30, 0, 60, 10}}});
  // The child has neither a width nor content, so its 100 can only come from property 79, taken as
  // a percentage of the row: 25 percent of 400.
  cases.push_back({"basis percent 25 of 400",
                   sized(flex_line(Axis::Horizontal, [] {
                           std::vector<Element> c;
                           c.push_back(with_style(named(ElementKind{ElementKind::Box{}}, "a"), [](Style& s) {
                             s.put<79>(25.0f);
                             s.set_height(10.0f);
                           }));
                           return c;
                         }()),
                         400),
                   kRoom,
                   {0, 0, 400, 10},
                   {{0, 0, 100, 10}}});
  // One child leaves no space between children to hold the spare 150, so it stays at the start
  // instead of being centred or pushed to the end.
  cases.push_back({"space between with one child starts it",
                   sized(flex_line(Axis::Horizontal, [] {
                           std::vector<Element> c;
                           c.push_back(fixed_box("a", 50, 10));
                           return c;
                         }(), Justify::SpaceBetween),
                         200),
                   kRoom,
                   {0, 0, 200, 10},
                   {{0, 0, 50, 10}}});
  // The spare 100 gives each child 50, half on either side: 25 before the first, 25 and 25 between
  // them, 25 after the last.
  cases.push_back({"space around two of 50 in 200",
                   sized(flex_line(Axis::Horizontal, [] {
                           std::vector<Element> c;
                           c.push_back(fixed_box("a", 50, 10));
                           c.push_back(fixed_box("b", 50, 10));
                           return c;
                         }(), Justify::SpaceAround),
                         200),
                   kRoom,
                   {0, 0, 200, 10},
                   {{25, 0, 75, 10}, {125, 0, 175, 10}}});
  // The auto margins take the spare 150 first, 75 on each side, and leave nothing to justify. Were
  // Justify::End applied, the child would sit at 150..200.
  cases.push_back({"both main auto margins centre whatever the justification",
                   sized(flex_line(Axis::Horizontal, [] {
                           std::vector<Element> c;
                           c.push_back(with_box_style(fixed_box("a", 50, 10), [](BoxStyle& b) {
                             b.margin_auto.left = true;
                             b.margin_auto.right = true;
                           }));
                           return c;
                         }(), Justify::End),
                         200),
                   kRoom,
                   {0, 0, 200, 10},
                   {{75, 0, 125, 10}}});
  // The empty box has no size but still gets a node, at 50 where the line has got to. Only one gap
  // is counted, so "b" starts at 60; a gap on either side of the empty box would put it at 70.
  cases.push_back({"a collapsed child takes no gap",
                   with_style(sized(flex_line(Axis::Horizontal, [] {
                                      std::vector<Element> c;
                                      c.push_back(fixed_box("a", 50, 10));
                                      c.push_back(named(ElementKind{ElementKind::Box{}}, "empty"));
                                      c.push_back(fixed_box("b", 50, 10));
                                      return c;
                                    }()),
                                    300),
                              [](Style& s) { s.set_gap(10.0f); }),
                   kRoom,
                   {0, 0, 300, 10},
                   {{0, 0, 50, 10}, {50, 0, 50, 0}, {60, 0, 110, 10}}});
  // Nothing shrinks to fit: the third child ends at 360, 60 past the row, and the row itself stays
  // 300 wide rather than growing around them.
  cases.push_back({"three of 120 in 300 overflow and keep their widths",
                   sized(flex_line(Axis::Horizontal, [] {
                           std::vector<Element> c;
                           for (const char* name : {"a", "b", "c"}) c.push_back(fixed_box(name, 120, 10));
                           return c;
                         }()),
                         300),
                   kRoom,
                   {0, 0, 300, 10},
                   {{0, 0, 120, 10}, {120, 0, 240, 10}, {240, 0, 360, 10}}});
  // Stretching fills only a width the child leaves open: the first takes the full 200, the second
  // keeps its own 50.
  cases.push_back({"stretching column with a tight width",
                   sized(flex_line(Axis::Vertical, [] {
                           std::vector<Element> c;
                           c.push_back(with_style(named(ElementKind{ElementKind::Box{}}, "a"),
                                                  [](Style& s) { s.set_height(10.0f); }));
                           c.push_back(fixed_box("own width", 50, 10));
                           return c;
                         }(), Justify::Start, AlignItems::Stretch),
                         200),
                   kRoom,
                   {0, 0, 200, 20},
                   {{0, 0, 200, 10}, {0, 10, 50, 20}}});
  // The line starts at the right edge: the first child takes 250..300 and the second the 60 points
  // to its left. The nodes stay in child order, so the expected list begins with the rightmost
  // one.
  cases.push_back({"right-to-left row",
                   with_style(sized(flex_line(Axis::Horizontal, [] {
                                      std::vector<Element> c;
                                      c.push_back(fixed_box("first", 50, 10));
                                      c.push_back(fixed_box("second", 60, 10));
                                      return c;
                                    }()),
                                    300),
                              [](Style& s) { s.update_direction(kDirectionRtl); }),
                   kRoom,
                   {0, 0, 300, 10},
                   {{250, 0, 300, 10}, {190, 0, 250, 10}}});
  // With no text to give a baseline, a child's bottom edge serves as one. The taller child puts
  // that line at 30, so the one 20 high starts at 10; aligned to the start it would be at 0.
  cases.push_back({"baseline children without text sit on their bottom edges",
                   flex_line(Axis::Horizontal, [] {
                     std::vector<Element> c;
                     c.push_back(fixed_box("short", 10, 20));
                     c.push_back(fixed_box("tall", 10, 30));
                     return c;
                   }(), Justify::Start, AlignItems::Baseline),
                   kRoom,
                   {0, 0, 20, 30},
                   {{0, 10, 10, 30}, {10, 0, 20, 30}}});
  return cases;
}

// The line's flow children come in their visual order with each one's own style reads beside it:
// the order is read from those reads, and every later step reads a child's margins, flex and
// alignment from the reads at its place.
TEST(FlexPass, FlowChildrenKeepTheirOwnStyleReadsInVisualOrder) {
  // Every child has its own width and its own order, and the left margins differ, so a read placed
  // beside the wrong child shows up in the positions at the end of the test.
  std::vector<Element> children;
  const auto add = [&](std::string name, std::int16_t order, float width, float margin_left, bool cover) {
    Element child = with_box_style(fixed_box(std::move(name), width, 10), [&](BoxStyle& b) {
      b.order = order;
      if (cover) b.position = PositionMode::Cover;
    });
    child.style.set_margin({margin_left, 0, 0, 0});
    children.push_back(std::move(child));
  };
  // Visual order is "c" (-1), "b" (0), "a" (1). The cover has the lowest order of all, so it would
  // lead the line if it were not left out of the flow.
  add("a", 1, 10, 5, false);
  add("b", 0, 20, 1, false);
  add("cover", -5, 40, 0, true);
  add("c", -1, 30, 0, false);
  const Element row = flex_line(Axis::Horizontal, std::move(children));

  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  LayoutCache cache;
  // The request is filled in by hand so that flex_content can be asked directly, before a full
  // layout runs.
  const PassRequest request{row, row.style, theme, cache, kRoom, kRoom, {}, {}, 0.0f, 0.0f,
                            ContainerParams{ContainerParams::Flex{Justify::Start, AlignItems::Start, Axis::Horizontal}}};
  const FlexContent content = flex_content(request);
  EXPECT_EQ(content.children, order_children(row.children));
  ASSERT_EQ(content.reads.size(), content.children.size());
  for (std::size_t i = 0; i < content.children.size(); ++i) {
    // Addresses are compared, not values: each read has to be the very entry the cache holds for
    // that child's style, so an equal copy would fail.
    EXPECT_EQ(content.reads[i], &style_reads_of(cache, content.children[i]->style)) << i;
  }

  // A full layout of the same row then shows that the later steps use those reads at the right
  // places.
  const LayoutNode node = lay_out(row, kRoom);
  // Nodes are looked up by key, so the test does not depend on where the cover or the reordered
  // children stand among the nodes. The pointer is into the node above, and is null when no child
  // has the key.
  const auto laid = [&](std::string_view key) -> const LayoutNode* {
    for (const LayoutNode& child : node.children) {
      if (text_of(child.key) == key) return &child;
    }
    return nullptr;
  };
  // "c" fills 0..30; "b" has a left margin of 1 and takes 31..51; "a" has one of 5 and takes
  // 56..66. The cover's 40 points appear nowhere in the sum.
  const std::pair<const char*, Rect> expected[] = {{"c", {0, 0, 30, 10}}, {"b", {31, 0, 51, 10}}, {"a", {56, 0, 66, 10}}};
  for (const auto& [key, rect] : expected) {
    const LayoutNode* child = laid(key);
    ASSERT_NE(child, nullptr) << key;
    expect_rect(*child, rect);
  }
}

// A later layout of an element in the same pass takes the flow an earlier one read only while the
// element's children are those it was read off, each with the style it had: a child restyled,
// turned into a cover or added, or the children replaced, even by others of the same styles,
// between the two is read again.
TEST(FlexPass, AFlowReadEarlierInThePassAnswersOnlyForTheSameChildren) {
  // Size is the same for all, so the children differ in name and order alone.
  const auto ordered = [](std::string name, std::int16_t order) {
    return with_box_style(fixed_box(std::move(name), 10, 10), [&](BoxStyle& b) { b.order = order; });
  };
  // The change runs between two reads of the same row with the same cache, which is where a stale
  // flow could be taken for a fresh one.
  struct Case {
    const char* name;
    std::function<void(Element&)> change;
  };
  // Children given up by a case, kept alive so that a flow still pointing at them reads as a miss
  // rather than as freed memory.
  std::vector<Element> retired;
  const std::vector<Case> cases{
      {"nothing changed", [](Element&) {}},
      {"a child restyled", [&](Element& row) { row.children[2] = ordered("c", -3); }},
      {"a child's order edited in place",
       [](Element& row) {
         // The element keeps its address in the vector while its style changes, so comparing child
         // addresses alone would miss this. The order becomes "a" (1), "c" (2), "b" (5).
         row.children[1] = with_box_style(std::move(row.children[1]), [](BoxStyle& b) { b.order = 5; });
       }},
      {"a child made a cover",
       [](Element& row) {
         // This child leaves the flow altogether, so the second answer has to be one child shorter
         // than the first.
         row.children[0] =
             with_box_style(std::move(row.children[0]), [](BoxStyle& b) { b.position = PositionMode::Cover; });
       }},
      {"a child added", [&](Element& row) { row.children.push_back(ordered("d", -9)); }},
      {"the children replaced",
       [&](Element& row) {
         // The newcomers match the old children in number and in their orders of 1, 0 and 2, so
         // neither is enough to tell the two sets apart.
         std::vector<Element> others;
         others.push_back(ordered("x", 1));
         others.push_back(ordered("y", 0));
         others.push_back(ordered("z", 2));
         row.children = std::move(others);
       }},
      {"the children made anew with the same styles",
       [&](Element& row) {
         // The styles are carried over unchanged, so only the elements' identity differs. A flow
         // matched by style alone would hand back pointers to the retired children.
         std::vector<Element> others;
         for (const Element& child : row.children) {
           others.push_back(fixed_box("copy", 10, 10));
           others.back().style = child.style;
         }
         retired = std::exchange(row.children, std::move(others));
       }},
  };
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  for (const Case& c : cases) {
    std::vector<Element> children;
    children.push_back(ordered("a", 1));
    children.push_back(ordered("b", 0));
    children.push_back(ordered("c", 2));
    children.reserve(8);  // an added child keeps the others where they are
    Element row = flex_line(Axis::Horizontal, std::move(children));
    // Each case gets a new cache, so a flow kept by one case cannot answer for the next.
    LayoutCache cache;
    // Each call builds a new request over the same row and cache, as a second layout of the
    // element within one pass would.
    const auto content_of = [&] {
      const ContainerParams params{ContainerParams::Flex{Justify::Start, AlignItems::Start, Axis::Horizontal}};
      const PassRequest request{row, row.style, theme, cache, kRoom, kRoom, {}, {}, 0.0f, 0.0f, params};
      return flex_content(request);
    };
    // This first read fills the cache. Without it the second would have nothing to reuse, and the
    // unchanged case would fail.
    const FlexContent first = content_of();
    EXPECT_EQ(first.children, order_children(row.children)) << c.name;
    c.change(row);
    // A flow read again keeps its children's styles anew; one taken again keeps nothing.
    const std::size_t kept_before = cache.flow_styles.size();
    const FlexContent again = content_of();
    // The cache has to grow in every case but the unchanged one, which is picked out by its name:
    // rename that case and this string has to follow.
    EXPECT_EQ(cache.flow_styles.size() == kept_before, std::string(c.name) == "nothing changed") << c.name;
    // The answer is checked apart from the cache's growth: a flow could be read again and still
    // list the wrong children. The added "d", for one, has order -9 and has to come first.
    EXPECT_EQ(again.children, order_children(row.children)) << c.name;
    ASSERT_EQ(again.reads.size(), again.children.size()) << c.name;
    for (std::size_t i = 0; i < again.children.size(); ++i) {
      EXPECT_EQ(again.reads[i], &style_reads_of(cache, again.children[i]->style)) << c.name << ": " << i;
    }
  }
}

// The traces put the case's name and the child's index into a failure message. The child count is
// asserted, not just expected, because the loop indexes both lists.
TEST(FlexPass, SingleLineCases) {
  for (const FlexCase& c : flex_cases()) {
    SCOPED_TRACE(c.name);
    const LayoutNode node = lay_out(c.root, c.constraint);
    expect_rect(node, c.container);
    ASSERT_EQ(node.children.size(), c.children.size());
    for (std::size_t i = 0; i < c.children.size(); ++i) {
      SCOPED_TRACE(i);
      expect_rect(node.children[i], c.children[i]);
    }
  }
}

// The row is laid at (100, 200) and its own margins move it to (107, 202). The first child's
// margins of 5 and 3 put it at (112, 205) and push the second along to 162, but not down: that one
// stays at 202. The row holds the margins too: 5 + 50 + 50 is 105 wide and 3 + 10 is 13 high.
TEST(FlexPass, PositionAndMarginsMoveTheWholeLine) {
  std::vector<Element> children;
  children.push_back(with_style(fixed_box("a", 50, 10), [](Style& s) { s.set_margin({5, 3, 0, 0}); }));
  children.push_back(fixed_box("b", 50, 10));
  const Element row =
      with_style(flex_line(Axis::Horizontal, std::move(children)), [](Style& s) { s.set_margin({7, 2, 0, 0}); });
  const LayoutNode node = lay_out(row, kRoom, 100.0f, 200.0f);
  expect_rect(node, {107, 202, 212, 215});
  expect_rect(node.children[0], {112, 205, 162, 215});
  expect_rect(node.children[1], {162, 202, 212, 212});
}

// A section runs through the same pass as a flex column but has to keep its own kind on the node.
// Neither child has a width, so both stretch to the tight 200, and their heights of 10 and 20
// stack up to 30.
TEST(FlexPass, SemanticContainerIsAStretchingColumnOfItsOwnKind) {
  std::vector<Element> children;
  children.push_back(with_style(named(ElementKind{ElementKind::Box{}}, "a"), [](Style& s) { s.set_height(10.0f); }));
  children.push_back(with_style(named(ElementKind{ElementKind::Box{}}, "b"), [](Style& s) { s.set_height(20.0f); }));
  const Element section = named(ElementKind{ElementKind::Section{}}, "section", std::move(children));
  const LayoutNode node = lay_out(section, {200, 200, 0, 500});
  EXPECT_TRUE(std::holds_alternative<ElementKind::Section>(node.kind.value));
  expect_rect(node, {0, 0, 200, 30});
  ASSERT_EQ(node.children.size(), 2u);
  expect_rect(node.children[0], {0, 0, 200, 10});
  expect_rect(node.children[1], {0, 10, 200, 30});
}

// A plain box with children stacks and stretches them without any flex parameters: "a" keeps its
// width of 30, "b" has none and fills the 100. "b" starts where "a" ends, at 10, and the box
// closes at 15 although up to 500 is allowed.
TEST(FlexPass, BoxIsAVerticalStretchingFlexBox) {
  std::vector<Element> children;
  children.push_back(fixed_box("a", 30, 10));
  children.push_back(with_style(named(ElementKind{ElementKind::Box{}}, "b"), [](Style& s) { s.set_height(5.0f); }));
  const Element box = named(ElementKind{ElementKind::Box{}}, "box", std::move(children));
  const LayoutNode node = lay_out(box, {100, 100, 0, 500});
  expect_rect(node, {0, 0, 100, 15});
  expect_rect(node.children[0], {0, 0, 30, 10});
  expect_rect(node.children[1], {0, 10, 100, 15});
}

}  // namespace
