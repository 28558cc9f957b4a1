/*
 * Follows a glyph outline from the face to a pen: drawn plainly, hinted, recorded as contours,
 * changed by emboldening or slanting, and replayed. The glyph tests draw from an installed face
 * and compare the logs of calls that each route leaves behind. The contour tests need no font:
 * they use hand-made polygons, so every expected corner can be worked out on paper.
 */
#include "framework/text/fonts/synthetic_style.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/testing/real_components.h"
#include "framework/text/fonts/shaping_font.h"
#include "framework/text/fonts/tests/font_fixtures.h"
#include "framework/text/fonts/tests/pen_log.h"

namespace vesk_text {
namespace {

using vesk_text_test::PenLog;

// Gives each point one verb, 0 for the opening move and 1 for a line: resize keeps the first 0 and
// fills up with 1, so four points give {0, 1, 1, 1}. The count is read from c.points because
// `points` has already been moved from.
Contour polygon(std::vector<GlyphPoint> points) {
  Contour c{{0}, std::move(points)};
  c.verbs.resize(c.points.size(), 1);
  return c;
}

// The lookup's result is not checked, so a character the face has no glyph for comes back as glyph
// 0.
std::uint32_t glyph_of(const LoadedFace& face, char32_t c) {
  hb_codepoint_t glyph = 0;
  hb_font_get_nominal_glyph(shaping_font(face)->font.get(), c, &glyph);
  return glyph;
}

TEST(GlyphOutline, WithoutSynthesisThePenGetsExactlyTheParsersCalls) {
  const auto noto = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
  VESK_END_TEST_WITHOUT(noto);
  const std::uint32_t a = glyph_of(*noto, U'a');
  PenLog parser, synthesized;
  ASSERT_TRUE(draw_glyph_outline(*noto, a, parser));
  ASSERT_TRUE(draw_synthesized_outline(*noto, a, synthesized));
  // Rules out two logs that are equal only because next to nothing was drawn.
  ASSERT_GT(parser.calls.size(), 10u);
  EXPECT_EQ(parser.calls, synthesized.calls);

  // Recording and replaying unchanged keeps every point; only the closing calls are the recorder's own.
  ContourRecorder recorder;
  ASSERT_TRUE(draw_glyph_outline(*noto, a, recorder));
  PenLog replayed;
  replay_contours(recorder.contours, replayed);
  EXPECT_EQ(replayed.calls, parser.calls);

  LoadedFace bold = *noto;
  // The strength is in font units, 1/56 of the em: about 17.9 for an em of 1000. It is set on a
  // copy, so `noto` still draws the plain outline.
  bold.embolden = static_cast<float>(bold.units_per_em) * 0.017857144f;
  PenLog emboldened;
  ASSERT_TRUE(draw_synthesized_outline(bold, a, emboldened));
  // Emboldening moves points but adds and drops none, so the number of calls stays while the
  // coordinates differ.
  EXPECT_EQ(emboldened.calls.size(), parser.calls.size());
  EXPECT_NE(emboldened.calls, parser.calls);

  PenLog missing;
  // An index with no glyph is a failure, while a space is a real glyph with an empty outline and
  // succeeds. All three draws share one pen, so the last check shows that none of them called it.
  EXPECT_FALSE(draw_glyph_outline(*noto, 0xFFFFFF, missing));
  EXPECT_FALSE(draw_synthesized_outline(bold, 0xFFFFFF, missing));
  EXPECT_TRUE(draw_glyph_outline(*noto, glyph_of(*noto, U' '), missing));
  EXPECT_TRUE(missing.calls.empty());
}

TEST(GlyphOutline, HintedPointsStayWithinAPixelOfTheUnhintedOutline) {
  const auto noto = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
  VESK_END_TEST_WITHOUT(noto);
  const std::uint32_t a = glyph_of(*noto, U'a');
  constexpr float kSize = 14.0f;
  ContourRecorder hinted, plain;
  ASSERT_TRUE(draw_hinted_outline(*noto, a, kSize, hinted));
  ASSERT_TRUE(draw_glyph_outline(*noto, a, plain));
  ASSERT_EQ(hinted.contours.size(), plain.contours.size());
  // Hinted points are in pixels at kSize and plain ones in font units, so the plain ones are
  // scaled before comparing: with an em of 1000, 500 units become 7 pixels.
  const float to_pixels = kSize / static_cast<float>(noto->units_per_em);
  float worst = 0.0f, moved = 0.0f;
  for (std::size_t c = 0; c < plain.contours.size(); ++c) {
    // Equal verbs mean equally many points, which lets the inner loop index both contours with the
    // same i.
    ASSERT_EQ(hinted.contours[c].verbs, plain.contours[c].verbs);
    for (std::size_t i = 0; i < plain.contours[c].points.size(); ++i) {
      const GlyphPoint h = hinted.contours[c].points[i], p = plain.contours[c].points[i];
      // The larger of the two axis offsets, so the limit of one pixel holds for x and y
      // separately, not for the diagonal distance.
      const float d = std::max(std::abs(h.x - p.x * to_pixels), std::abs(h.y - p.y * to_pixels));
      worst = std::max(worst, d);
      moved += d;
    }
  }
  EXPECT_LE(worst, 1.0f);
  EXPECT_GT(moved, 0.0f) << "hinting moved nothing: the points are not hinted";
}

TEST(ContourRecorder, KeepsVerbsAndPointsPerContour) {
  ContourRecorder recorder;
  recorder.line_to(5, 6);  // no move yet: the contour starts at the origin
  recorder.quad_to(1, 2, 3, 4);
  recorder.close();
  recorder.move_to(10, 10);
  recorder.curve_to(11, 11, 12, 12, 13, 13);
  ASSERT_EQ(recorder.contours.size(), 2u);
  // A move and a line take one point each, a quad two and a curve three, so verbs {0, 1, 2} go
  // with 1 + 1 + 2 = 4 points. Closing adds neither a verb nor a point.
  EXPECT_EQ(recorder.contours[0], (Contour{{0, 1, 2}, {{0, 0}, {5, 6}, {1, 2}, {3, 4}}}));
  EXPECT_EQ(recorder.contours[1], (Contour{{0, 3}, {{10, 10}, {11, 11}, {12, 12}, {13, 13}}}));
}

TEST(EmboldenContours, MovesEdgesOutAlongMitredNormalsAndShiftsRight) {
  struct Case {
    const char* name;
    std::vector<GlyphPoint> square;
  };
  // Counter-clockwise with y up; the second repeats points and closes on the first, which must
  // not give zero-length edges (a zero normal would leave those corners short).
  const Case cases[] = {
      {"plain", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}},
      {"repeats", {{0, 0}, {0, 0}, {100, 0}, {100, 100}, {100, 100}, {0, 100}, {0, 0}}},
  };
  for (const Case& c : cases) {
    std::vector<Contour> contours{polygon(c.square)};
    // Each edge moves out by 2, which gives -2 to 102 on both axes; the shift right by 2 then
    // makes x run from 0 to 104 and leaves y as it is.
    embolden_contours(contours, 2.0f);
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
    for (const GlyphPoint& p : contours[0].points) {
      min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
      min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
      const bool corner = (p.x == 0 || p.x == 104) && (p.y == -2 || p.y == 102);
      EXPECT_TRUE(corner) << c.name << ": " << p.x << ", " << p.y;
    }
    // The loop would also pass if all points fell on one corner; the extremes prove that all four
    // sides were reached.
    EXPECT_EQ(min_x, 0.0f) << c.name;
    EXPECT_EQ(max_x, 104.0f) << c.name;
    EXPECT_EQ(min_y, -2.0f) << c.name;
    EXPECT_EQ(max_y, 102.0f) << c.name;
  }

  // A clockwise counter inside the square: one orientation for the glyph moves it inward, so
  // the counter shrinks as the outer edge grows.
  std::vector<Contour> with_hole{polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}),
                                 polygon({{25, 25}, {25, 75}, {75, 75}, {75, 25}})};
  embolden_contours(with_hole, 2.0f);
  // Moving inward takes (25, 25) to (27, 27) and (75, 75) to (73, 73); the shift right by 2 adds
  // to x alone.
  EXPECT_EQ(with_hole[1].points[0], (GlyphPoint{29, 27}));
  EXPECT_EQ(with_hole[1].points[2], (GlyphPoint{75, 73}));
}

TEST(EmboldenContours, LeavesDegenerateContoursAlone) {
  // Neither contour has an edge of any length, so there is no normal to move along, and the points
  // do not get the shift right either.
  const std::vector<Contour> degenerate{polygon({{5, 5}, {5, 5}, {5, 5}}), polygon({{7, 8}})};
  std::vector<Contour> contours = degenerate;
  embolden_contours(contours, 3.0f);
  EXPECT_EQ(contours, degenerate);
  embolden_contours(contours, 0.0f);
  EXPECT_EQ(contours, degenerate);
}

TEST(SlantContours, ShearsByHeight) {
  std::vector<Contour> contours{polygon({{0, 0}, {100, 0}, {100, 1000}, {0, 1000}})};
  // x grows by 0.249 × y: the points at height 1000 move by 249, from 100 to 349 and from 0 to
  // 249, and those on the baseline stay.
  slant_contours(contours, 0.249f);
  EXPECT_EQ(contours[0].points[0], (GlyphPoint{0, 0}));
  EXPECT_EQ(contours[0].points[1], (GlyphPoint{100, 0}));
  EXPECT_EQ(contours[0].points[2], (GlyphPoint{349, 1000}));
  EXPECT_EQ(contours[0].points[3], (GlyphPoint{249, 1000}));
}

}  // namespace
}  // namespace vesk_text
