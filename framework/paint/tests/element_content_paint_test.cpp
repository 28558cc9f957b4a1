/*
 * Checks the ops drawn for a node's own content: text lines, labels, icons, switch knobs, list
 * markers, images, underlines and scroll bars. The tests build laid-out nodes by hand, run them
 * through the content or scroll bar helper, pick out the ops of one kind and compare their
 * positions. Expected text positions come from widths measured with the node's own style, so they
 * hold for whatever font is in use. The colour functions given to widgets are tested apart from
 * the ops. The last tests cover the order in which paint_node combines the parts, and the kinds
 * that draw no content.
 */
#include "framework/paint/element_content_paint.h"
#include "framework/paint/scroll_bar_paint.h"
#include "framework/paint/text_paint.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "framework/paint/tests/test_colours.h"
#include "framework/ui/layout/tests/text_input_double.h"
#include "framework/ui/layout/text_line_placement.h"
#include "framework/ui/layout/tests/tree_fixture_nodes.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_paint {
namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;
using vesk_math::Srgba;
using vesk_paint_testing::kBlue;
using vesk_paint_testing::kRed;

const theme::Theme& default_theme() {
  // The static handle keeps the theme alive for the reference returned here, and all tests share
  // the one theme.
  static const ThemeHandle theme = theme::theme_or_default();
  return *theme;
}
Srgba role_color(ColorRole role) {
  const auto c = default_theme().color(role);
  return {c[0], c[1], c[2], c[3]};
}

// The four numbers are two corners, not a position and a size. Children use the same coordinate
// space as their parent: a child at x 60 is painted from 60, wherever the parent starts.
LayoutNode node_of(ElementKind kind, float x0, float y0, float x1, float y1, std::vector<EntryRef> style = {},
                   std::vector<LayoutNode> children = {}) {
  return laid_node(std::move(kind), "n", x0, y0, x1, y1, std::move(children), std::move(style));
}
// The lines are set directly, so no line breaking takes place and a line may be wider than the
// box. The box is always 100 high, which the paint order test relies on to overflow its viewport.
LayoutNode text_node(std::vector<std::string> lines, std::vector<EntryRef> style, float x0 = 0, float x1 = 200) {
  LayoutNode node = node_of(ElementKind{ElementKind::Text{}}, x0, 0, x1, 100, std::move(style));
  node.lines = std::move(lines);
  return node;
}
EntryRef padding(float left, float top, float right, float bottom) {
  return style_entry<0>(Edges{left, top, right, bottom});
}

// The content ops of the node as paint_node draws them at alpha 1, after the overwrite.
std::vector<PaintOp> content(const LayoutNode& node, float alpha = 1.0f) {
  // The visual state comes first because both the painting and the text attributes take it. The
  // attributes get the same alpha as the painting, as the two end up in the same ops.
  const std::optional<NodeVisualState> vs = node_visual_state(node, default_theme());
  std::vector<PaintOp> ops;
  paint_element_content(node, ops, default_theme(), alpha, vs, text_attributes(node, default_theme(), vs, alpha));
  return ops;
}
// The bar has a paint function of its own, so content() does not contain it.
std::vector<PaintOp> scroll_bar(const LayoutNode& node) {
  std::vector<PaintOp> ops;
  paint_scroll_bar(node, ops, default_theme(), 1.0f);
  return ops;
}
template <class Kind>
std::vector<Kind> of_kind(const std::vector<PaintOp>& ops) {
  // Copies the matching ops in their original order, so tests can rely on the first match being
  // painted first.
  std::vector<Kind> found;
  for (const PaintOp& op : ops) {
    if (const auto* k = std::get_if<Kind>(&op.value)) found.push_back(*k);
  }
  return found;
}
// The width excludes tracking; tests that set it add tracking_extent themselves.
float run_width(std::string_view text, const Style& style, float size) {
  return measure_text_run(text, style.font_request(size)).width;
}

TEST(TextLinePaint, LinesAreOneLineHeightApartFromTheTopPadding) {
  // Measured at 16, the size a text node has when property 20 is not set.
  const float hg = measure_text_layout("Hg", 16.0f).height;
  struct Case {
    const char* name;
    std::vector<EntryRef> style;
    float line_height;
  };
  // Leading is in thousandths of the font size: 1500 at size 16 gives 16 * 1.5 = 24. The third
  // line is then at y 5 + 2 * 24 + 16 = 69.
  const std::vector<Case> cases = {
      {"leading 0 uses the height of Hg", {padding(2, 5, 0, 0)}, hg},
      {"leading 1500 at size 16", {padding(2, 5, 0, 0), style_entry<20>(16.0f), style_entry<26>(1500u)}, 24.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PaintOp::Text> ops = of_kind<PaintOp::Text>(content(text_node({"ab", "cd", "ef"}, c.style)));
    ASSERT_EQ(ops.size(), 3u);
    for (std::size_t i = 0; i < ops.size(); ++i) {
      // A text op's y lies one font size below the top of its line, hence the added 16.
      EXPECT_FLOAT_EQ(ops[i].y, 5.0f + static_cast<float>(i) * c.line_height + 16.0f);
      EXPECT_FLOAT_EQ(ops[i].x, 2.0f);
      // Anchor 0 means that x is the left edge of the text; with anchor 1 it is the middle.
      EXPECT_EQ(ops[i].anchor, 0);
      EXPECT_EQ(ops[i].size, 16.0f);
    }
  }
}

TEST(TextLinePaint, AlignmentAndRightToLeftStart) {
  TextProperties centred;
  centred.align = TextAlign::Center;
  TextProperties end;
  end.align = TextAlign::End;
  // Has to measure more than the 176 left between the paddings, or the clamp to the left edge
  // would not come into play.
  const std::string wide(40, 'w');
  const Style plain = Style::shared_empty();
  const float ab = run_width("ab", plain, 16.0f);
  struct Case {
    const char* name;
    std::string line;
    std::vector<EntryRef> style;
    float x;
  };
  // The 200 wide box less paddings of 4 and 20 leaves 176. Centring puts half of the unused width
  // before the line, and end alignment puts all of it there, so that the line ends at 180. For a
  // right-to-left line the end is the left side, x 4.
  const std::vector<Case> cases = {
      {"centred and wider than the box starts at the left edge", wide, {padding(4, 0, 20, 0), style_entry<60>(centred)}, 4.0f},
      {"centred", "ab", {padding(4, 0, 20, 0), style_entry<60>(centred)}, 4.0f + (176.0f - ab) / 2.0f},
      {"end, left to right", "ab", {padding(4, 0, 20, 0), style_entry<60>(end)}, 4.0f + 176.0f - ab},
      {"end, right to left stays at the left", "ab", {padding(4, 0, 20, 0), style_entry<60>(end), style_entry<46>(std::uint8_t{1})}, 4.0f},
      // The start edge of a right-to-left line is measured from x1 less the left padding, not the
      // right one: 200 - 4 - width, not 200 - 20 - width.
      {"right to left start, unequal paddings", "ab", {padding(4, 0, 20, 0), style_entry<46>(std::uint8_t{1})}, 200.0f - 4.0f - ab},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PaintOp::Text> ops = of_kind<PaintOp::Text>(content(text_node({c.line}, c.style)));
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_FLOAT_EQ(ops[0].x, c.x);
  }
}

TEST(TextLinePaint, TrackingWidensThePlacedLineButNotTheRightToLeftStart) {
  LayoutNode node = text_node({"abc"}, {style_entry<25>(100), style_entry<46>(std::uint8_t{1})});
  const std::vector<TextLine> lines = place_text_lines(node);
  ASSERT_EQ(lines.size(), 1u);
  const float measured = run_width("abc", node.style, 16.0f);
  // The start is placed with the untracked width, while the line's extent includes the tracking.
  // The right edge therefore lies past 200 by exactly the tracking extent.
  EXPECT_FLOAT_EQ(lines[0].x0, 200.0f - measured);
  EXPECT_FLOAT_EQ(lines[0].x1 - lines[0].x0, measured + tracking_extent("abc", 100, 16.0f));
}

TEST(ElementContentPaint, TheNodesTextLookIsWrittenOverEveryTextOp) {
  TextMaterial material;
  // These properties describe the node's text look, not the button's payload. The label op
  // receives them from the text attributes, which are written over the ops once the content is
  // drawn.
  LayoutNode button = node_of(ElementKind{ElementKind::Button{.label = "OK"}}, 10, 20, 110, 60,
                              {style_entry<21>(std::uint16_t{600}), style_entry<22>(true),
                               style_entry<23>(std::string("Serif Display")), style_entry<25>(50),
                               style_entry<26>(1200u), style_entry<29>(true), style_entry<28>(Boxed<TextMaterial>(material))});
  const std::vector<PaintOp> ops = content(button);
  ASSERT_EQ(ops.size(), 1u);
  const auto& label = std::get<PaintOp::Text>(ops[0].value);
  EXPECT_EQ(label.text, "OK");
  EXPECT_EQ(label.anchor, 1);
  // The middle of 10 and 110, matching the centred anchor.
  EXPECT_FLOAT_EQ(label.x, 60.0f);
  EXPECT_FLOAT_EQ(label.y, 40.0f);
  EXPECT_EQ(label.weight, 600);
  EXPECT_EQ(label.italic, 1);
  EXPECT_EQ(label.family, "Serif Display");
  EXPECT_EQ(label.tracking, 50);
  EXPECT_EQ(label.leading, 1200u);
  EXPECT_EQ(label.tabular_figures, 1);
  EXPECT_TRUE(label.text_paint.has_value());
  // The overwrite leaves the colour as the content paint chose it.
  EXPECT_EQ(label.color, role_color(ColorRole::OnSurface));
}

TEST(ElementContentPaint, SelectShowsItsPlaceholderAndChevron) {
  // With no value set the placeholder is shown, in the quieter variant colour. Size 20 makes the
  // vertical shift from the middle 0.35 * 20 = 7.
  LayoutNode select =
      node_of(ElementKind{ElementKind::Select{}}, 0, 0, 120, 30, {padding(8, 0, 10, 0), style_entry<20>(20.0f)});
  const std::vector<PaintOp::Text> ops = of_kind<PaintOp::Text>(content(select));
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].text, "Select\u2026");
  EXPECT_EQ(ops[0].color, role_color(ColorRole::OnSurfaceVariant));
  EXPECT_FLOAT_EQ(ops[0].x, 8.0f);
  EXPECT_FLOAT_EQ(ops[0].y, 15.0f + 7.0f);
  EXPECT_EQ(ops[1].text, "\u25BE");
  // The chevron keeps to the right padding, so its x is 96 whatever the length of the text.
  EXPECT_FLOAT_EQ(ops[1].x, 120.0f - 10.0f - 14.0f);
  EXPECT_FLOAT_EQ(ops[1].size, 18.0f);
  EXPECT_EQ(ops[1].color, ops[0].color);

  LayoutNode chosen = node_of(ElementKind{ElementKind::Select{.value = "Two"}}, 0, 0, 120, 30);
  const std::vector<PaintOp::Text> value = of_kind<PaintOp::Text>(content(chosen));
  EXPECT_EQ(value.at(0).text, "Two");
  EXPECT_EQ(value.at(0).color, role_color(ColorRole::OnSurface));
}

TEST(ElementContentPaint, IconButtonCases) {
  const Style plain = Style::shared_empty();
  const float label = run_width("Save", plain, 16.0f);
  struct Case {
    const char* name;
    std::string label;
    float w, h;
    std::vector<EntryRef> style;
    float icon_side, icon_x, icon_y;
    std::optional<PaintOp::Text> text;  // x, y, size and anchor compared
  };
  // The stacked label is centred at x 50. Its y adds up the top padding 4, the icon 16, a gap of 4
  // and a shift of 5.6, which gives 29.6.
  PaintOp::Text below;
  below.x = 50.0f, below.y = 4.0f + 16.0f + 4.0f + 0.35f * 16.0f, below.size = 12.0f, below.anchor = 1;
  // Icon, gap and label are centred as one group. The label starts 24 + 6 = 30 after the group's
  // left edge.
  const float group = 24.0f + 6.0f + label;
  PaintOp::Text beside;
  beside.x = (200.0f - group) / 2.0f + 30.0f, beside.y = 20.0f + 0.35f * 16.0f, beside.size = 16.0f, beside.anchor = 0;
  // A height of 40 less paddings of 8 and 8 gives an icon of 24, and (40 - 24) / 2 puts it at x 8.
  // In the last case icon, gap and label need more than the 40 available, so the label is dropped
  // and the icon goes where it would be without one.
  const std::vector<Case> cases = {
      {"40 high, padding 8 and 8, no label", "", 40, 40, {padding(0, 8, 0, 8)}, 24.0f, 8.0f, 8.0f, std::nullopt},
      {"stacked", "Save", 100, 40, {padding(0, 4, 0, 4), style_entry<54>(true)}, 16.0f, 42.0f, 4.0f, below},
      {"side by side", "Save", 200, 40, {padding(0, 8, 0, 8)}, 24.0f, (200.0f - group) / 2.0f, 8.0f, beside},
      {"label does not fit: the icon alone", "Save", 40, 40, {padding(0, 8, 0, 8)}, 24.0f, 8.0f, 8.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LayoutNode node =
        node_of(ElementKind{ElementKind::IconButton{.icon = "close", .label = c.label}}, 0, 0, c.w, c.h, c.style);
    const std::vector<PaintOp> ops = content(node);
    const std::vector<PaintOp::Icon> icons = of_kind<PaintOp::Icon>(ops);
    const std::vector<PaintOp::Text> texts = of_kind<PaintOp::Text>(ops);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_FLOAT_EQ(icons[0].size, c.icon_side);
    EXPECT_FLOAT_EQ(icons[0].x, c.icon_x);
    EXPECT_FLOAT_EQ(icons[0].y, c.icon_y);
    EXPECT_EQ(icons[0].color, role_color(ColorRole::OnSurface));
    // Checked with ASSERT because texts[0] is read below; a failure here ends the whole test,
    // including the remaining cases.
    ASSERT_EQ(texts.size(), c.text ? 1u : 0u);
    if (!c.text) continue;
    EXPECT_FLOAT_EQ(texts[0].x, c.text->x);
    EXPECT_FLOAT_EQ(texts[0].y, c.text->y);
    EXPECT_FLOAT_EQ(texts[0].size, c.text->size);
    EXPECT_EQ(texts[0].anchor, c.text->anchor);
  }
}

TEST(ElementContentPaint, IconWithAnUnregisteredNameKeepsItsSquare) {
  // An unknown name still yields an op, with no paths and a 24 x 24 view box. The icon takes the
  // shorter side, 20, and is centred along the longer one: (30 - 20) / 2 = 5.
  const std::vector<PaintOp> ops = content(node_of(ElementKind{ElementKind::Icon{.name = "no-such-icon"}}, 0, 0, 30, 20));
  ASSERT_EQ(ops.size(), 1u);
  const auto& icon = std::get<PaintOp::Icon>(ops[0].value);
  EXPECT_TRUE(icon.paths.empty());
  EXPECT_EQ(icon.view_box, (ViewBox{0.0f, 0.0f, 24.0f, 24.0f}));
  EXPECT_FLOAT_EQ(icon.size, 20.0f);
  EXPECT_FLOAT_EQ(icon.x, 5.0f);
  EXPECT_FLOAT_EQ(icon.y, 0.0f);
}

TEST(ElementContentPaint, SwitchKnobAndOutline) {
  struct Case {
    float h;
    bool on;
    float knob, knob_x;
  };
  // The knob is 4 less than the height but at least 12: 20 gives 16, while 10 gives 12 and not 6.
  // It keeps 2 from the right edge when on and 2 from the left when off.
  for (const Case& c : {Case{20, true, 16, 44 - 16 - 2}, Case{20, false, 16, 2}, Case{10, true, 12, 44 - 12 - 2}}) {
    SCOPED_TRACE(::testing::Message() << "height " << c.h << (c.on ? " on" : " off"));
    const std::vector<PaintOp> ops = content(node_of(ElementKind{ElementKind::Switch{.on = c.on}}, 0, 0, 44, c.h));
    const std::vector<PaintOp::FillRect> fills = of_kind<PaintOp::FillRect>(ops);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_FLOAT_EQ(fills[0].w, c.knob);
    EXPECT_FLOAT_EQ(fills[0].x, c.knob_x);
    // Negative for the low switch: (10 - 12) / 2 = -1, so the knob extends past the box by 1 at
    // the top and the bottom.
    EXPECT_FLOAT_EQ(fills[0].y, (c.h - c.knob) / 2.0f);
    EXPECT_FLOAT_EQ(fills[0].radius, c.knob / 2.0f);
    const std::vector<PaintOp::StrokeRect> strokes = of_kind<PaintOp::StrokeRect>(ops);
    // The outline belongs to the on state; a switch that is off has the knob alone.
    ASSERT_EQ(strokes.size(), c.on ? 1u : 0u);
    if (c.on) {
      EXPECT_EQ(strokes[0].color, role_color(ColorRole::Primary));
      EXPECT_FLOAT_EQ(strokes[0].width, 1.5f);
      EXPECT_FLOAT_EQ(strokes[0].radius, c.h / 2.0f);
    }
  }
}

TEST(ScrollBarPaint, ThumbLengthAndPosition) {
  // Builds a scroll node with a single child, whose bottom edge decides the content height.
  // Without a track colour no track is drawn.
  const auto scroll = [](float h, float content_h, float offset, ScrollbarWidth width, std::optional<Srgba> track) {
    BoxStyle box;
    box.scrollbar = Scrollbar{width, std::nullopt, track};
    LayoutNode child = node_of(box_kind(), 0, 0, 100, content_h);
    return node_of(ElementKind{ElementKind::Scroll{.offset_y = offset}}, 0, 0, 100, h, {style_entry<61>(box)}, {child});
  };
  struct Case {
    const char* name;
    LayoutNode node;
    std::size_t fills;
    float width, top, length;
  };
  // The thumb's length is the viewport's share of the content: 100 * 100 / 200 = 50. Its top is
  // the scrolled share of the free length: 50 / 100 * (100 - 50) = 25. A length below twice the
  // bar width is raised to that, but not beyond the viewport: at 20 high the share is 10, twice
  // the width is 24, and the result is 20. Auto is 12 wide and Thin 6.
  const std::vector<Case> cases = {
      {"content within 0.5 of the height", scroll(100, 100.4f, 0, ScrollbarWidth::Auto, std::nullopt), 0, 0, 0, 0},
      {"100 high, content 200, offset 0", scroll(100, 200, 0, ScrollbarWidth::Auto, std::nullopt), 1, 12, 0, 50},
      // The children are laid out scrolled: 150 of content below the top plus the 50 above it.
      {"offset 50 of the 100 it can scroll", scroll(100, 150, 50, ScrollbarWidth::Thin, kBlue), 2, 6, 25, 50},
      // Twice the bar width exceeds the viewport: the thumb is as long as the viewport.
      {"20 high, content 40", scroll(20, 40, 0, ScrollbarWidth::Auto, std::nullopt), 1, 12, 0, 20},
      {"width None", scroll(100, 200, 0, ScrollbarWidth::None, std::nullopt), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PaintOp::FillRect> fills = of_kind<PaintOp::FillRect>(scroll_bar(c.node));
    ASSERT_EQ(fills.size(), c.fills);
    if (c.fills == 0) continue;
    // The track, if there is one, is painted before the thumb, so the thumb is the last fill in
    // both cases.
    const PaintOp::FillRect& thumb = fills.back();
    EXPECT_FLOAT_EQ(thumb.x, 100.0f - c.width);
    EXPECT_FLOAT_EQ(thumb.w, c.width);
    EXPECT_FLOAT_EQ(thumb.y, c.top);
    EXPECT_FLOAT_EQ(thumb.h, c.length);
    EXPECT_FLOAT_EQ(thumb.radius, c.width / 2.0f);
    if (c.fills == 2) {
      EXPECT_EQ(fills[0].color, kBlue);
      EXPECT_FLOAT_EQ(fills[0].h, c.node.height());
    } else {
      // With no thumb colour set, the theme's variant colour is used at half opacity.
      Srgba expected = role_color(ColorRole::OnSurfaceVariant);
      expected.a = 0.5f;
      EXPECT_EQ(thumb.color, expected);
    }
  }
}

TEST(ElementContentPaint, OrderedListMarkers) {
  const auto item = [](float y) {
    LayoutNode text = node_of(ElementKind{ElementKind::Text{}}, 24, y + 3, 100, y + 20, {padding(0, 2, 0, 0)});
    text.lines = {"item"};
    return node_of(ElementKind{ElementKind::ListItem{}}, 24, y, 100, y + 20, {}, {text});
  };
  const auto list = [&](float left) {
    // The plain box between the items is not a list item, so it gets no marker and uses up no
    // number: the labels are 3., 4. and 5.
    return node_of(ElementKind{ElementKind::OrderedList{.start = 3}}, 0, 0, 100, 60, {padding(left, 0, 0, 0)},
                   {item(0), node_of(box_kind(), 24, 20, 100, 20), item(20), item(40)});
  };
  const std::vector<PaintOp::Text> markers = of_kind<PaintOp::Text>(content(list(24)));
  ASSERT_EQ(markers.size(), 3u);
  const Style plain = Style::shared_empty();
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const std::string label = std::to_string(3 + i) + ".";
    EXPECT_EQ(markers[i].text, label);
    // Markers are right-aligned in front of the left padding with a gap of 0.4 * 16 = 6.4, so that
    // the full stops line up even when labels differ in width.
    EXPECT_FLOAT_EQ(markers[i].x, 24.0f - run_width(label, plain, 16.0f) - 0.4f * 16.0f);
    // The item's first text line: 3 down, 2 of padding, then the font size.
    EXPECT_FLOAT_EQ(markers[i].y, static_cast<float>(i) * 20.0f + 3.0f + 2.0f + 16.0f);
  }
  // Without left padding there is no room beside the items, and the markers are left out.
  EXPECT_TRUE(content(list(0)).empty());

  BoxStyle disc;
  disc.list_marker = ListMarker::Disc;
  // The item is empty on purpose, so there is no text line to align the bullet with.
  LayoutNode bare = node_of(ElementKind{ElementKind::List{}}, 0, 0, 100, 40, {padding(20, 0, 0, 0), style_entry<61>(disc)},
                            {node_of(ElementKind{ElementKind::ListItem{}}, 20, 10, 100, 30)});
  const std::vector<PaintOp::Text> bullets = of_kind<PaintOp::Text>(content(bare));
  ASSERT_EQ(bullets.size(), 1u);
  EXPECT_EQ(bullets[0].text, "\u2022");
  EXPECT_FLOAT_EQ(bullets[0].y, 10.0f + 16.0f);  // no text line: the marker size
}

TEST(ElementContentPaint, ImageAndRadialRect) {
  BoxStyle box;
  box.object_fit = ObjectFit::Cover;
  box.object_position = ObjectPosition{1.5f, 0.25f};
  // A tint of all zeros counts as unset and is painted as white, the tint that changes nothing.
  // White stays as it is, and the third colour is passed on.
  for (const Srgba tint : {Srgba{0, 0, 0, 0}, Srgba{1, 1, 1, 1}, Srgba{0.5f, 0, 0, 1}}) {
    ElementKind::Image payload;
    payload.src = "photo";
    payload.sw = 64;
    payload.sh = 32;
    const LayoutNode image = node_of(ElementKind{payload}, 10, 10, 74, 42,
                                     {style_entry<42>(ImageTint{tint}), style_entry<61>(box)});
    const std::vector<PaintOp> ops = content(image, 0.5f);
    ASSERT_EQ(ops.size(), 1u);
    const auto& rect = std::get<PaintOp::ImageRect>(ops[0].value);
    EXPECT_EQ(rect.tint, tint.r == 0.5f ? tint : (Srgba{1, 1, 1, 1}));
    EXPECT_EQ(rect.src, "photo");
    EXPECT_FLOAT_EQ(rect.w, 64.0f);
    EXPECT_FLOAT_EQ(rect.sw, 64.0f);
    // The node's alpha goes into the image's opacity and leaves the tint untouched.
    EXPECT_FLOAT_EQ(rect.opacity, 0.5f);
    EXPECT_FLOAT_EQ(rect.scale_x, 1.0f);
    EXPECT_EQ(rect.fit, 2);
    // The horizontal position 1.5 is limited to 1, while 0.25 lies within the range and is kept.
    EXPECT_EQ(rect.position, (std::array<float, 2>{1.0f, 0.25f}));
  }

  RadialRectSpec spec;
  // The centre is given relative to the node, so 5 and 6 in a node at (10, 20) become 15 and 26.
  // The rectangle itself comes from the node's layout.
  spec.cx = 5;
  spec.cy = 6;
  spec.alpha = 0.7f;
  spec.color = kRed;
  const std::vector<PaintOp> ops =
      content(node_of(ElementKind{ElementKind::RadialRect{spec}}, 10, 20, 50, 60), 0.5f);
  ASSERT_EQ(ops.size(), 1u);
  const RadialRectSpec& drawn = *std::get<PaintOp::RadialRect>(ops[0].value).spec;
  EXPECT_EQ(drawn.x, 10.0f);
  EXPECT_EQ(drawn.w, 40.0f);
  EXPECT_EQ(drawn.cx, 15.0f);
  EXPECT_EQ(drawn.cy, 26.0f);
  EXPECT_EQ(drawn.alpha, 0.7f);  // the node's alpha does not touch the radial light's own
  EXPECT_EQ(drawn.color, kRed);
}

TEST(ElementContentPaint, LinkLabelAndUnderlines) {
  LayoutNode link = node_of(ElementKind{ElementKind::Link{.label = "Docs", .href = "x"}}, 10, 0, 110, 30,
                            {padding(6, 0, 0, 0), style_entry<25>(80)});
  const std::vector<PaintOp> ops = content(link);
  ASSERT_EQ(ops.size(), 2u);
  const auto& text = std::get<PaintOp::Text>(ops[0].value);
  const auto& underline = std::get<PaintOp::FillRect>(ops[1].value);
  EXPECT_EQ(text.anchor, 0);
  EXPECT_FLOAT_EQ(text.x, 16.0f);
  // The middle of the 30 high box plus 0.35 * 16 = 5.6 gives 20.6, and the underline follows 2
  // below that.
  EXPECT_FLOAT_EQ(text.y, 15.0f + 0.35f * 16.0f);
  EXPECT_EQ(text.color, role_color(ColorRole::Primary));
  EXPECT_FLOAT_EQ(underline.x, 16.0f);
  EXPECT_FLOAT_EQ(underline.y, text.y + 2.0f);
  EXPECT_FLOAT_EQ(underline.h, 1.5f);
  // The underline spans the tracked label; the measured width alone would leave it short of the
  // text's end.
  EXPECT_FLOAT_EQ(underline.w, run_width("Docs", link.style, 16.0f) + tracking_extent("Docs", 80, 16.0f));
  EXPECT_EQ(underline.color, text.color);

  // With children, each run gets a line of its own size; the runs' text is the children's to paint.
  LayoutNode small = node_of(ElementKind{ElementKind::Text{}}, 10, 0, 60, 20, {style_entry<20>(7.0f)});
  small.lines = {"tiny"};
  LayoutNode large = node_of(ElementKind{ElementKind::Text{}}, 60, 0, 110, 30,
                             {style_entry<20>(28.0f), padding(1, 2, 0, 0), style_entry<13>(ColorValue::fixed(kRed))});
  large.lines = {"big"};
  // The second run sits inside a box of zero size. Its line is still expected, so runs are found
  // below the direct children and the size of the box between does not matter.
  LayoutNode parent = node_of(ElementKind{ElementKind::Link{.label = "", .href = "x"}}, 10, 0, 110, 30, {},
                              {small, node_of(box_kind(), 0, 0, 0, 0, {}, {large})});
  const std::vector<PaintOp> lines = content(parent, 0.5f);
  ASSERT_EQ(lines.size(), 2u);
  const auto& first = std::get<PaintOp::FillRect>(lines[0].value);
  const auto& second = std::get<PaintOp::FillRect>(lines[1].value);
  EXPECT_FLOAT_EQ(first.h, 1.0f);
  // The run's y is its top 0 plus its size 7, and the line is again 2 below it.
  EXPECT_FLOAT_EQ(first.y, 7.0f + 2.0f);
  EXPECT_FLOAT_EQ(first.w, run_width("tiny", small.style, 7.0f));
  // The line takes the colour of its run, not the link's, with the node's alpha multiplied in.
  EXPECT_FLOAT_EQ(first.color.a, role_color(ColorRole::OnSurface).a * 0.5f);
  EXPECT_FLOAT_EQ(second.h, 2.0f);
  EXPECT_FLOAT_EQ(second.x, 61.0f);
  // Top padding 2, size 28 and the distance of 2 add up to 32.
  EXPECT_FLOAT_EQ(second.y, 2.0f + 28.0f + 2.0f);
  EXPECT_EQ(second.color, (Srgba{1, 0, 0, 0.5f}));

  LayoutNode struck = node_of(ElementKind{ElementKind::Inline{.mark = InlineMark::Strikethrough}}, 10, 0, 110, 30, {},
                              {large});
  const std::vector<PaintOp> strike = content(struck);
  ASSERT_EQ(strike.size(), 1u);
  // A strikethrough goes above the text's y by 0.3 of the size: 30 - 8.4 = 21.6.
  EXPECT_FLOAT_EQ(std::get<PaintOp::FillRect>(strike[0].value).y, 2.0f + 28.0f - 0.3f * 28.0f);
  // Strong is a mark without a line, so the node itself adds no ops.
  EXPECT_TRUE(content(node_of(ElementKind{ElementKind::Inline{.mark = InlineMark::Strong}}, 0, 0, 9, 9, {}, {large})).empty());
}

TEST(ElementContentPaint, APasswordInputPaintsOnlyItsMask) {
  TextInputValue value;
  // The accented letter takes two bytes, so a mask counted in bytes would have six bullets instead
  // of five.
  value.value = "h\u00E9llo";  // five graphemes, six bytes
  InputSpec password;
  password.input_type = static_cast<std::uint8_t>(InputType::Password);
  // Both nodes below share this widget. What differs is property 82 on the first one, so the mask
  // follows from the node's input type and not from the widget.
  const auto widget = std::make_shared<TextInputDouble>(value);
  LayoutNode field = node_of(ElementKind{ElementKind::Leaf{widget}}, 0, 0, 120, 30,
                             {style_entry<82>(Boxed<InputSpec>(password)), style_entry<23>(std::string("Mono"))});
  const std::vector<PaintOp> ops = content(field);
  ASSERT_EQ(ops.size(), 1u);
  const auto& text = std::get<PaintOp::Text>(ops[0].value);
  EXPECT_EQ(text.text, "\u2022\u2022\u2022\u2022\u2022");
  EXPECT_EQ(text.family, "Mono");  // the overwrite reaches a widget's text ops too

  LayoutNode plain = node_of(ElementKind{ElementKind::Leaf{widget}}, 0, 0, 120, 30);
  EXPECT_EQ(std::get<PaintOp::Text>(content(plain).at(0).value).text, value.value);
}

TEST(WidgetPaintContext, ColourFunctionsBlendTheStatesForegroundAndTakeTheAlpha) {
  UiInteractionStyle interaction;
  SurfaceStates looks;
  // With no other state set, hover is the look to blend towards. State 2 selects it, and progress
  // 0.5 mixes green and blue evenly into (0, 0.5, 0.5).
  looks.hover = SurfaceState{};
  looks.hover->fg = kBlue;
  interaction.look = looks;
  LayoutNode hovered = node_of(box_kind(), 0, 0, 10, 10, {style_entry<85>(interaction)});
  hovered.surface_state.state = 2;
  hovered.surface_state.progress = 0.5f;
  LayoutNode coloured = node_of(box_kind(), 0, 0, 10, 10, {style_entry<13>(ColorValue::fixed(kRed))});
  LayoutNode bare = node_of(box_kind(), 0, 0, 10, 10);
  struct Case {
    const char* name;
    // A reference, so that the address check below can show that the context refers to the
    // caller's node and not to a copy. The nodes have to outlive the cases.
    const LayoutNode& node;
    float alpha;
    Srgba text, other;  // text_color(green) and color(green)
  };
  const Srgba green{0, 1, 0, 1};
  const std::vector<Case> cases = {
      {"unset property 13 takes the default", bare, 1.0f, green, green},
      {"property 13 wins over the default, the second function keeps its colour", coloured, 0.5f,
       Srgba{1, 0, 0, 0.5f}, Srgba{0, 1, 0, 0.5f}},
      {"half-way to the hover foreground", hovered, 1.0f, Srgba{0, 0.5f, 0.5f, 1}, Srgba{0, 0.5f, 0.5f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<NodeVisualState> vs = node_visual_state(c.node, default_theme());
    const WidgetPaintContext context = widget_paint_context(c.node, default_theme(), vs, c.alpha);
    EXPECT_EQ(&context.node, &c.node);
    EXPECT_EQ(context.alpha, c.alpha);
    // The first function prefers the node's property 13 to the colour passed in, the second
    // ignores that property. Both apply the state's foreground and multiply the alpha in.
    EXPECT_EQ(context.text_color(green), c.text);
    EXPECT_EQ(context.color(green), c.other);
  }
}

TEST(ElementContentPaint, PaintNodeDrawsContentAfterTheBackgroundAndTheBarAfterTheChildren) {
  // The text node is 100 high in a viewport of 50, which is what makes a thumb appear.
  LayoutNode label = text_node({"hi"}, {});
  BoxStyle box;
  box.scrollbar = Scrollbar{};
  LayoutNode scroll = node_of(ElementKind{ElementKind::Scroll{}}, 0, 0, 200, 50,
                              {style_entry<11>(ColorValue::fixed(kRed)), style_entry<61>(box)}, {label});
  std::vector<PaintOp> ops;
  paint_node(scroll, ops, default_theme(), 1.0f);
  // clip, background, the child's clip, text and pop, the bar's thumb, the clip's pop.
  EXPECT_EQ(paint_op_kind_names(ops), (std::vector<std::string_view>{"clip_push", "fill_rect", "clip_push", "text",
                                                                     "clip_pop", "fill_rect", "clip_pop"}));
}

// Every kind the predicate leaves out draws no content, even with lines and a child to draw
// from, so skipping its text look changes nothing.
template <std::size_t... I>
void expect_unlisted_kinds_draw_nothing(std::index_sequence<I...>) {
  using Value = decltype(ElementKind{}.value);
  // Counts the kinds that were really checked, so that the test cannot pass by checking nothing.
  std::size_t unlisted = 0;
  const auto check = [&unlisted]<std::size_t Index>() {
    using Alternative = std::variant_alternative_t<Index, Value>;
    // Kinds that cannot be default-constructed are passed over, as there is no payload to build
    // them with here.
    if constexpr (std::is_default_constructible_v<Alternative>) {
      const ElementKind kind{Value(std::in_place_index<Index>)};
      // Kinds that do paint content are covered by the tests above; this check is about the
      // others.
      if (kind_paints_content(kind)) return;
      ++unlisted;
      LayoutNode node = node_of(kind, 0, 0, 100, 40, {}, {node_of(ElementKind{ElementKind::Box{}}, 0, 0, 10, 10)});
      node.lines = {"line"};
      EXPECT_TRUE(content(node).empty()) << "alternative " << Index;
    }
  };
  (check.template operator()<I>(), ...);
  EXPECT_GT(unlisted, 2U);
}

TEST(ElementContentPaint, KindsLeftOutOfTheContentPaintDrawNothing) {
  using Value = decltype(ElementKind{}.value);
  // The index sequence covers all alternatives of the variant, so a newly added kind is included
  // without a change here.
  expect_unlisted_kinds_draw_nothing(std::make_index_sequence<std::variant_size_v<Value>>{});
  EXPECT_TRUE(kind_paints_content(ElementKind{ElementKind::Text{}}));
  EXPECT_FALSE(kind_paints_content(ElementKind{ElementKind::Box{}}));
}

}  // namespace
}  // namespace vesk_paint
