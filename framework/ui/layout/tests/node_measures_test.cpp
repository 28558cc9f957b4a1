// The style constraint, sibling order, right-to-left mirroring, the node measures of the flow
// passes, keyed rectangles, and the node copies.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/element/style_builders.h"
#include "framework/ui/layout/layout_direction.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/layout/node_measures.h"
#include "framework/ui/measure/text_measure.h"
#include "framework/ui/theme/theme.h"
#include "framework/ui/tests/special_floats.h"

namespace {

using namespace vesk_ui;

using vesk_ui_test_floats::kInf;

// Builds a node whose origin is the top left corner of its rectangle. The tests on moving nodes
// check the two separately, as a move has to shift both.
LayoutNode node_at(float x0, float y0, float x1, float y1, std::string key = "") {
  LayoutNode node;
  node.x0 = x0;
  node.y0 = y0;
  node.x1 = x1;
  node.y1 = y1;
  node.origin_x = x0;
  node.origin_y = y0;
  node.key = make_shared_text(std::move(key));
  return node;
}

// Property 61 holds a whole BoxStyle, so the edit is made on a local one that is then put as a
// single entry. The parameter is a plain function pointer, which means the lambdas passed in
// cannot capture anything.
Style box_style(void (*edit)(BoxStyle&)) {
  BoxStyle box;
  edit(box);
  Style style;
  style.put<61>(box);
  return style;
}

TEST(ConstrainByStyle, SizesPercentagesMinimumsAndAspectRatio) {
  struct Case {
    const char* what;
    Style style;
    LayoutConstraint in;
    LayoutConstraint out;
  };
  // A constraint reads min_width, max_width, min_height, max_height. A definite size sets both
  // ends of its axis: width 200 under a maximum of 150 is clamped first and gives 150..150.
  std::vector<Case> cases;
  {
    Style s;
    s.set_width(200.0f);
    cases.push_back({"width 200 is clamped to max_width 150", s, {0, 150, 0, kInf}, {150, 150, 0, kInf}});
  }
  // A minimum raises the lower end but cannot pass the maximum, so 300 stops at 150 and the width
  // becomes tight.
  cases.push_back({"min_width 300 raises the minimum only to max_width 150",
                   box_style([](BoxStyle& b) { b.min_width = 300.0f; }), {0, 150, 0, kInf}, {150, 150, 0, kInf}});
  // The percentage is taken from the incoming maximum, 50 percent of 400 being 200, and like a
  // plain width it fixes both ends.
  cases.push_back({"width_percent 50 of 400", box_style([](BoxStyle& b) { b.width_percent = 50.0f; }),
                   {0, 400, 0, kInf}, {200, 200, 0, kInf}});
  // A maximum of 100000 already counts as unbounded here although it is finite, since a share of
  // it would be no useful width.
  cases.push_back({"width_percent under an unbounded maximum is ignored",
                   box_style([](BoxStyle& b) { b.width_percent = 50.0f; }), {0, 100000, 0, kInf},
                   {0, 100000, 0, kInf}});
  // Half of the maximum 300 is 150. As a minimum it moves only the lower end and leaves the box
  // free to grow to 300.
  cases.push_back({"min_height_percent 50 of 300 raises the minimum only",
                   box_style([](BoxStyle& b) { b.min_height_percent = 50.0f; }), {0, 400, 0, 300},
                   {0, 400, 150, 300}});
  {
    Style s;
    s.set_width(100.0f);
    s.put<50>(2.0f);
    // The ratio is width over height: 100 / 2 gives the height 50.
    cases.push_back({"aspect 2 with width 100 gives height 50", s, {0, 400, 0, kInf}, {100, 100, 50, 50}});
    // The cap works back through the ratio: height 50 is cut to 40, and the width follows as 40 *
    // 2 = 80, below the 100 the style asked for.
    Style capped = s;
    capped.put<7>(40.0f);
    cases.push_back({"max_height 40 shrinks the box to 80 x 40", capped, {0, 400, 0, kInf}, {80, 80, 40, 40}});
  }
  {
    Style s;
    s.set_height(30.0f);
    s.put<7>(20.0f);
    cases.push_back({"a height under a lower max_height", s, {0, 400, 0, kInf}, {0, 400, 20, 20}});
  }
  {
    Style s;
    // Height differs from width here. A min_width gives way to the maximum, but a min_height of
    // 500 pushes a maximum of 300 up, and both ends become 500.
    s.set_min_height(500.0f);
    cases.push_back({"a min_height above the maximum raises the maximum", s, {0, 400, 0, 300}, {0, 400, 500, 500}});
  }
  {
    Style s;
    // With no size set, the ratio looks for a side to start from. A tight width of 120 gives
    // height 60, a tight height of 30 gives width 60, and a finite maximum width of 400 is filled
    // and gives 200. With both sides unbounded there is nothing to derive from.
    s.put<50>(2.0f);
    cases.push_back({"aspect alone follows a tight width", s, {120, 120, 0, kInf}, {120, 120, 60, 60}});
    cases.push_back({"aspect alone follows a tight height", s, {0, 400, 30, 30}, {60, 60, 30, 30}});
    cases.push_back({"aspect alone follows a finite maximum width", s, {0, 400, 0, kInf}, {400, 400, 200, 200}});
    cases.push_back({"aspect alone leaves an unbounded box", s, {0, kInf, 0, kInf}, {0, kInf, 0, kInf}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LayoutConstraint got = constrain_by_style(c.style, c.in);
    EXPECT_EQ(got.min_width, c.out.min_width);
    EXPECT_EQ(got.max_width, c.out.max_width);
    EXPECT_EQ(got.min_height, c.out.min_height);
    EXPECT_EQ(got.max_height, c.out.max_height);
  }
}

// The driver narrows through the inline steps, which leave out those of the percentages and the
// ratio where the bounds set none: every bound alone and together, signed zeros, unbounded and
// tight constraints, must come out bit for bit as the full steps give them.
TEST(ConstrainByStyle, TheShortStepsAgreeWithTheFullOnesBitForBit) {
  const std::optional<float> none;
  // The lists below combine to 3072 sets of bounds, and with the six constraints to 18432
  // comparisons. Each list of optional bounds has an entry for "not set", so every bound is also
  // tried alone.
  const std::vector<std::optional<float>> widths{none, -0.0f, 20.0f, 1e6f};
  const std::vector<std::optional<float>> min_widths{none, 30.0f};
  const std::vector<std::optional<float>> max_widths{none, -5.0f, 10.0f};
  const std::vector<std::optional<float>> heights{none, 16.0f};
  const std::vector<std::optional<float>> max_heights{none, 8.0f};
  const std::vector<std::optional<float>> min_heights{none, -0.0f, 16.0f, 2e6f};
  const std::vector<std::optional<float>> percents{none, 50.0f};
  // Besides the usable ratio 2 there are three that set none: zero, a negative one and a NaN.
  const std::vector<float> ratios{0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f};
  const std::vector<LayoutConstraint> constraints{
      {0, 1280, 0, kInf}, {20, 20, 16, 16}, {-0.0f, -0.0f, -0.0f, -0.0f}, {0, kInf, 0, kInf},
      {5, 5, 0, 1e6f},    {-3, 10, -0.0f, 5}};
  // Comparing floats with == would take -0 for 0 and would find a NaN different from itself;
  // comparing the bits avoids both.
  const auto bits = [](const LayoutConstraint& c) {
    return std::array<std::uint32_t, 4>{std::bit_cast<std::uint32_t>(c.min_width),
                                        std::bit_cast<std::uint32_t>(c.max_width),
                                        std::bit_cast<std::uint32_t>(c.min_height),
                                        std::bit_cast<std::uint32_t>(c.max_height)};
  };
  std::size_t differing = 0;
  for (const auto& width : widths)
    for (const auto& min_width : min_widths)
      for (const auto& max_width : max_widths)
        for (const auto& height : heights)
          for (const auto& max_height : max_heights)
            for (const auto& min_height : min_heights)
              for (const auto& percent : percents)
                for (const float ratio : ratios) {
                  // The values are given by position and must follow the order of the fields; most
                  // are optional floats, so a swapped pair would still compile. The percentage
                  // goes in twice, for the width and for the minimum height.
                  StyleBounds bounds{width,      percent,    min_width, max_width, height,
                                     max_height, min_height, percent,   ratio};
                  // The flag depends on the other fields, so it is worked out only once they are
                  // all set.
                  bounds.short_steps = takes_short_steps(bounds);
                  for (const LayoutConstraint& c : constraints) {
                    const LayoutConstraint short_steps = constrain_by_bounds(bounds, c);
                    const LayoutConstraint full_steps = constrain_by_all_bounds(bounds, c);
                    // The count goes up only where the bits differ, and only the first difference
                    // is printed with all its inputs. A broken step could otherwise fail thousands
                    // of times with the same message.
                    if (bits(short_steps) != bits(full_steps) && ++differing == 1) {
                      ADD_FAILURE() << "width " << width.value_or(-1) << " min_width " << min_width.value_or(-1)
                                    << " max_width " << max_width.value_or(-1) << " height " << height.value_or(-1)
                                    << " max_height " << max_height.value_or(-1) << " min_height "
                                    << min_height.value_or(-1) << " percent " << percent.value_or(-1) << " ratio "
                                    << ratio << " under " << c.min_width << ".." << c.max_width << " x "
                                    << c.min_height << ".." << c.max_height << ": " << short_steps.min_width << ".."
                                    << short_steps.max_width << " x " << short_steps.min_height << ".."
                                    << short_steps.max_height << ", the full steps " << full_steps.min_width << ".."
                                    << full_steps.max_width << " x " << full_steps.min_height << ".."
                                    << full_steps.max_height;
                    }
                  }
                }
  EXPECT_EQ(differing, 0u);
}

// A bound that is not a positive number (a NaN, either zero, a negative or an unbounded one) sends
// the style down the full steps, which take it up to 0 or pass a NaN over: each bound alone, under
// minimums below, at and above zero, must still come out as those steps give it.
TEST(ConstrainByStyle, ABoundNotPositiveKeepsTheBitsOfTheFullSteps) {
  using Bound = std::optional<float> StyleBounds::*;
  // Pointers to members let one loop set each bound in turn. Six fields, five values and four
  // constraints make 120 comparisons.
  const std::array<Bound, 6> fields{&StyleBounds::width,  &StyleBounds::min_width,  &StyleBounds::max_width,
                                    &StyleBounds::height, &StyleBounds::max_height, &StyleBounds::min_height};
  const std::array<float, 5> values{std::numeric_limits<float>::quiet_NaN(), 0.0f, -0.0f, -5.0f, -kInf};
  const std::array<LayoutConstraint, 4> constraints{
      {{-3, 10, -3, 10}, {0, 10, 0, 10}, {-0.0f, 10, -0.0f, 10}, {-0.0f, kInf, -0.0f, kInf}}};
  const auto bits = [](const LayoutConstraint& c) {
    return std::array<std::uint32_t, 4>{std::bit_cast<std::uint32_t>(c.min_width),
                                        std::bit_cast<std::uint32_t>(c.max_width),
                                        std::bit_cast<std::uint32_t>(c.min_height),
                                        std::bit_cast<std::uint32_t>(c.max_height)};
  };
  for (std::size_t field = 0; field < fields.size(); ++field) {
    for (const float value : values) {
      // A new object in each round leaves the other bounds unset, so the result depends on this
      // one value alone.
      StyleBounds bounds;
      bounds.*fields[field] = value;
      bounds.short_steps = takes_short_steps(bounds);
      for (const LayoutConstraint& c : constraints) {
        EXPECT_EQ(bits(constrain_by_bounds(bounds, c)), bits(constrain_by_all_bounds(bounds, c)))
            << "bound " << field << " at " << value << " under " << c.min_width << ".." << c.max_width;
      }
    }
  }
}

// The bounds and the entries beside them come from one walk over the list; each must still be the
// one its own getter reads, whichever properties sit before, between and after their ids.
TEST(StyleBounds, EachBoundAndEntryIsWhatItsGetterReads) {
  std::vector<std::pair<const char*, Style>> cases;
  cases.emplace_back("no entries", Style());
  {
    // Only two bounds are present, so the walk also has to report the missing ones just as their
    // getters do.
    Style s;
    s.set_width(20.0f);
    s.set_min_height(16.0f);
    cases.emplace_back("a sized leaf", s);
  }
  {
    // The properties are not put in the order of their ids: 61 comes before 64 and 46. The
    // percentages and min_width sit inside the box entry, while the other sizes have entries of
    // their own.
    Style s;
    s.set_padding({1, 2, 3, 4});
    s.set_margin({5, 6, 7, 8});
    s.set_width(40.0f);
    s.set_height(30.0f);
    s.set_min_height(10.0f);
    s.put<7>(25.0f);
    s.put<8>(35.0f);
    s.set_wrap(true);
    s.put<50>(1.5f);
    BoxStyle box;
    box.width_percent = 50.0f;
    box.min_width = 12.0f;
    box.min_height_percent = 20.0f;
    s.put<61>(box);
    s.set_z_index(3);
    s.set_prop_64(2.0f);
    s.put<46>(std::uint8_t{1});
    s.set_theme(theme::theme_or_default());
    cases.emplace_back("every bound among other properties", s);
  }
  cases.emplace_back("a box alone", box_style([](BoxStyle& b) { b.min_width = 7.0f; }));
  {
    // Two maximums compete, ten characters at font size 20 and a plain 500. The bound has to agree
    // with max_width_of, which also takes the font into account.
    Style s = box_style([](BoxStyle& b) { b.max_width_ch = 10.0f; });
    s.put<8>(500.0f);
    s.set_font_size(20.0f);
    cases.emplace_back("a maximum in characters over a plain one", s);
  }
  for (const auto& [what, style] : cases) {
    SCOPED_TRACE(what);
    const StyleBounds b = style_bounds(style);
    const BoxStyle& box = style.box_style();
    EXPECT_EQ(b.width, style.width());
    EXPECT_EQ(b.width_percent, box.width_percent);
    EXPECT_EQ(b.min_width, box.min_width);
    EXPECT_EQ(b.max_width, max_width_of(style));
    EXPECT_EQ(b.height, style.height());
    EXPECT_EQ(b.max_height, style.max_height());
    EXPECT_EQ(b.min_height, style.min_height());
    EXPECT_EQ(b.min_height_percent, box.min_height_percent);
    EXPECT_EQ(b.aspect_ratio, style.aspect_ratio());
    const StyleEntries e = style_entries(style);
    // The addresses are compared, not the values: each entry must be the very object its getter
    // refers to, also when the style has no such entry. An equal copy would fail.
    EXPECT_EQ(e.padding, &style.padding());
    EXPECT_EQ(e.margin, &style.margin());
    EXPECT_EQ(e.wrap, &style.wrap());
    EXPECT_EQ(e.direction, &style.direction());
    EXPECT_EQ(e.box, &box);
    EXPECT_EQ(e.theme, &style.theme());
  }
}

TEST(ConstrainByStyle, MaxWidthInCharactersIsTenZerosAtTheNodesFont) {
  const Style style = box_style([](BoxStyle& b) { b.max_width_ch = 10.0f; });
  // The style sets no font size, so the expected width of a zero is measured with 16 passed to
  // font_request.
  const float zero = measure_text_run("0", style.font_request(16.0f)).width;
  EXPECT_EQ(max_width_of(style), std::optional<float>(10.0f * zero));
  // The incoming maximum of 1000 leaves room for ten zeros; a smaller one could limit the result
  // and hide the width under test.
  EXPECT_EQ(constrain_by_style(style, {0, 1000, 0, kInf}).max_width, 10.0f * zero);
  Style plain;
  plain.put<8>(90.0f);
  EXPECT_EQ(max_width_of(plain), std::optional<float>(90.0f));
  EXPECT_EQ(max_width_of(Style()), std::nullopt);
}

TEST(OrderChildren, StableByOrderWithCoveringChildrenLeftOut) {
  std::vector<Element> children;
  const auto add = [&](std::string name, std::int16_t order, bool cover) {
    Element child = Element::new_element(ElementKind{ElementKind::Box{}}, std::move(name));
    BoxStyle box;
    box.order = order;
    if (cover) box.position = PositionMode::Cover;
    child.style.put<61>(box);
    children.push_back(std::move(child));
  };
  add("a", 0, false);
  add("b", 1, false);
  // With order -5 this child would come first if it took part in the ordering; it must be missing
  // from the result altogether.
  add("cover", -5, true);
  add("c", 0, false);
  add("d", -1, false);
  std::vector<std::string> names;
  for (const Element* child : order_children(children)) names.emplace_back(child->name_text());
  // d has order -1 and b has 1. Between them, a and c share order 0 and keep the sequence in which
  // they were added.
  EXPECT_EQ(names, (std::vector<std::string>{"d", "a", "c", "b"}));
}

TEST(MirrorChildrenRtl, ReflectsChildrenOnlyWhileTheDirectionByteIsSet) {
  LayoutNode parent = node_at(0, 0, 100, 20);
  parent.children.push_back(node_at(0, 0, 10, 20));
  parent.children[0].children.push_back(node_at(2, 0, 4, 5));
  // No direction has been set yet, so this first call must leave the child at 0.
  mirror_children_rtl(parent);
  EXPECT_EQ(parent.children[0].x0, 0.0f);
  {
    // The direction holds only as long as this object lives, and the braces end it before the
    // checks.
    const ScopedLayoutDirection rtl(kDirectionRtl);
    mirror_children_rtl(parent);
  }
  // The child spanning 0..10 in a parent of width 100 goes to 90..100. Its own child shifts by the
  // same 90, from 2 to 92; reflecting it inside its parent as well would have put it at 96.
  EXPECT_EQ(parent.children[0].x0, 90.0f);
  EXPECT_EQ(parent.children[0].x1, 100.0f);
  EXPECT_EQ(parent.children[0].children[0].x0, 92.0f);  // moved with its subtree
}

TEST(NodeMeasures, StretchingAcrossAxes) {
  struct Case {
    const char* what;
    Style style;
    // The axis along which the container lays out its children. Stretching concerns the other one:
    // the width in a column (Vertical) and the height in a row (Horizontal).
    Axis axis;
    bool expected;
  };
  std::vector<Case> cases;
  cases.push_back({"plain, across a column", Style(), Axis::Vertical, true});
  cases.push_back({"plain, across a row", Style(), Axis::Horizontal, true});
  cases.push_back({"hidden", box_style([](BoxStyle& b) { b.hidden = true; }), Axis::Vertical, false});
  cases.push_back({"align_self Center", box_style([](BoxStyle& b) { b.align_self = AlignItems::Center; }),
                   Axis::Vertical, false});
  // Naming Stretch outright gives the same answer as leaving align_self unset.
  cases.push_back({"align_self Stretch", box_style([](BoxStyle& b) { b.align_self = AlignItems::Stretch; }),
                   Axis::Vertical, true});
  {
    // A size stops stretching only when it lies across the axis. A width of 10 does so in a column
    // but not in a row, and the height in the next two cases is the reverse.
    Style s;
    s.set_width(10.0f);
    cases.push_back({"a width, across a column", s, Axis::Vertical, false});
    cases.push_back({"a width, across a row", s, Axis::Horizontal, true});
    Style h;
    h.set_height(10.0f);
    cases.push_back({"a height, across a row", h, Axis::Horizontal, false});
    cases.push_back({"a height, across a column", h, Axis::Vertical, true});
  }
  // A percentage counts as a definite width, just like a plain one.
  cases.push_back({"width_percent, across a column", box_style([](BoxStyle& b) { b.width_percent = 5.0f; }),
                   Axis::Vertical, false});
  cases.push_back({"auto left margin", box_style([](BoxStyle& b) { b.margin_auto.left = true; }), Axis::Vertical,
                   false});
  cases.push_back({"auto right margin", box_style([](BoxStyle& b) { b.margin_auto.right = true; }), Axis::Vertical,
                   false});
  cases.push_back({"auto top margin", box_style([](BoxStyle& b) { b.margin_auto.top = true; }), Axis::Horizontal,
                   false});
  cases.push_back({"auto bottom margin", box_style([](BoxStyle& b) { b.margin_auto.bottom = true; }),
                   Axis::Horizontal, false});
  // The bottom margin lies along a column, not across it, so leaving it automatic does not stop
  // the width from stretching. The same margin does stop it in a row, as the case before shows.
  cases.push_back({"auto bottom margin, across a column", box_style([](BoxStyle& b) { b.margin_auto.bottom = true; }),
                   Axis::Vertical, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(may_stretch_across(c.style, c.axis), c.expected);
  }
}

TEST(NodeMeasures, OuterSizesAndCollapse) {
  LayoutNode node = node_at(0, 0, 30, 10);
  // The first and third margins count for the width, 30 + 1 + 3 = 34, and the second and fourth
  // for the height, 10 + 2 + 4 = 16.
  node.style.set_margin({1, 2, 3, 4});
  EXPECT_EQ(outer_main_size(node, Axis::Horizontal), 34.0f);
  EXPECT_EQ(outer_main_size(node, Axis::Vertical), 16.0f);
  // Across a horizontal axis lies the height, so this equals the main size along the vertical
  // axis.
  EXPECT_EQ(outer_cross_size(node, Axis::Horizontal), 16.0f);
  EXPECT_FALSE(is_collapsed(node));

  LayoutNode empty = node_at(5, 5, 5, 5);
  EXPECT_TRUE(is_collapsed(empty));
  // A margin of 1 on one side is enough to make the node take up space, although its rectangle is
  // still empty.
  empty.style.set_margin({0, 0, 0, 1});
  EXPECT_FALSE(is_collapsed(empty));
  // Collapsing needs both sides to be zero: this node has no height, but its width of 1 keeps it
  // from counting as collapsed.
  LayoutNode wide = node_at(5, 5, 6, 5);
  EXPECT_FALSE(is_collapsed(wide));
}

TEST(CollectKeyedRects, PreOrderSoTheLastNodeWithAKeyWins) {
  LayoutNode root = node_at(0, 0, 100, 100, "root");
  root.children.push_back(node_at(1, 1, 2, 2, "item"));
  root.children[0].children.push_back(node_at(3, 3, 4, 4, "deep"));
  root.children.push_back(node_at(5, 5, 6, 6, "item"));
  KeyedRects rects;
  collect_keyed_rects(root, rects);
  // Four nodes give three entries. The walk meets root, the first item, deep and then the second
  // item, whose rectangle replaces the one stored under the same key.
  EXPECT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects.at("item"), (KeyedRect{5, 5, 6, 6}));
  EXPECT_EQ(rects.at("deep"), (KeyedRect{3, 3, 4, 4}));
}

TEST(LayoutNodeCopies, OffsetSubtreeMovesEveryRectangleAndOriginOnly) {
  LayoutNode root = node_at(0, 0, 100, 100, "a");
  root.lines = {"line"};
  root.constraint = {1, 2, 3, 4};
  root.children.push_back(node_at(10, 10, 20, 20, "b"));
  root.children[0].children.push_back(node_at(12, 12, 14, 14, "c"));
  // The move works in place, so the copy made before it serves as the reference for every node.
  const LayoutNode before = root.clone();
  // Node b, for example, goes from 10..20 on both axes to 15..25 across and 8..18 down.
  root.offset_subtree(5.0f, -2.0f);
  const auto check = [](const LayoutNode& a, const LayoutNode& b) {
    EXPECT_EQ(b.x0, a.x0 + 5.0f);
    EXPECT_EQ(b.x1, a.x1 + 5.0f);
    EXPECT_EQ(b.y0, a.y0 - 2.0f);
    EXPECT_EQ(b.y1, a.y1 - 2.0f);
    EXPECT_EQ(b.origin_x, a.origin_x + 5.0f);
    EXPECT_EQ(b.origin_y, a.origin_y - 2.0f);
    EXPECT_EQ(b.lines, a.lines);
    EXPECT_EQ(b.constraint, a.constraint);
    // The two must still share one property list: moving a node may not write to its style and so
    // split it from the copy.
    EXPECT_TRUE(b.style.shares_list_with(a.style));
  };
  check(before, root);
  check(before.children[0], root.children[0]);
  check(before.children[0].children[0], root.children[0].children[0]);
}

TEST(LayoutNodeCopies, CloneSharesKeyAndStyleOneCountPerNode) {
  Style style;
  style.set_width(3.0f);
  LayoutNode root = node_at(0, 0, 1, 1, "k");
  root.style = style;
  root.children.push_back(node_at(0, 0, 1, 1, "k"));
  root.children[0].style = style;
  root.children[0].kind = ElementKind{ElementKind::Button{"OK"}};
  // The counts are taken after the tree is complete, so the differences below come from the clone
  // alone. The clone has to stay alive while they are read.
  const std::uint32_t count = style.use_count();
  const long key_count = root.key.use_count();
  const LayoutNode copy = root.clone();
  // One more holder for each of the two nodes in the clone, with no new property list made.
  EXPECT_EQ(style.use_count(), count + 2);
  // Both nodes have the key text "k", but node_at made a separate shared text for each, so the
  // root's key gains only one holder.
  EXPECT_EQ(root.key.use_count(), key_count + 1);
  EXPECT_EQ(copy.children[0].kind, root.children[0].kind);
  EXPECT_EQ(copy.key.get(), root.key.get());
}

TEST(ElementCopies, Prop69OnLeavesAnotherHoldersStyle) {
  Element element = Element::new_element(ElementKind{ElementKind::Icon{"star"}}, "icon");
  element.style.set_width(20.0f);
  // From here the two styles are copies of each other. The call below must give the element a list
  // of its own before writing, or the change would show in this one too.
  const Style other = element.style;
  element = Element::prop_69_on(std::move(element));
  EXPECT_EQ(element.style.a11y_hidden(), 1);
  // The untouched style still reads 2, while the changed one reads 1. The equal widths checked
  // next show that the other properties came along.
  EXPECT_EQ(other.a11y_hidden(), 2);
  EXPECT_EQ(element.style.width(), other.width());
}

TEST(TextFieldAffix, TheNodeOverloadAgreesWithTheHeightOne) {
  for (const float height : {10.0f, 30.0f, 60.0f}) {
    LayoutNode node = node_at(0, 0, 100, height);
    // Only the vertical margins of the padding, 4 and 6, are set. The node starts at y 0, so its
    // own height equals the one handed to the other overload.
    node.style.set_padding({0, 4, 0, 6});
    EXPECT_EQ(text_field_affix_extent(node, 4), text_field_affix_extent(height, node.style, 4));
    // With 0 as the last argument the extent is 0 at each of the three heights, whatever the
    // padding.
    EXPECT_EQ(text_field_affix_extent(node, 0), 0.0f);
  }
}

}  // namespace
