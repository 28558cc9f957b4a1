#include <gtest/gtest.h>

#include <vector>

#include "framework/ui/layout/element_scroll.h"

namespace vesk_ui {
namespace {

LayoutNode laid(std::string key, float y0, float y1) {
  LayoutNode node;
  node.key = make_shared_text(std::move(key));
  node.x0 = 0.0f;
  node.x1 = 200.0f;
  node.y0 = y0;
  node.y1 = y1;
  return node;
}

// A 100-point viewport at y 50 over 300 points of content ("row" 200..240 in it), laid out at
// offset 0: it can move 200 points.
LayoutNode container(std::string content = "page") {
  LayoutNode node = laid("pane", 50.0f, 150.0f);
  node.kind = ElementKind{ElementKind::Scroll{0.0f}};
  LayoutNode page = laid(std::move(content), 50.0f, 350.0f);
  page.children.push_back(laid("row", 250.0f, 290.0f));
  node.children.push_back(std::move(page));
  return node;
}

float row_top(const LayoutNode& pane) { return pane.children.front().children.front().y0; }
float laid_offset(const LayoutNode& pane) { return std::get<ElementKind::Scroll>(pane.kind.value).offset_y; }

TEST(ElementScroll, KeptPositionsAreLaidOntoTheNextLayoutWithinTheContent) {
  struct Case {
    const char* what;
    float kept;
    float offset;
  };
  const Case cases[] = {{"within the range", 60.0f, 60.0f}, {"past the end", 900.0f, 200.0f}, {"before the top", -5.0f, 0.0f}};
  for (const Case& c : cases) {
    std::vector<LayoutNode> roots{container()};
    ElementScrolls scrolls{{"pane", ElementScroll{c.kept, 0.0f, "page"}}};
    apply_element_scrolls(roots, scrolls);
    EXPECT_FLOAT_EQ(laid_offset(roots[0]), c.offset) << c.what;
    EXPECT_FLOAT_EQ(row_top(roots[0]), 250.0f - c.offset) << c.what;
    EXPECT_FLOAT_EQ(scroll_extent(roots[0])->max_offset, 200.0f) << c.what;
    EXPECT_FLOAT_EQ(scrolls.at("pane").offset, c.offset) << c.what;
  }
  // New content in the container, or another starting offset in the tree, starts over.
  for (const ElementScroll& stale : {ElementScroll{60.0f, 0.0f, "other page"}, ElementScroll{60.0f, 10.0f, "page"}}) {
    std::vector<LayoutNode> roots{container()};
    ElementScrolls scrolls{{"pane", stale}};
    apply_element_scrolls(roots, scrolls);
    EXPECT_FLOAT_EQ(row_top(roots[0]), 250.0f);
    EXPECT_TRUE(scrolls.empty());
  }
  // The document's container is the caller's.
  std::vector<LayoutNode> roots{container()};
  ElementScrolls scrolls{{"pane", ElementScroll{60.0f, 0.0f, "page"}}};
  apply_element_scrolls(roots, scrolls, "pane");
  EXPECT_FLOAT_EQ(row_top(roots[0]), 250.0f);
}

TEST(ElementScroll, MovesAddUpBetweenLayoutsAndStopAtTheEnds) {
  const LayoutNode pane = container();
  ElementScrolls scrolls;
  EXPECT_FALSE(scroll_container_by(scrolls, pane, -10.0f)) << "already at the top";
  EXPECT_FALSE(scroll_container_by(scrolls, pane, 0.0f));
  EXPECT_TRUE(scroll_container_by(scrolls, pane, 150.0f));
  // A second turn before the next layout goes on from the first.
  EXPECT_TRUE(scroll_container_by(scrolls, pane, 150.0f));
  EXPECT_FLOAT_EQ(scrolls.at("pane").offset, 200.0f);
  EXPECT_FLOAT_EQ(pending_scroll_shift(scrolls, pane), 200.0f);
  EXPECT_FALSE(scroll_container_by(scrolls, pane, 1.0f)) << "already at the end";
  EXPECT_FALSE(scroll_container_to(scrolls, pane, 500.0f));
  EXPECT_TRUE(scroll_container_to(scrolls, pane, 0.0f));
}

TEST(ElementScroll, ASpanIsScrolledJustIntoView) {
  struct Case {
    const char* what;
    float top;
    float bottom;
    bool moves;
    float offset;
  };
  // The viewport is 50..150, the margin 10.
  const Case cases[] = {
      {"already showing", 80.0f, 120.0f, false, 0.0f},
      {"below: its bottom comes up to the margin", 250.0f, 290.0f, true, 150.0f},
      {"taller than the viewport: its top shows", 200.0f, 400.0f, true, 150.0f},
      {"in the margin at the bottom", 100.0f, 145.0f, true, 5.0f},
  };
  for (const Case& c : cases) {
    ElementScrolls scrolls;
    EXPECT_EQ(scroll_span_into_view(scrolls, container(), c.top, c.bottom, 10.0f), c.moves) << c.what;
    EXPECT_FLOAT_EQ(c.moves ? scrolls.at("pane").offset : 0.0f, c.offset) << c.what;
  }
  // Above, once the container was moved down: the span's top comes down to the margin.
  std::vector<LayoutNode> roots{container()};
  ElementScrolls scrolls{{"pane", ElementScroll{150.0f, 0.0f, "page"}}};
  apply_element_scrolls(roots, scrolls);
  EXPECT_TRUE(scroll_span_into_view(scrolls, roots[0], 30.0f, 45.0f, 10.0f));
  EXPECT_FLOAT_EQ(scrolls.at("pane").offset, 120.0f);
}

TEST(ElementScroll, ContainersAreFoundUnderAPointAndAroundANode) {
  LayoutNode outer = laid("outer", 0.0f, 400.0f);
  outer.kind = ElementKind{ElementKind::Scroll{0.0f}};
  outer.children.push_back(container());
  const std::vector<LayoutNode> roots{std::move(outer)};
  const auto keys = [](const std::vector<const LayoutNode*>& nodes) {
    std::vector<std::string> out;
    for (const LayoutNode* node : nodes) out.emplace_back(text_of(node->key));
    return out;
  };
  EXPECT_EQ(keys(scroll_containers_at(roots, 10.0f, 100.0f)), (std::vector<std::string>{"pane", "outer"}));
  // The row lies below the inner viewport, which clips it: only the outer container is there.
  EXPECT_EQ(keys(scroll_containers_at(roots, 10.0f, 260.0f)), (std::vector<std::string>{"outer"}));
  EXPECT_EQ(keys(scroll_containers_around(roots, "row")), (std::vector<std::string>{"pane", "outer"}));
  EXPECT_TRUE(scroll_containers_around(roots, "nowhere").empty());
}

TEST(ElementScroll, TheThumbFollowsItsContentAndADragMovesItByTheRatio) {
  std::vector<LayoutNode> roots{container()};
  // 300 points of content in 100: the thumb is a third of the track.
  const std::optional<ScrollBarGeometry> top = scroll_bar_geometry(roots[0], 6.0f);
  ASSERT_TRUE(top);
  EXPECT_FLOAT_EQ(top->x, 194.0f);
  EXPECT_FLOAT_EQ(top->thumb_length, 100.0f / 3.0f);
  EXPECT_FLOAT_EQ(top->thumb_top, 50.0f);
  // The thumb travels 66.7 points for 200 points of content.
  const ScrollExtent extent = *scroll_extent(roots[0]);
  EXPECT_FLOAT_EQ(offset_for_thumb_drag(*top, extent, 0.0f, 100.0f / 3.0f), 100.0f);
  EXPECT_FLOAT_EQ(offset_for_thumb_drag(*top, extent, 0.0f, 500.0f), 200.0f);
  ElementScrolls scrolls{{"pane", ElementScroll{200.0f, 0.0f, "page"}}};
  apply_element_scrolls(roots, scrolls);
  EXPECT_FLOAT_EQ(scroll_bar_geometry(roots[0], 6.0f)->thumb_top, 150.0f - 100.0f / 3.0f);
  // Content that fits draws no bar.
  LayoutNode short_pane = container();
  short_pane.children.front().y1 = 120.0f;
  short_pane.children.front().children.clear();
  EXPECT_FALSE(scroll_bar_geometry(short_pane, 6.0f));
}

}  // namespace
}  // namespace vesk_ui
