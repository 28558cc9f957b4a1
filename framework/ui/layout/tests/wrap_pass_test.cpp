// The wrap mode of a row: line breaks, growing within a line, the emitted child order and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/layout/tests/flow_fixtures.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

// Far more room than the 100 wide row needs, so the line breaks come from the row's own width.
const LayoutConstraint kRoom{0.0f, 1000.0f, 0.0f, 1000.0f};

Element wrap_row(std::vector<Element> children, float width = 100.0f) {
  return with_style(flex_line(Axis::Horizontal, std::move(children)), [&](Style& s) {
    s.set_wrap(true);
    s.set_width(width);
    s.set_gap(10.0f);
  });
}

// The height is the one expected of the whole row, and the rects are the children's expected
// corners in child order.
struct WrapCase {
  std::string name;
  std::vector<Element> children;
  float height;
  std::vector<Rect> rects;
};

std::vector<WrapCase> wrap_cases() {
  std::vector<WrapCase> cases;
  {
    std::vector<Element> c;
    for (const char* name : {"a", "b", "c"}) c.push_back(fixed_box(name, 40, 10));
    // Two children take 40 + 10 + 40 = 90, and a third would need 140, so it starts a second line.
    // The height is 10 + 10 + 10 = 30.
    cases.push_back({"three of 40 with gap 10 in 100", std::move(c), 30, {{0, 0, 40, 10}, {50, 0, 90, 10}, {0, 20, 40, 30}}});
  }
  {
    std::vector<Element> c;
    c.push_back(fixed_box("a", 40, 10));
    // This child fits no shared line: 40 + 10 + 100 is 150 before it, and 100 + 10 + 40 is 150
    // after it. Three lines and two gaps give 50.
    c.push_back(fixed_box("full", 100, 10));
    c.push_back(fixed_box("c", 40, 10));
    cases.push_back({"a child as wide as the row stands alone", std::move(c), 50,
                     {{0, 0, 40, 10}, {0, 20, 100, 30}, {0, 40, 40, 50}}});
  }
  {
    std::vector<Element> c;
    c.push_back(fixed_box("a", 80, 10));
    // Property 9 acts as the growth weight. 80 + 10 + 40 = 130 breaks the line, and the second
    // line's spare 60 all goes to this child, 40 to 100. The first child has no weight and stays
    // 80 wide although its line has 20 to spare.
    c.push_back(with_style(fixed_box("grows", 40, 10), [](Style& s) { s.put<9>(1.0f); }));
    cases.push_back({"a flexible child alone on its line grows to the row", std::move(c), 30,
                     {{0, 0, 80, 10}, {0, 20, 100, 30}}});
  }
  {
    std::vector<Element> c;
    c.push_back(fixed_box("a", 30, 10));
    c.push_back(with_style(fixed_box("b", 20, 10), [](Style& s) { s.put<9>(1.0f); }));
    // The weights 1 and 3 split the spare 1 into 0.25 and 0.75. The first share is dropped, so b
    // ends at 60 and c starts at 70, not 70.25; c becomes 29.75 wide and ends at 99.75.
    c.push_back(with_style(fixed_box("c", 29, 10), [](Style& s) { s.put<9>(3.0f); }));
    // 30 + 20 + 29 and two gaps leave 1: b's quarter is not worth a second layout, c's is.
    cases.push_back({"growth of half a point or less keeps the first layout", std::move(c), 10,
                     {{0, 0, 30, 10}, {40, 0, 60, 10}, {70, 0, 99.75f, 10}}});
  }
  return cases;
}

TEST(WrapPass, LinesAndGrowing) {
  for (WrapCase& c : wrap_cases()) {
    SCOPED_TRACE(c.name);
    // Only the children are moved out of the case; its name, height and rects are still read
    // below.
    const Element row = wrap_row(std::move(c.children));
    const LayoutNode node = lay_out(row, kRoom);
    expect_rect(node, {0, 0, 100, c.height});
    // The loop indexes the children by the expected rects, so a wrong count has to stop the test
    // first.
    ASSERT_EQ(node.children.size(), c.rects.size());
    for (std::size_t i = 0; i < c.rects.size(); ++i) {
      SCOPED_TRACE(i);
      expect_rect(node.children[i], c.rects[i]);
    }
  }
}

// Every container clamps its own width to the row's, so only a leaf that ignores its constraint
// comes out wider: a stand-in for the leaf pass makes one.
TEST(WrapPass, AChildWiderThanTheRowGetsALineOfItsOwn) {
  // The override has to be in place before lay_out runs. Of the three children only the spacer is
  // laid out by it, as the fixed boxes keep their 40 by 10.
  const ScopedLayoutPassOverride leaf(LayoutPass::Leaf, [](const PassRequest& request) {
    LayoutNode node = empty_layout_node(request.element.kind, request.element.name, request.element.style,
                                        request.received, request.x, request.y);
    // The far corner is set from the near one without regard to the received constraint, which
    // gives 120 by 10 wherever the row places the node.
    node.x1 = node.x0 + 120.0f;
    node.y1 = node.y0 + 10.0f;
    return node;
  });
  std::vector<Element> children;
  children.push_back(fixed_box("a", 40, 10));
  children.push_back(named(ElementKind{ElementKind::Spacer{}}, "wide"));
  children.push_back(fixed_box("c", 40, 10));
  const LayoutNode node = lay_out(wrap_row(std::move(children)), kRoom);
  // The row stays 100 wide although its middle child reaches 120, and the children around that
  // child get lines of their own: 10 + 10 + 10 + 10 + 10 = 50.
  expect_rect(node, {0, 0, 100, 50});
  ASSERT_EQ(node.children.size(), 3u);
  expect_rect(node.children[0], {0, 0, 40, 10});
  expect_rect(node.children[1], {0, 20, 120, 30});
  expect_rect(node.children[2], {0, 40, 40, 50});
}

TEST(WrapPass, ChildrenAreEmittedInElementOrderWhateverTheVisualOrder) {
  std::vector<Element> children;
  // Order 1 puts this child behind the two that keep the default order. Those fill the first line
  // to 90, so it moves to the second.
  children.push_back(with_box_style(fixed_box("a", 40, 10), [](BoxStyle& b) { b.order = 1; }));
  children.push_back(fixed_box("b", 40, 10));
  children.push_back(fixed_box("c", 40, 10));
  const LayoutNode node = lay_out(wrap_row(std::move(children)), kRoom);
  EXPECT_EQ(keys_of(node), (std::vector<std::string>{"a", "b", "c"}));
  // Visually b, c, then a on the second line.
  expect_rect(node.children[0], {0, 20, 40, 30});
  expect_rect(node.children[1], {0, 0, 40, 10});
  expect_rect(node.children[2], {50, 0, 90, 10});
}

// Each line is the mirror of its left-to-right form within the 100 wide row: a child at 0 to 40
// lands at 60 to 100, and one at 50 to 90 lands at 10 to 50. The lines still run downwards.
TEST(WrapPass, RightToLeftLinesStartAtTheRightEdge) {
  std::vector<Element> children;
  for (const char* name : {"a", "b", "c"}) children.push_back(fixed_box(name, 40, 10));
  const Element row = with_style(wrap_row(std::move(children)), [](Style& s) { s.update_direction(1); });
  const LayoutNode node = lay_out(row, kRoom);
  expect_rect(node.children[0], {60, 0, 100, 10});
  expect_rect(node.children[1], {10, 0, 50, 10});
  expect_rect(node.children[2], {60, 20, 100, 30});
}

TEST(WrapPass, OfTwoChildrenNamedAlikeTheSecondContributesNothing) {
  std::vector<Element> children;
  children.push_back(fixed_box("same", 40, 10));
  // This child does take up room: it is placed at 50 to 80, and with the gap the next one would
  // end at 110, so that one wraps.
  children.push_back(fixed_box("same", 30, 10));
  children.push_back(fixed_box("other", 20, 10));
  const LayoutNode node = lay_out(wrap_row(std::move(children)), kRoom);
  // Three children go in and two nodes come out, since the shared key is emitted once.
  EXPECT_EQ(keys_of(node), (std::vector<std::string>{"same", "other"}));
  // The one node kept under the shared key is the last placed.
  expect_rect(node.children[0], {50, 0, 80, 10});
}

}  // namespace
