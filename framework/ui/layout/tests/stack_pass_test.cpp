// The stack pass: sizing from the largest child, the nine-position alignment and inset, filling
// children laid out again at the final size, explicit sizes past the stack, and paint order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/layout/tests/flow_fixtures.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

Element stack_of(std::vector<Element> children) {
  return named(ElementKind{ElementKind::Stack{}}, "stack", std::move(children));
}

// Property 2 holds the position as an index: 4 is the centre and 8 the bottom end, while 255
// stands for unset.
Element aligned(Element element, std::uint8_t alignment) {
  return with_style(std::move(element), [&](Style& s) { s.put<2>(alignment); });
}

// Width comes from one child and height from the other: 60 by 20, plus 5 of padding on each side,
// makes 70 by 30. The centred child starts at 5 + (60 - 40) / 2 = 15, and the bottom one at 5 + 20
// - 10 = 15 down.
TEST(StackPass, SizedByTheLargestChildAndPlacedByAlignment) {
  std::vector<Element> children;
  children.push_back(aligned(fixed_box("centre", 40, 20), 4));
  children.push_back(aligned(fixed_box("bottom end", 60, 10), 8));
  const Element stack = with_style(stack_of(std::move(children)), [](Style& s) { s.set_padding({5, 5, 5, 5}); });
  const LayoutNode node = lay_out(stack, {0, kUnbounded, 0, kUnbounded});
  expect_rect(node, {0, 0, 70, 30});
  ASSERT_EQ(node.children.size(), 2u);
  expect_rect(node.children[0], {15, 5, 55, 25});
  expect_rect(node.children[1], {5, 15, 65, 25});
}

TEST(StackPass, AFillingChildWithInsetsFillsATightStack) {
  std::vector<Element> children;
  // Property 3 insets the child from each edge of the stack, so it ends at 100 - 8 = 92.
  children.push_back(with_style(flexible_box("fill", 1.0f), [](Style& s) { s.put<3>(Edges{8, 8, 8, 8}); }));
  const LayoutNode node = lay_out(stack_of(std::move(children)), {100, 100, 100, 100});
  expect_rect(node, {0, 0, 100, 100});
  expect_rect(node.children[0], {8, 8, 92, 92});
}

TEST(StackPass, AFillingChildIsStretchedToTheFinalHeight) {
  std::vector<Element> children;
  children.push_back(fixed_box("tall", 50, 40));
  children.push_back(flexible_box("fill", 1.0f));
  const Element stack = stack_of(std::move(children));
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  // The cache is held here, with layout_dispatch called directly, so that the entries the pass
  // leaves can be looked up afterwards.
  LayoutCache cache;
  const LayoutNode node = layout_dispatch(stack, stack.style, theme, cache, {100, 100, 0, 500}, 0.0f, 0.0f);
  expect_rect(node, {0, 0, 100, 40});
  expect_rect(node.children[1], {0, 0, 100, 40});
  // Its first layout took its natural height under the open height and is still in the cache.
  const LayoutCacheKey first{&stack.children[1], stack.children[1].style, theme, {100, 100, 0, 500}, false};
  const auto natural = cache.nodes.find_copy(first, [](const LayoutNode& n) { return n.clone(); });
  ASSERT_TRUE(natural.has_value());
  EXPECT_EQ(natural->height(), 0.0f);
}

TEST(StackPass, AnExplicitWidthMayExceedTheStack) {
  std::vector<Element> children;
  children.push_back(with_style(fixed_box("wide", 300, 10), [](Style& s) { s.set_margin({5, 0, 5, 0}); }));
  const LayoutNode node = lay_out(stack_of(std::move(children)), {200, 200, 0, 100});
  expect_rect(node, {0, 0, 200, 10});
  // The child is offered its own 300 plus margins of 5 and 5, although the stack stays 200 wide;
  // its box then runs from 5 to 305.
  EXPECT_EQ(node.children[0].constraint.max_width, 310.0f);
  expect_rect(node.children[0], {5, 0, 305, 10});
}

TEST(StackPass, UnsetAlignmentPlacesAtTheTopStart) {
  std::vector<Element> children;
  children.push_back(aligned(fixed_box("unset", 20, 20), 255));
  // The last two arguments place the stack at 10, 20, so a child at the top start shares that
  // corner.
  const LayoutNode node = lay_out(stack_of(std::move(children)), {100, 100, 100, 100}, 10.0f, 20.0f);
  expect_rect(node.children[0], {10, 20, 30, 40});
}

// Children at zero come first in their given order, then the rest by rising z: {0, 2, 0, 1} gives
// c0, c2, then c3 at 1 and c1 at 2. A plain ascending sort would put the -1 child first.
TEST(StackPass, PaintOrderByZOrder) {
  struct Case {
    std::string name;
    std::vector<std::int16_t> z;
    std::vector<std::string> order;
  };
  const std::vector<Case> cases{
      {"all zero keep their order", {0, 0, 0}, {"c0", "c1", "c2"}},
      {"0, 2, 0, 1", {0, 2, 0, 1}, {"c0", "c2", "c3", "c1"}},
      {"a negative z order paints after the zero ones", {-1, 0, 0}, {"c1", "c2", "c0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Element> children;
    for (std::size_t i = 0; i < c.z.size(); ++i) {
      // Keys carry the original index, so the expected order reads directly as source positions.
      children.push_back(with_style(fixed_box("c" + std::to_string(i), 10, 10),
                                    [&](Style& s) { s.set_z_index(c.z[i]); }));
    }
    EXPECT_EQ(keys_of(lay_out(stack_of(std::move(children)), {0, 100, 0, 100})), c.order);
  }
}

}  // namespace
