// An item's cross alignment (auto margins, then align_self, then the container) and the first
// text baseline of a laid-out subtree.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/ui/layout/item_queries.h"

namespace {

using namespace vesk_ui;

// One row of the alignment table. `cross_margins` picks the pair of `auto_margins` that counts: 0
// reads left and right, 1 reads top and bottom.
struct AlignmentCase {
  std::string name;
  Sides auto_margins;
  std::optional<AlignItems> align_self;
  std::uint8_t cross_margins;
  AlignItems expected;
};

TEST(EffectiveCrossAlignment, AutoMarginsThenAlignSelfThenTheContainer) {
  // No side is auto here, so rows using it fall through to `align_self` or the container.
  const Sides none;
  const Sides left_right{.top = false, .right = true, .bottom = false, .left = true};
  const Sides top_bottom{.top = true, .right = false, .bottom = true, .left = false};
  const Sides left_only{.top = false, .right = false, .bottom = false, .left = true};
  const Sides right_only{.top = false, .right = true, .bottom = false, .left = false};
  const Sides top_only{.top = true, .right = false, .bottom = false, .left = false};
  const Sides bottom_only{.top = false, .right = false, .bottom = true, .left = false};
  // A lone auto margin takes the free space on its own side and pushes the item to the opposite
  // one: right alone gives Start, left alone gives End, even over an `align_self` of Stretch.
  const std::vector<AlignmentCase> cases{
      {"both cross sides beat align_self", left_right, AlignItems::End, 0, AlignItems::Center},
      {"both top and bottom for code 1", top_bottom, AlignItems::Start, 1, AlignItems::Center},
      {"only the end side", right_only, std::nullopt, 0, AlignItems::Start},
      {"only the start side", left_only, AlignItems::Stretch, 0, AlignItems::End},
      {"only the top side", top_only, std::nullopt, 1, AlignItems::End},
      {"only the bottom side", bottom_only, std::nullopt, 1, AlignItems::Start},
      {"margins of the other axis do not count", top_bottom, std::nullopt, 0, AlignItems::Baseline},
      {"align_self", none, AlignItems::Center, 1, AlignItems::Center},
      {"the container's", none, std::nullopt, 1, AlignItems::Baseline},
  };
  for (const AlignmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    Style style;
    BoxStyle box;
    box.margin_auto = c.auto_margins;
    box.align_self = c.align_self;
    style.put<61>(box);
    // Baseline is passed as the container's alignment because no row sets it as `align_self` and
    // no auto margin yields it, so getting it back proves the fallthrough.
    EXPECT_EQ(effective_cross_alignment(style, c.cross_margins, AlignItems::Baseline), c.expected);
  }
}

// Only the vertical extent is set. With `lines` left out, a text node counts as having no text
// line.
LayoutNode node_of(ElementKind kind, float y0, float y1, std::vector<std::string> lines = {}) {
  LayoutNode node;
  node.kind = std::move(kind);
  node.y0 = y0;
  node.y1 = y1;
  node.lines = std::move(lines);
  return node;
}

TEST(FirstTextBaseline, TheFirstTextNodeWithLinesInPreOrder) {
  LayoutNode container = node_of(ElementKind{ElementKind::Box{}}, 100.0f, 200.0f);
  // A text node without lines comes first and is skipped.
  container.children.push_back(node_of(ElementKind{ElementKind::Text{}}, 105.0f, 105.0f));
  LayoutNode group = node_of(ElementKind{ElementKind::Box{}}, 110.0f, 190.0f);
  LayoutNode first = node_of(ElementKind{ElementKind::Text{}}, 120.0f, 140.0f, {"one"});
  // The second edge is the top padding, which moves the first line down by 4.
  first.style.set_padding({0, 4, 0, 0});  // its font size is unset: 16
  group.children.push_back(std::move(first));
  container.children.push_back(std::move(group));
  LayoutNode later = node_of(ElementKind{ElementKind::Text{}}, 150.0f, 170.0f, {"two"});
  later.style.set_font_size(30.0f);
  container.children.push_back(std::move(later));

  // Offsets are measured from the top of the node given here, so the container's y0 of 100 is
  // subtracted from what is found.
  FirstTextBaseline baseline{container};
  int visited = 0;
  auto visit = [&](const LayoutNode& node) {
    ++visited;
    baseline(node);
  };
  visit_text_nodes(container, visit);
  // The walk goes on after the first match, so `baseline` itself must keep the earlier result:
  // `later` would give 150 + 30 - 100 = 80 instead of 40.
  EXPECT_EQ(visited, 2);
  EXPECT_TRUE(baseline.found);
  EXPECT_FLOAT_EQ(baseline.offset, 120.0f + 4.0f + 16.0f - 100.0f);

  // From the later node alone: its own font size counts.
  EXPECT_FLOAT_EQ(item_baseline(container.children[2]), 30.0f);
  // Without a text node, the bottom edge.
  EXPECT_FLOAT_EQ(item_baseline(container.children[0]), 0.0f);
  // The fallback is relative to the node's own top: 35 - 10 = 25, not 35.
  EXPECT_FLOAT_EQ(item_baseline(node_of(ElementKind{ElementKind::Box{}}, 10.0f, 35.0f)), 25.0f);
}

}  // namespace
