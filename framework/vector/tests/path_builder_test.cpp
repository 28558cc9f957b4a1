/*
 * Pins the exact element lists that PathBuilder and the ready-made shape functions produce,
 * including implicit moves, arc joins and odd input. Straight shapes are compared element by
 * element, while arcs are checked by element kind or within a tolerance because their coordinates
 * are computed. The last test covers how copies of a path share their elements and part again when
 * one is extended.
 */
#include "framework/vector/path_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace vesk_vector {
namespace {

PathEl move(float x, float y) { return {PathEl::MoveTo{{x, y}}}; }
PathEl line(float x, float y) { return {PathEl::LineTo{{x, y}}}; }
PathEl close() { return {PathEl::Close{}}; }

// Copies the elements, so the result stays valid when the path passed in is a temporary.
std::vector<PathEl> elements(const VectorPath& p) { return {p.elements().begin(), p.elements().end()}; }

TEST(PathBuilder, StartsSubpathsAndClosesAsTheRulesSay) {
  struct Case {
    const char* name;
    std::function<void(PathBuilder&)> build;
    std::vector<PathEl> expected;
  };
  const std::vector<Case> cases = {
      {"line_to on an empty builder moves first", [](PathBuilder& b) { b.line_to(3, 4); }, {move(3, 4), line(3, 4)}},
      {"quad_to on an empty builder moves to the control point",
       [](PathBuilder& b) { b.quad_to(1, 2, 5, 6); },
       {move(1, 2), {PathEl::QuadTo{{1, 2}, {5, 6}}}}},
      {"cubic_to on an empty builder moves to the first control point",
       [](PathBuilder& b) { b.cubic_to(1, 2, 3, 4, 5, 6); },
       {move(1, 2), {PathEl::CubicTo{{1, 2}, {3, 4}, {5, 6}}}}},
      {"close on an empty builder does nothing", [](PathBuilder& b) { b.close(); }, {}},
      {"close then line_to continues from the start without a move",
       [](PathBuilder& b) {
         b.move_to(1, 1);
         b.line_to(5, 1);
         b.close();
         b.line_to(1, 5);
       },
       {move(1, 1), line(5, 1), close(), line(1, 5)}},
      {"an arc starting at the current point adds no line",
       [](PathBuilder& b) {
         b.move_to(std::nextafter(10.0f, 11.0f), 0.0f);  // 9.5e-7 away: squared below 1e-12
         b.arc(0, 0, 10, 10, 0);
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PathBuilder b;
    c.build(b);
    const VectorPath p = b.finish();
    // Chosen by the name's prefix; the case's empty expected list is not read. Kinds 0 and 3 are a
    // move and a cubic, and a joining line would make a third element.
    if (std::string_view(c.name).starts_with("an arc")) {
      ASSERT_EQ(p.elements().size(), 2u);
      EXPECT_EQ(p.elements()[0].kind(), 0u);
      EXPECT_EQ(p.elements()[1].kind(), 3u);
    } else {
      EXPECT_EQ(elements(p), c.expected);
    }
    // finish() hands over the elements as their sole holder and leaves the builder with neither
    // elements nor a current point.
    EXPECT_EQ(p.use_count(), 1);
    EXPECT_TRUE(b.elements().empty());
    EXPECT_FALSE(b.current());
  }
}

// The counterpart of the near-start case above: the arc begins at (10, 0), ten units from the
// current point, so a line comes between the move and the cubic.
TEST(PathBuilder, ArcFarFromTheCurrentPointJoinsWithALine) {
  PathBuilder b;
  b.move_to(0, 0);
  b.arc(0, 0, 10, 10, 0);
  const auto p = b.finish();
  ASSERT_EQ(p.elements().size(), 3u);
  EXPECT_EQ(p.elements()[1], line(10, 0));
}

// The common circle constant 0.552285 would fail here, as it differs by about 0.0037 against a
// tolerance of 1e-6.
TEST(PathBuilder, QuarterArcUsesItsOwnControlDistance) {
  EXPECT_NEAR(quarter_arc_k(), 0.548584, 1e-6);
  PathBuilder b;
  b.arc(0, 0, 1, 1, 0);
  const auto p = b.finish();
  // Element 0 is the move that the arc adds on an empty builder.
  const auto& cubic = std::get<PathEl::CubicTo>(p.elements()[1].value);
  // From (1, 0) turning clockwise on screen to (0, 1).
  EXPECT_NEAR(cubic.control1.x, 1.0, 1e-6);
  EXPECT_NEAR(cubic.control1.y, 0.548584, 1e-6);
  EXPECT_NEAR(cubic.control2.x, 0.548584, 1e-6);
  EXPECT_NEAR(cubic.control2.y, 1.0, 1e-6);
  EXPECT_NEAR(cubic.to.x, 0.0, 1e-6);
  EXPECT_NEAR(cubic.to.y, 1.0, 1e-6);
}

TEST(Shapes, RoundedRectLimitsTheRadiusAndPolygonsNeedTwoPoints) {
  // The radius of 100 is cut to half the shorter side, 5, so the top edge runs from x = 5 to 40 −
  // 5 = 35.
  const auto rounded = rounded_rect_path(0, 0, 40, 10, 100);
  // move, then four times line + arc, then close.
  ASSERT_EQ(rounded.elements().size(), 10u);
  EXPECT_EQ(rounded.elements()[0], move(5, 0));
  EXPECT_EQ(rounded.elements()[1], line(35, 0));
  for (int i : {2, 4, 6, 8}) EXPECT_EQ(rounded.elements()[i].kind(), 3u) << i;
  EXPECT_EQ(rounded.elements()[9].kind(), 4u);

  // A negative or NaN radius gives the plain rectangle: a move, three lines and a close, five
  // elements.
  EXPECT_EQ(elements(rounded_rect_path(0, 0, 40, 10, -3)), (std::vector{move(0, 0), line(40, 0), line(40, 10), line(0, 10), close()}));
  EXPECT_EQ(elements(rounded_rect_path(0, 0, 40, 10, std::nanf(""))).size(), 5u);

  const Vec2 one[] = {{1, 2}};
  EXPECT_TRUE(polygon_path(one).empty());
  const Vec2 two[] = {{1, 2}, {3, 4}};
  EXPECT_EQ(elements(polygon_path(two)), (std::vector{move(1, 2), line(3, 4), close()}));
  EXPECT_TRUE(empty_path().empty());
}

TEST(Shapes, ExtendingASharedPathLeavesTheOtherHolders) {
  const Vec2 tri[] = {{0, 0}, {1, 0}, {0, 1}};
  VectorPath a = polygon_path(tri);
  const VectorPath b = a;
  // The copy shares storage with the original, which is what makes the extend below a real test.
  ASSERT_TRUE(a.is_shared());
  a.extend(rect_path(5, 5, 1, 1));
  // The triangle's 4 elements plus the rectangle's 5 make 9, while b keeps its 4. The extended
  // path has moved to storage of its own, leaving both as sole holders.
  EXPECT_EQ(a.elements().size(), 9u);
  EXPECT_EQ(b.elements().size(), 4u);
  EXPECT_FALSE(a.is_shared());
  EXPECT_EQ(b.use_count(), 1);

  // An open path must come back as given, with no close added.
  const PathEl els[] = {move(1, 1), line(2, 2)};
  const VectorPath copied = path_from_elements(els);
  EXPECT_EQ(elements(copied), (std::vector<PathEl>(std::begin(els), std::end(els))));
}

}  // namespace
}  // namespace vesk_vector
