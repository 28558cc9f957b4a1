// The leaf layouts: each kind's size from its label, style or widget, the scroller, the kinds that
// run the container routine, table columns and the password field's mask.
#include "framework/ui/layout/layout_leaf.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/layout/leaf_measures.h"
#include "framework/ui/layout/node_measures.h"
#include "framework/ui/layout/tests/element_list.h"
#include "framework/ui/layout/tests/flow_fixtures.h"
#include "framework/ui/layout/tests/text_input_double.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {
namespace {

using testing::elements;
using testing::fixed_box;
using testing::kUnbounded;
using testing::lay_out;
using testing::named;
using testing::with_style;

// Zero minimums with large finite maximums, so a leaf's own size normally comes through without
// being clamped.
constexpr LayoutConstraint kLoose{0, 10000, 0, 10000};

// Expected widths come from the same text measurer the layout uses, so the cases do not depend on
// the metrics of one font.
TextExtent run_extent(std::string_view text, float size) { return measure_text_run(text, Style().font_request(size)); }

TEST(LeafLayout, KindsTakeTheirNaturalSizes) {
  struct Case {
    std::string name;
    Element element;
    LayoutConstraint constraint;
    float width;
    float height;
  };
  const TextExtent save = run_extent("Save", 15);
  const TextExtent docs = run_extent("Docs", 16);
  std::vector<Case> cases;
  // Property 25 is the tracking. A button's label is measured at size 15, widened by its tracking
  // and by 8, and the height is at least 44 even when the text is shorter.
  cases.push_back(
      {"button",
       with_style(named(ElementKind{ElementKind::Button{"Save"}}, "b"), [](Style& s) { s.put<25>(std::int32_t{50}); }),
       kLoose, save.width + tracking_extent("Save", 50, 15) + 8, std::fmax(save.height, 44.0f)});
  cases.push_back({"icon button", named(ElementKind{ElementKind::IconButton{"close", ""}}, "ib"), kLoose, 22, 44});
  // Only the height is set, and the result is 8 by 4, so an icon is not kept square.
  cases.push_back({"icon",
                   with_style(named(ElementKind{ElementKind::Icon{"star"}}, "i"), [](Style& s) { s.set_height(4); }),
                   kLoose, 8, 4});
  cases.push_back({"image", named(ElementKind{ElementKind::Image{"cat.png", "a cat"}}, "img"), kLoose, 320, 180});
  cases.push_back({"image with a ratio and a width",
                   with_style(named(ElementKind{ElementKind::Image{"w.png", ""}}, "img"),
                              [](Style& s) {
                                s.set_width(100);
                                // Property 50 is the ratio of width to height: a width of 100 at
                                // ratio 2 gives a height of 100 / 2 = 50.
                                s.put<50>(2.0f);
                              }),
                   kLoose, 100, 50});
  // The maximum height wins over the available width: the height stops at 50 and the width follows
  // from it as 50 * 4 = 200, well under the 400 on offer.
  cases.push_back(
      {"image with a ratio capped by the height",
       with_style(named(ElementKind{ElementKind::Image{"w.png", ""}}, "img"), [](Style& s) { s.put<50>(4.0f); }),
       {0, 400, 0, 50},
       200,
       50});
  // Tracking is set here too, but the expected width is the bare run: unlike a button, a link does
  // not grow with its tracking.
  cases.push_back({"link",
                   with_style(named(ElementKind{ElementKind::Link{"Docs", "/docs"}}, "l"),
                              [](Style& s) { s.put<25>(std::int32_t{200}); }),
                   kLoose, docs.width, std::fmax(docs.height, 24.0f)});
  // The constraint allows at most 100 across and asks for at least 20 down, yet the widget's 500
  // by 7 stands: its measured extent is not clamped.
  cases.push_back({"custom widget",
                   named(ElementKind{ElementKind::Leaf{std::make_shared<testing::FixedWidget>(500, 7)}}, "w"),
                   {0, 100, 20, 10000},
                   500,
                   7});
  // A spacer has no content and takes the constraint's minimums, here 10 by 0.
  cases.push_back({"spacer", named(ElementKind{ElementKind::Spacer{}}, "s"), {10, 10000, 0, 10000}, 10, 0});
  for (const Case& c : cases) {
    // A place other than the origin shows that each kind carries x and y into its box.
    const LayoutNode node = lay_out(c.element, c.constraint, 5, 6);
    EXPECT_FLOAT_EQ(node.x0, 5) << c.name;
    EXPECT_FLOAT_EQ(node.y0, 6) << c.name;
    EXPECT_FLOAT_EQ(node.width(), c.width) << c.name;
    EXPECT_FLOAT_EQ(node.height(), c.height) << c.name;
  }
}

TEST(LeafLayout, AHeadingSpacesItsLinesByItsLeading) {
  const Element heading =
      with_style(named(ElementKind{ElementKind::Heading{1, "First\nSecond", 4}}, "h"), [](Style& s) {
        s.set_font_size(20);
        // Property 26 is the leading in thousandths of the font size: 20 * 1.5 = 30 a line, so two
        // lines make 60.
        s.put<26>(1500u);
      });
  const LayoutNode node = lay_out(heading, kLoose);
  EXPECT_EQ(node.lines, (std::vector<std::string>{"First", "Second"}));
  EXPECT_FLOAT_EQ(node.height(), 60);
}

TEST(LeafLayout, ARadialRectCarriesItsLaidOutSizeAndRadius) {
  RadialRectSpec spec;
  // Both sizes lie outside what the layout gives: 0.5 is raised to 1, and 40 is cut to the
  // constraint's maximum height of 30.
  spec.w = 0.5f;
  spec.h = 40;
  spec.alpha = 0.25f;
  const Element rect =
      with_style(named(ElementKind{ElementKind::RadialRect{spec}}, "r"), [](Style& s) { s.set_radius(6); });
  const LayoutNode node = lay_out(rect, {0, 10000, 0, 30});
  // The node's own copy of the spec must hold the final size and the style's radius, while alpha
  // passes through untouched.
  const auto& laid = std::get<ElementKind::RadialRect>(node.kind.value).value;
  EXPECT_FLOAT_EQ(node.width(), 1);
  EXPECT_FLOAT_EQ(node.height(), 30);
  EXPECT_FLOAT_EQ(laid.w, 1);
  EXPECT_FLOAT_EQ(laid.h, 30);
  EXPECT_FLOAT_EQ(laid.radius, 6);
  EXPECT_FLOAT_EQ(laid.alpha, 0.25f);
}

TEST(LeafLayout, ScrollMovesItsChildrenUpByAPositiveOffsetOnly) {
  // With 40 the children start at -40 and 15 - 40 = -25; with -40 the shift is zero and they stay
  // at 0 and 15, where 15 is the first child's height of 10 plus the gap of 5.
  for (const float offset : {40.0f, -40.0f}) {
    Element scroll = named(ElementKind{ElementKind::Scroll{offset}}, "scroll",
                           elements(fixed_box("a", 50, 10), fixed_box("b", 50, 20)));
    const LayoutNode node = lay_out(with_style(std::move(scroll), [](Style& s) { s.set_gap(5); }), {0, 200, 0, 100});
    ASSERT_EQ(node.children.size(), 2u);
    const float shift = std::fmax(offset, 0.0f);
    EXPECT_FLOAT_EQ(node.children[0].y0, -shift) << offset;
    EXPECT_FLOAT_EQ(node.children[1].y0, 15 - shift) << offset;
    // The content is only 35 high, so the scroller fills the maximum height rather than shrinking
    // to its children.
    EXPECT_FLOAT_EQ(node.height(), 100);
    EXPECT_TRUE(node.style.clip());
  }
}

TEST(LeafLayout, AClosedDetailsKeepsOnlyItsSummary) {
  for (const bool open : {false, true}) {
    const Element details = with_style(named(ElementKind{ElementKind::Details{open}}, "d",
                                             elements(fixed_box("summary", 50, 10), fixed_box("body", 50, 30))),
                                       [](Style& s) {
                                         // The last value is the bottom padding, which counts in
                                         // both states: 10 + 4 = 14 closed and 10 + 30 + 4 = 44
                                         // open.
                                         s.set_padding({0, 0, 0, 4});
                                       });
    const LayoutNode node = lay_out(details, kLoose);
    EXPECT_EQ(testing::keys_of(node),
              open ? (std::vector<std::string>{"summary", "body"}) : std::vector<std::string>{"summary"});
    EXPECT_FLOAT_EQ(node.height(), open ? 44 : 14);
    // The kind must survive the container routine, so that the node is still recognised as a
    // details element afterwards.
    EXPECT_TRUE(std::holds_alternative<ElementKind::Details>(node.kind.value));
  }
}

TEST(LeafLayout, AnOptionShowsItsLabelInAtMostEightLines) {
  std::string label;
  // Twelve lines are more than the cap of eight, so the surplus has to be dropped.
  for (int i = 0; i < 12; ++i) label += "line\n";
  const LayoutNode node = lay_out(named(ElementKind{ElementKind::Option{"v", label}}, "o"), kLoose);
  EXPECT_EQ(node.lines.size(), 8u);
  EXPECT_TRUE(std::holds_alternative<ElementKind::Option>(node.kind.value));
}

TEST(LeafLayout, ACellWithoutChildrenIsText) {
  const LayoutNode cell = lay_out(named(ElementKind{ElementKind::TableCell{"42", 1}}, "c"), kLoose);
  EXPECT_EQ(cell.lines, std::vector<std::string>{"42"});
  // The same cell with a child is laid out as a box: its text is ignored and its height is the
  // child's 12.
  const LayoutNode box =
      lay_out(named(ElementKind{ElementKind::TableCell{"42", 1}}, "c", elements(fixed_box("x", 30, 12))), kLoose);
  EXPECT_TRUE(box.lines.empty());
  EXPECT_FLOAT_EQ(box.height(), 12);
  EXPECT_TRUE(std::holds_alternative<ElementKind::TableCell>(box.kind.value));
}

TEST(TableColumns, FixedFractionAndAutoShareTheWidth) {
  const auto column = [](std::uint32_t kind, float value) {
    // A column is a pair of words, its kind and the bits of its float value, so the value must be
    // bit-cast and not converted to an integer.
    return std::pair{kind, std::bit_cast<std::uint32_t>(value)};
  };
  struct Case {
    float width;
    WordPairs columns;
    float gap;
    std::vector<float> expected;
  };
  // Fixed columns and gaps come off first: 300 - 20 - 100 leaves 180 for the fraction. Fixed
  // columns that overflow shrink in proportion, 200 * 300 / 400 = 150 each, leaving the fraction
  // 0. Widths land on 64ths: 10.3 * 64 = 659.2, and 659 / 64 = 10.296875. An auto column shares
  // like a fraction of 1, so 90 splits into 30 and 60. No columns give an empty list.
  const std::vector<Case> cases{
      {300, {column(kColumnFixed, 100), column(kColumnFraction, 1)}, 20, {100, 180}},
      {300, {column(kColumnFixed, 200), column(kColumnFixed, 200), column(kColumnFraction, 1)}, 0, {150, 150, 0}},
      {100, {column(kColumnFixed, 10.3f)}, 0, {10.296875f}},
      {90, {column(kColumnAuto, 0), column(kColumnFraction, 2)}, 0, {30, 60}},
      {50, {}, 10, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(distribute_columns(c.width, c.columns, c.gap), c.expected) << c.width;
}

TEST(TableColumns, ATableWritesItsColumnWidthsOnlyWhenTheyDiffer) {
  const auto columns = WordPairs{{kColumnFixed, std::bit_cast<std::uint32_t>(100.0f)},
                                 {kColumnFraction, std::bit_cast<std::uint32_t>(1.0f)}};
  const Words widths{std::bit_cast<std::uint32_t>(100.0f), std::bit_cast<std::uint32_t>(180.0f)};
  Element table = with_style(named(ElementKind{ElementKind::Table{}}, "table"), [&](Style& s) {
    // Property 48 holds the column definitions; it goes in at the index that find reports for that
    // id.
    Style::insert_at(Style::make_mut(s), Style::find(s.entries(), 48).index, StyleProperty::make<48>(columns));
    s.set_gap(20);
  });
  // A table 300 wide with a gap of 20 gives 100 and 300 - 20 - 100 = 180, stored as float bits in
  // property 47.
  const LayoutNode fresh = lay_out(table, {300, 300, 0, 1000});
  EXPECT_EQ(fresh.style.read<47>(), widths);

  table.style.update_table_column_widths(widths);
  const LayoutNode same = lay_out(table, {300, 300, 0, 1000});
  // Still sharing the list proves that nothing was written: a write would have given the node a
  // style list of its own.
  EXPECT_TRUE(same.style.shares_list_with(table.style));
}

TEST(TableColumns, ATableRowAlwaysWraps) {
  const Element row = named(ElementKind{ElementKind::TableRow{}}, "row", elements(fixed_box("a", 10, 10)));
  // The wrap must come from the layout and not from the element, so the element is checked first.
  ASSERT_FALSE(row.style.wrap());
  EXPECT_TRUE(lay_out(row, kLoose).style.wrap());
}

TEST(PasswordField, IsMeasuredAndShownAsOneBulletPerGrapheme) {
  const std::string value = "pa\u0301ss";  // four graphemes: the accent joins its letter
  const std::string bullets = "\u2022\u2022\u2022\u2022";
  for (const bool password : {true, false}) {
    TextInputValue record;
    record.value = value;
    record.placeholder = "pw";
    const auto widget = std::make_shared<testing::TextInputDouble>(record);
    Element field = named(ElementKind{ElementKind::Leaf{widget}}, "field");
    if (password) {
      // The password type is set on the element's style, not in the widget's record, so both
      // passes of the loop use the same record.
      field.style.text_input_mut()->input_type = static_cast<std::uint8_t>(InputType::Password);
    }
    const LayoutNode node = lay_out(field, kLoose);
    const std::string shown = password ? bullets : value;
    EXPECT_EQ(node.lines, std::vector<std::string>{shown});
    // The log holds exactly one entry, so the widget was measured once, with the text that is
    // shown; a masked value never reaches it in plain form.
    EXPECT_EQ(*widget->log(), std::vector<std::string>{shown});
    // The width follows the shown text, four bullets or the value itself, plus 16.
    EXPECT_FLOAT_EQ(node.width(), run_extent(shown, 16).width + 16);
    EXPECT_EQ(widget->text_input_value()->value, value);  // the record itself is never changed
  }
}

// A widget that reports the text input's identity but cannot give its record: a broken widget.
class RecordlessInput final : public CustomWidget {
 public:
  std::string_view type_name() const override { return "text_input"; }
  void layout_hash(LayoutHasher&) const override {}
  void description(std::string&) const override {}
  WidgetExtent measure(const WidgetMeasureContext&) const override { return {}; }
  std::vector<std::string> display_lines() const override { return {}; }
  void paint(const WidgetPaintContext&, float, float, float, float, std::vector<PaintOp>&) const override {}
  bool clips_content() const override { return true; }
  bool focusable() const override { return true; }
  bool is_text_input() const override { return true; }
  // Returns the id of TextInput although this is another class, so a check by type id takes it for
  // the real one.
  vesk_identity::Id128 type_id() const override { return widget_type_id<TextInput>(); }
  void describe(WidgetDescription&) const override {}
  bool accepts_pointer(vesk_math::Vec2) const override { return false; }
};

// The suite name ends in DeathTest so that GoogleTest runs it ahead of the ordinary suites.
TEST(PasswordFieldDeathTest, AnInputThatCannotBeMaskedStopsInsteadOfShowingItsValue) {
  Element field = named(ElementKind{ElementKind::Leaf{std::make_shared<RecordlessInput>()}}, "field");
  field.style.text_input_mut()->input_type = static_cast<std::uint8_t>(InputType::Password);
  // The layout runs in a child process, which must die with this message on stderr; falling back
  // to an unmasked value would fail the test.
  EXPECT_DEATH(lay_out(field, kLoose), "a text input widget gave no value record to mask");
}

}  // namespace
}  // namespace vesk_ui
