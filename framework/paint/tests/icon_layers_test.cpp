/*
 * Follows icons from SVG path text to pixels at three depths: the segments the parser yields, the
 * styled and transformed layers built from them, and the coverage of those layers compared with
 * cairo's. Good icons come from the built-in registry by name, while malformed or degenerate ones
 * are written inline. Two helpers unwrap the fallible results; on failure they record it and
 * return an empty list, so callers check the size before they index.
 */
#include "framework/paint/icon_layers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/paint/svg_path_data.h"
#include "framework/ui/style/icon_registry.h"
#include "framework/vector/tests/cairo_oracle.h"

namespace vesk_paint {
namespace {

using vesk_ui::IconPath;
using vesk_ui::PathStyle;

constexpr vesk_math::Srgba kInk{0.1f, 0.2f, 0.3f, 1.0f};

// Uses EXPECT with an explicit return because gtest's ASSERT macros can't be used in a function
// that returns a value. Two failed lookups would compare equal as empty lists, but the failures
// recorded here still fail the test.
std::vector<vesk_ui::PathDraw> layers_of(const std::string& name, float size, float x = 0, float y = 0) {
  const auto def = vesk_ui::lookup_icon(name);
  EXPECT_TRUE(def) << name;
  if (!def) return {};
  auto layers = build_icon_layers(kInk, def->paths, def->view_box, x, y, size);
  EXPECT_TRUE(layers) << name;
  return layers ? *layers : std::vector<vesk_ui::PathDraw>{};
}

TEST(IconLayers, BuiltInIconsBuildAsTheTableSays) {
  EXPECT_EQ(layers_of("clear", 24), layers_of("close", 24));
  EXPECT_EQ(layers_of("clear", 24), layers_of("x", 24));

  const auto heart = layers_of("heart", 24);
  ASSERT_EQ(heart.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<PathStyle::Fill>(heart[0].style.value));
  EXPECT_TRUE(std::holds_alternative<PathStyle::Stroke>(heart[1].style.value));
  // Comparing the data pointers, not the elements, shows that fill and stroke view the same
  // storage; two equal copies would fail here.
  EXPECT_EQ(heart[0].path.elements().data(), heart[1].path.elements().data());  // one shared path

  const auto empty_heart = layers_of("heart_empty", 24);
  ASSERT_EQ(empty_heart.size(), 1u);
  int closes = 0, moves = 0;
  // Both outlines must end up in one layer, so two moves and two closes are counted within a
  // single path. Each comparison adds 0 or 1.
  for (const auto& el : empty_heart[0].path.elements()) {
    closes += el.kind() == 4;
    moves += el.kind() == 0;
  }
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(moves, 2);

  // Width 2 on the 24-unit box at size 18 strokes 1.5 pixels.
  const auto check = layers_of("check", 18, 3, 4);
  ASSERT_EQ(check.size(), 1u);
  const auto& stroke = std::get<PathStyle::Stroke>(check[0].style.value).value;
  // The width stays in icon units and the scale sits in the transform, 18 / 24 = 0.75, so it is
  // applied once: 2 * 0.75 = 1.5.
  EXPECT_EQ(stroke.width, 2.0f);
  EXPECT_EQ(stroke.join, vesk_ui::LineJoin::Round);
  EXPECT_EQ(stroke.cap, vesk_ui::LineCap::Round);
  EXPECT_EQ(stroke.miter_limit, 10.0f);
  EXPECT_FLOAT_EQ(stroke.width * check[0].transform.x_axis.x, 1.5f);
  EXPECT_EQ(check[0].transform.translation, (vesk_math::Vec2{3, 4}));
}

TEST(IconLayers, WhatCannotBeBuiltGivesNothingAndWhatMakesNoLayerAnEmptyList) {
  const std::vector<IconPath> stroke{{"M5 12 L10 17", IconPath::kStroke, 2.0f}};
  const vesk_ui::ViewBox box = vesk_ui::kIconViewBox;
  // A size of zero or below, an empty path list or a view box with a zero extent fails the whole
  // build: the result holds no value, which differs from holding an empty list.
  EXPECT_FALSE(build_icon_layers(kInk, stroke, box, 0, 0, 0));
  EXPECT_FALSE(build_icon_layers(kInk, stroke, box, 0, 0, -3));
  EXPECT_FALSE(build_icon_layers(kInk, {}, box, 0, 0, 24));
  EXPECT_FALSE(build_icon_layers(kInk, stroke, {0, 0, 0, 24}, 0, 0, 24));
  // 1e39 fits a double but is beyond the largest float, about 3.4e38, so the coordinate stops
  // being finite once narrowed.
  const std::vector<IconPath> huge{{"M1e39 0 L1 1", IconPath::kFill, 2.0f}};
  EXPECT_FALSE(build_icon_layers(kInk, huge, box, 0, 0, 24));
  EXPECT_EQ(parse_icon_path(huge[0]).error(), "path data has a non-finite coordinate");
  // The L has no numbers after it. The valid move before it isn't kept: one bad path fails the
  // build.
  const std::vector<IconPath> bad{{"M1 1 L", IconPath::kFill, 2.0f}};
  EXPECT_FALSE(build_icon_layers(kInk, bad, box, 0, 0, 24));

  // A zero stroke width is valid input that draws nothing, so the result holds a value and that
  // value is an empty list.
  const std::vector<IconPath> no_width{{"M5 12 L10 17", IconPath::kStroke, 0.0f}};
  const auto none = build_icon_layers(kInk, no_width, box, 0, 0, 24);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  const auto empty = parse_icon_path({"", IconPath::kFill, 2.0f});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->path.empty());
}

TEST(IconLayers, EveryBuiltInNameParses) {
  const vesk_ui::IconRegistry registry = vesk_ui::build_builtin_icons();
  // The loop only shows that the listed names are found and parse; the count shows that the
  // registry holds no more and no fewer than expected.
  ASSERT_EQ(registry.size(), vesk_ui::kBuiltinIconCount);
  for (const std::string_view name : vesk_ui::builtin_icon_names()) {
    const auto def = registry.lookup(name);
    ASSERT_TRUE(def) << name;
    for (const auto& p : def->paths) EXPECT_TRUE(parse_icon_path(p)) << name << ": " << p.data;
  }
}

std::vector<SvgSegment> segments(std::string_view data) {
  auto s = parse_svg_path_data(data);
  EXPECT_TRUE(s) << data << ": " << (s ? "" : s.error());
  return s ? *s : std::vector<SvgSegment>{};
}

void expect_same(const std::vector<SvgSegment>& a, const std::vector<SvgSegment>& b) {
  ASSERT_EQ(a.size(), b.size());
  // The tolerance is needed because relative forms are summed: 0.2 + 0.5 need not equal a parsed
  // 0.7 bit for bit.
  auto near = [](SvgPoint p, SvgPoint q) { return std::fabs(p.x - q.x) < 1e-9 && std::fabs(p.y - q.y) < 1e-9; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The kinds must match before the visit, because std::get on the other segment throws for a
    // different kind. Segments outside the four branches below are compared by kind alone.
    ASSERT_EQ(a[i].value.index(), b[i].value.index()) << i;
    std::visit(
        [&](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          const auto& y = std::get<X>(b[i].value);
          if constexpr (std::is_same_v<X, SvgSegment::Move> || std::is_same_v<X, SvgSegment::Line>) {
            EXPECT_TRUE(near(x.to, y.to)) << i;
          } else if constexpr (std::is_same_v<X, SvgSegment::Quad>) {
            EXPECT_TRUE(near(x.control, y.control) && near(x.to, y.to)) << i;
          } else if constexpr (std::is_same_v<X, SvgSegment::Cubic>) {
            EXPECT_TRUE(near(x.control1, y.control1) && near(x.control2, y.control2) && near(x.to, y.to)) << i;
          }
        },
        a[i].value);
  }
}

TEST(SvgPathData, ShorthandsGiveTheSegmentsOfTheirAbsoluteForms) {
  struct Case {
    const char* shorthand;
    const char* absolute;
  };
  // S mirrors the last cubic control about the current point: 2 * (5, 5) - (3, 4) = (7, 6). T does
  // the same for a quadratic: 2 * (4, 0) - (2, 4) = (6, -4). Extra pairs after a move are lines,
  // relative after m: (1, 1) + (2, 2) = (3, 3), then (6, 6). Arc flags are one character each, so
  // 01 reads as 0 and 1.
  const Case cases[] = {
      {"m1 2 l3 4 l-1 -1z", "M1 2 L4 6 L3 5 Z"},
      {"M5 4 H19 V20 h-14 v-3", "M5 4 L19 4 L19 20 L5 20 L5 17"},
      {"M0 0 C1 2 3 4 5 5 S9 8 10 10", "M0 0 C1 2 3 4 5 5 C7 6 9 8 10 10"},
      {"M0 0 Q2 4 4 0 T8 0", "M0 0 Q2 4 4 0 Q6 -4 8 0"},
      {"M0 0 s1 1 2 0", "M0 0 C0 0 1 1 2 0"},  // no earlier cubic: the first control is the current point
      {"M1 1 2 2 3 3", "M1 1 L2 2 L3 3"},
      {"m1 1 2 2 3 3", "M1 1 L3 3 L6 6"},
      {"M0 0 L1 1 2 2", "M0 0 L1 1 L2 2"},
      {"M1.5.5L-3-4", "M1.5 0.5 L-3 -4"},
      {"M1e1,2E-1 l.5.5", "M10 0.2 L10.5 0.7"},
      {"M0 0 a1 1 0 01 5 5", "M0 0 A1 1 0 0 1 5 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shorthand);
    expect_same(segments(c.shorthand), segments(c.absolute));
  }
  // The "more" dots: a move to the centre, a move to the left edge, then two half arcs of two
  // cubics each, every end point and every cubic's midpoint 1.5 from the centre.
  for (float cy : {7.0f, 12.0f, 17.0f}) {
    const auto dot = segments("M12 " + std::to_string(cy) + " m-1.5 0 a1.5 1.5 0 1 0 3 0 a1.5 1.5 0 1 0 -3 0");
    ASSERT_EQ(dot.size(), 6u);
    SvgPoint from = std::get<SvgSegment::Move>(dot[1].value).to;
    EXPECT_EQ(from, (SvgPoint{10.5, cy}));
    for (std::size_t i = 2; i < dot.size(); ++i) {
      const auto& c = std::get<SvgSegment::Cubic>(dot[i].value);
      EXPECT_NEAR(std::hypot(c.to.x - 12, c.to.y - cy), 1.5, 1e-9);
      // A cubic at t = 0.5 is (P0 + 3 C1 + 3 C2 + P3) / 8. The tolerance is looser than for the
      // end points because a cubic only approximates a quarter circle.
      const double mx = (from.x + 3 * c.control1.x + 3 * c.control2.x + c.to.x) / 8;
      const double my = (from.y + 3 * c.control1.y + 3 * c.control2.y + c.to.y) / 8;
      EXPECT_NEAR(std::hypot(mx - 12, my - cy), 1.5, 1e-3);
      from = c.to;
    }
  }
  // Errors name the byte offset.
  const auto bad = parse_svg_path_data("M1 1 L2 x");
  ASSERT_FALSE(bad);
  // Offsets count from 0. L has read 2 as its x and meets the letter at byte 8 where its y
  // belongs.
  EXPECT_EQ(bad.error(), "expected a number for 'L' at byte 8");
  // Path data has to open with a move, and an arc flag has to be 0 or 1, so the 2 in the next case
  // is refused.
  EXPECT_FALSE(parse_svg_path_data("L1 1"));
  EXPECT_FALSE(parse_svg_path_data("M0 0 A1 1 0 2 1 5 5"));
}

TEST(IconLayers, AllIconsAgreeWithCairo) {
  const vesk_ui::IconRegistry registry = vesk_ui::build_builtin_icons();
  const auto names = vesk_ui::builtin_icon_names();
  // An empty name list would let the loop below pass without drawing anything.
  ASSERT_EQ(names.size(), vesk_ui::kBuiltinIconCount);
  for (const std::string_view name : names) {
    const auto def = registry.lookup(name);
    ASSERT_TRUE(def) << name;
    for (float size : {24.0f, 37.0f}) {
      // The fractional offset puts edges between pixels, so partial coverage is compared too. At
      // size 37 the icon's box ends at 38.25 by 39.5, still inside the 40 by 40 canvas; a larger
      // size or offset needs a larger canvas.
      const auto layers = build_icon_layers(kInk, def->paths, def->view_box, 1.25f, 2.5f, size);
      ASSERT_TRUE(layers) << name;
      for (const auto& layer : *layers) {
        SCOPED_TRACE(::testing::Message() << name << " at " << size);
        const auto ours = vesk_vector::testing::our_coverage(layer, 40, 40);
        const auto oracle = vesk_vector::testing::cairo_coverage(layer, 40, 40);
        const auto a = vesk_vector::testing::compare(ours, oracle);
        // Within 1 %, not 0.5 %: on the smallest shapes cairo's own sampling is the larger error
        // (the radius-1 dot of "bubble" fills 3.098 pixels in cairo, 3.125 here, π exactly), and
        // on the tight rings (radius 7 at width 2) our stroke outline covers up to 0.6 % more.
        EXPECT_LE(a.total_ratio, 0.01);
        // The total can hide one badly wrong pixel among many good ones, so the largest single
        // difference has its own limit.
        EXPECT_LE(a.max_pixel, 64);
      }
    }
  }
}

}  // namespace
}  // namespace vesk_paint
