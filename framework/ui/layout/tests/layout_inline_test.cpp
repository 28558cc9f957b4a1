// Inline contexts: items from the children, lines on a common baseline, the trailing white space
// rule, code blocks that never wrap, and the nodes every child gets back.
#include "framework/ui/layout/layout_inline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/layout/inline_items.h"
#include "framework/ui/layout/tests/element_list.h"
#include "framework/ui/layout/tests/flow_fixtures.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {
namespace {

using testing::elements;
using testing::fixed_box;
using testing::kUnbounded;
using testing::lay_out;
using testing::named;
using testing::with_box_style;
using testing::with_style;

// A size of 0 leaves the font size unset, so the run takes the one it inherits; tests that need a
// fixed size pass one.
Element run(std::string value, std::string name = "run", float size = 0.0f) {
  Element e = named(ElementKind{ElementKind::Text{std::move(value), 1}}, std::move(name));
  if (size > 0.0f) e.style.set_font_size(size);
  return e;
}
Element line_break(std::string name = "br") {
  return named(ElementKind{ElementKind::Inline{InlineMark::Break}}, std::move(name));
}
Element paragraph(std::vector<Element> children) {
  return named(ElementKind{ElementKind::Paragraph{}}, "p", std::move(children));
}
// Expected sizes are measured with this instead of being written as numbers, so they do not depend
// on a font's exact widths. The default of 16 has to match the size that runs without one get in
// these tests.
TextExtent extent(std::string_view text, float size = 16) { return measure_text_run(text, Style().font_request(size)); }

TEST(InlineLayout, AnEmptyParagraphFillsTheWidthAndIsAsHighAsItsPadding) {
  // The second and fourth values are the vertical ones: 5 + 7 = 12 is the whole height, so an
  // empty paragraph adds no line of text to it.
  const Element p = with_style(paragraph({}), [](Style& s) { s.set_padding({3, 5, 4, 7}); });
  const LayoutNode node = lay_out(p, {0, 300, 0, kUnbounded});
  EXPECT_FLOAT_EQ(node.width(), 300);
  EXPECT_FLOAT_EQ(node.height(), 12);
  EXPECT_TRUE(node.children.empty());
}

TEST(InlineLayout, ABreakEndsTheLineAndASecondOneAddsAStrut) {
  const LayoutNode node =
      lay_out(paragraph(elements(run("ab"), line_break("first"), line_break("second"))), {0, 300, 0, kUnbounded});
  ASSERT_EQ(node.children.size(), 3u);
  // The first break stands at the end of the line it closes, right after "ab". The second is alone
  // on the next line, which still gets the height of a line of text, so the paragraph is two lines
  // high.
  const float run_height = extent("Hg").height;
  EXPECT_FLOAT_EQ(node.children[1].x0, extent("ab").width);
  EXPECT_FLOAT_EQ(node.children[1].y0, 0);
  EXPECT_FLOAT_EQ(node.children[2].x0, 0);
  EXPECT_FLOAT_EQ(node.children[2].y0, run_height);
  EXPECT_FLOAT_EQ(node.height(), run_height + extent("Hg").height);
}

TEST(InlineLayout, ItemsOfOneLineShareTheirBaseline) {
  const LayoutNode sizes =
      lay_out(paragraph(elements(run("small", "s", 12), run("large", "l", 20))), {0, 500, 0, kUnbounded});
  ASSERT_EQ(sizes.children.size(), 2u);
  // The smaller run starts lower by the difference of the sizes, 20 - 12 = 8, which brings both
  // baselines to the same height.
  EXPECT_FLOAT_EQ(sizes.children[0].y0 - sizes.children[1].y0, 8);
  EXPECT_FLOAT_EQ(sizes.children[1].x0, extent("small", 12).width);

  const LayoutNode boxed =
      lay_out(paragraph(elements(fixed_box("box", 20, 30), run("text", "t", 16))), {0, 500, 0, kUnbounded});
  ASSERT_EQ(boxed.children.size(), 2u);
  EXPECT_FLOAT_EQ(boxed.children[0].y0, 0);
  // A box stands with its bottom on the baseline, here at 30. The text's baseline is 16 below its
  // top, so the text starts at 30 - 16 = 14 and may reach below the box, hence the larger of two
  // heights below.
  EXPECT_FLOAT_EQ(boxed.children[1].y0, 14);
  EXPECT_FLOAT_EQ(boxed.children[1].x0, 20);
  EXPECT_FLOAT_EQ(boxed.height(), std::fmax(30.0f, 14 + extent("Hg").height));
}

TEST(InlineLayout, ARunMayHangItsTrailingSpacePastTheLine) {
  const float width = extent("aaaa").width + extent("bb").width;
  // The width fits "aaaa" and "bb" exactly, without the space. If the space measured as nothing,
  // the second run would fit anyway and the test would show nothing, so this is checked first.
  ASSERT_GT(extent("aaaa").width + extent("bb ").width, width);
  const LayoutNode node =
      lay_out(paragraph(elements(run("aaaa", "a"), run("bb ", "b"), run("c", "c"))), {0, width, 0, kUnbounded});
  ASSERT_EQ(node.children.size(), 3u);
  EXPECT_FLOAT_EQ(node.children[1].y0, 0);
  EXPECT_FLOAT_EQ(node.children[1].x0, extent("aaaa").width);
  // The node keeps its full width with the space, so it ends past the line's edge; the space is
  // neither cut off nor a reason to wrap.
  EXPECT_FLOAT_EQ(node.children[1].width(), extent("bb ").width);
  EXPECT_GT(node.children[2].y0, 0);  // the next run starts the second line
}

TEST(InlineLayout, ACodeBlockKeepsEveryItemOnItsLineUntilABreak) {
  const std::string long_run(40, 'x');
  const Element code = named(ElementKind{ElementKind::CodeBlock{"cpp"}}, "code",
                             elements(run(long_run, "a"), run(long_run, "b"), line_break(), run(long_run, "c")));
  const LayoutNode node = lay_out(code, {0, 50, 0, kUnbounded});
  ASSERT_EQ(node.children.size(), 4u);
  EXPECT_FLOAT_EQ(node.children[0].y0, 0);
  EXPECT_FLOAT_EQ(node.children[1].y0, 0);
  // The second run starts where the first one ends, however far past the width of 50 that is. Its
  // single line below shows that it is not wrapped inside either.
  EXPECT_FLOAT_EQ(node.children[1].x0, extent(long_run).width);
  EXPECT_EQ(node.children[1].lines, std::vector<std::string>{long_run});
  // The break is child 2, so the run after it is child 3 and starts one line down: a break is what
  // ends a line here.
  EXPECT_FLOAT_EQ(node.children[3].y0, extent("Hg").height);
}

TEST(InlineLayout, AWideRunInAParagraphWrapsAndStandsOnLinesOfItsOwn) {
  const LayoutNode node = lay_out(
      paragraph(elements(run("one", "a"), run("two three four five", "b"), run("six", "c"))), {0, 60, 0, kUnbounded});
  ASSERT_EQ(node.children.size(), 3u);
  EXPECT_GT(node.children[1].lines.size(), 1u);
  EXPECT_FLOAT_EQ(node.children[1].x0, 0);
  // The wrapped run does not use the space left after "one"; it starts on the second line. The run
  // after it likewise starts at its bottom edge and not behind its last words.
  EXPECT_FLOAT_EQ(node.children[1].y0, extent("Hg").height);
  EXPECT_FLOAT_EQ(node.children[2].y0, node.children[1].y1);
  EXPECT_LE(node.children[1].width(), 60);
}

TEST(InlineItems, ALineFeedTextIsABreakAndMarksAreTransparent) {
  const Element strong = named(ElementKind{ElementKind::Inline{InlineMark::Strong}}, "strong",
                               elements(run("a"), run("\n", "lf"), run("b")));
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  LayoutCache cache;
  InlineItems items;
  collect_inline_items(strong, theme, cache, true, items, 16, 300);
  // The mark itself adds no item, just its three children do, and a text holding a lone line feed
  // counts as a break.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<InlineItem::TextRun>(items[0].value));
  EXPECT_TRUE(std::holds_alternative<InlineItem::LineBreak>(items[1].value));
  EXPECT_TRUE(std::holds_alternative<InlineItem::TextRun>(items[2].value));

  const LayoutNode node = lay_out(paragraph(elements(strong.clone())), {0, 300, 0, kUnbounded});
  // Nodes follow the elements and not the items: the paragraph gets one node for the mark, and the
  // three children get theirs beneath it.
  ASSERT_EQ(node.children.size(), 1u);
  const LayoutNode& mark = node.children[0];
  ASSERT_EQ(mark.children.size(), 3u);
  EXPECT_TRUE(mark.children[1].lines.empty());
  EXPECT_FLOAT_EQ(mark.children[2].y0, extent("Hg").height);
  // The mark's box covers the runs it holds.
  EXPECT_FLOAT_EQ(mark.y0, mark.children[0].y0);
  EXPECT_FLOAT_EQ(mark.y1, mark.children[2].y1);
}

TEST(InlineItems, CoveringChildrenMakeNoItemAndGetNoNode) {
  // The box is 10 wide, so if it took part in the line, "b" would start 10 further right than the
  // end of "a".
  Element cover = with_box_style(fixed_box("cover", 10, 10), [](BoxStyle& b) { b.position = PositionMode::Cover; });
  const LayoutNode node =
      lay_out(paragraph(elements(run("a", "a"), std::move(cover), run("b", "b"))), {0, 300, 0, kUnbounded});
  EXPECT_EQ(testing::keys_of(node), (std::vector<std::string>{"a", "b"}));
  EXPECT_FLOAT_EQ(node.children[1].x0, extent("a").width);
}

TEST(InlineItems, ARunWithoutASizeTakesTheInheritedOne) {
  const Element p = with_style(paragraph(elements(run("a"))), [](Style& s) { s.set_font_size(22); });
  const LayoutNode node = lay_out(p, {0, 300, 0, kUnbounded});
  ASSERT_EQ(node.children.size(), 1u);
  EXPECT_FLOAT_EQ(node.children[0].style.font_size(), 22);
  // The height is checked besides the style, to show that the run was also measured at 22 and did
  // not merely carry the number.
  EXPECT_FLOAT_EQ(node.children[0].height(), extent("Hg", 22).height);
}

TEST(InlineItemsDeathTest, ABaselineOfAnIndexOutsideTheItemsStops) {
  InlineItems items;
  items.push_back(InlineItem{InlineItem::LineBreak{}});
  // With one item the only valid index is 0, so 1 is the first one past the end, and the call must
  // stop there instead of reading beyond the list.
  EXPECT_DEATH(line_baseline(items, {0, 1}), "an item index outside the item list");
}

}  // namespace
}  // namespace vesk_ui
