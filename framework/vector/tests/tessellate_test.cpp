/*
 * Checks fills and analytic clips against geometry worked out another way. The triangles of
 * tessellate_fill are summed by triangle_area and compared with a known area, a finely flattened
 * curve, or glu_area, which gives the same polygons to the GLU tessellator. Area cannot tell where
 * a triangle lies, so the figure-eight test also looks at centroids. The last test needs no
 * triangles: it probes the coverage of single points, first for one clip and then for a chain
 * linked by index.
 */
#include "framework/vector/tessellate.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>

#include "framework/vector/analytic_clip.h"
#include "framework/vector/path_builder.h"

namespace vesk_vector {
namespace {

// Each triangle counts with its absolute area, whatever its winding, so overlapping triangles show
// up as excess instead of cancelling. Vertices are packed x, y, hence the index times 2.
double triangle_area(const TessellatedFill& t) {
  double area = 0.0;
  for (std::size_t i = 0; i + 2 < t.indices.size(); i += 3) {
    const float* a = &t.vertices[t.indices[i] * 2];
    const float* b = &t.vertices[t.indices[i + 1] * 2];
    const float* c = &t.vertices[t.indices[i + 2] * 2];
    area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2.0;
  }
  return area;
}

// The GLU tessellator triangulates the same polygons; only the area of its triangles is compared.
struct GluArea {
  double area = 0.0;
  std::vector<std::array<double, 3>> triangle;
  std::deque<std::array<double, 3>> combined;  // stable addresses for the vertices GLU creates
};

double glu_area(const std::vector<std::vector<Vec2>>& polygons, FillRule rule) {
  GluArea state;
  GLUtesselator* tess = gluNewTess();
  using Callback = void (*)();
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(+[](GLenum, void*) {}));
  // An edge-flag callback makes GLU hand out separate triangles only.
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(+[](GLboolean, void*) {}));
  // Vertices arrive one by one; each third one completes a triangle, adds its area and empties the
  // store for the next.
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(+[](void* v, void* data) {
    auto& s = *static_cast<GluArea*>(data);
    s.triangle.push_back(*static_cast<std::array<double, 3>*>(v));
    if (s.triangle.size() == 3) {
      const auto& a = s.triangle[0];
      const auto& b = s.triangle[1];
      const auto& c = s.triangle[2];
      s.area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2.0;
      s.triangle.clear();
    }
  }));
  // GLU calls this where edges cross, and the address written to out comes back later as a vertex.
  // Without the callback, a self-crossing outline would be an error.
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA,
                  reinterpret_cast<Callback>(+[](GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
                    auto& s = *static_cast<GluArea*>(data);
                    s.combined.push_back({coords[0], coords[1], coords[2]});
                    *out = &s.combined.back();
                  }));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, rule == FillRule::EvenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
  // GLU keeps the pointers it is given until gluTessEndPolygon, and a deque does not move its
  // elements on push_back as a growing vector would.
  std::deque<std::array<double, 3>> points;
  gluTessBeginPolygon(tess, &state);
  for (const auto& poly : polygons) {
    gluTessBeginContour(tess);
    for (const Vec2& p : poly) {
      points.push_back({p.x, p.y, 0.0});
      gluTessVertex(tess, points.back().data(), points.back().data());
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  return state.area;
}

VectorPath polygons_path(const std::vector<std::vector<Vec2>>& polygons) {
  VectorPath path;
  // All polygons go into one path so that their windings add where they overlap; filled one at a
  // time, the two squares would never reach winding 2.
  for (const auto& p : polygons) path.extend(polygon_path(p));
  return path;
}

TEST(TessellateFill, ASquareIsTwoTrianglesOfItsArea) {
  const auto t = tessellate_fill(rect_path(1, 2, 10, 5), FillRule::NonZero);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->indices.size(), 6u);
  EXPECT_NEAR(triangle_area(*t), 50.0, 1e-6);
  EXPECT_GE(t->vertices.capacity(), 1024u);
  EXPECT_GE(t->indices.capacity(), 1024u);
}

TEST(TessellateFill, RegionsOfWindingTwoFollowTheRuleAsGluDoes) {
  std::vector<Vec2> pentagram;
  for (int i = 0; i < 5; ++i) {
    // Steps of 4π/5, or 144 degrees, join every second corner of a pentagon, so the middle is
    // wound twice.
    const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
    pentagram.push_back({static_cast<float>(50 + 40 * std::cos(a)), static_cast<float>(50 + 40 * std::sin(a))});
  }
  const std::vector<std::vector<Vec2>> cases[] = {
      {pentagram},
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}},
  };
  for (const auto& polygons : cases) {
    const VectorPath path = polygons_path(polygons);
    const auto nonzero = tessellate_fill(path, FillRule::NonZero);
    const auto evenodd = tessellate_fill(path, FillRule::EvenOdd);
    ASSERT_TRUE(nonzero && evenodd);
    const double a_nz = triangle_area(*nonzero), a_eo = triangle_area(*evenodd);
    // The rules must give different areas, or the comparison with GLU would not tell them apart.
    // For the two squares, nonzero gives 100 + 100 - 25 = 175 and even-odd 150.
    EXPECT_GT(a_nz - a_eo, 1.0);
    const double g_nz = glu_area(polygons, FillRule::NonZero), g_eo = glu_area(polygons, FillRule::EvenOdd);
    EXPECT_NEAR(a_nz, g_nz, 1e-4 * g_nz);
    EXPECT_NEAR(a_eo, g_eo, 1e-4 * g_eo);
  }
}

TEST(TessellateFill, AFigureEightIsSplitAtItsCrossing) {
  // Two triangles meeting at (5, 5): every triangle must lie inside one of them.
  const std::vector<Vec2> eight = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
  const auto t = tessellate_fill(polygon_path(eight), FillRule::NonZero);
  ASSERT_TRUE(t);
  // Each half has base 10 and height 5, so 25 + 25. The halves wind in opposite directions, and a
  // signed sum would be 0.
  EXPECT_NEAR(triangle_area(*t), 50.0, 1e-4);
  for (std::size_t i = 0; i < t->indices.size(); i += 3) {
    double cx = 0, cy = 0;
    for (int k = 0; k < 3; ++k) {
      cx += t->vertices[t->indices[i + k] * 2] / 3.0;
      cy += t->vertices[t->indices[i + k] * 2 + 1] / 3.0;
    }
    // Inside the upper or the lower triangle of the eight.
    const bool upper = cy < 5 && std::fabs(cx - 5) <= 5 - cy;
    const bool lower = cy > 5 && std::fabs(cx - 5) <= cy - 5;
    EXPECT_TRUE(upper || lower) << cx << "," << cy;
  }
  EXPECT_NEAR(glu_area({eight}, FillRule::NonZero), 50.0, 1e-4);
}

TEST(TessellateFill, CurvesFlattenAndBadCoordinatesFail) {
  // A circle of four quarter arcs, against the area of the same curves flattened very finely.
  const VectorPath round = rounded_rect_path(0, 0, 20, 20, 10);
  const auto circle = tessellate_fill(round, FillRule::NonZero);
  ASSERT_TRUE(circle);
  const auto fine = flatten_path(round.elements(), 1e-5)[0].points;
  double exact = 0.0;
  for (std::size_t i = 0; i < fine.size(); ++i) {
    const Point& a = fine[i];
    const Point& b = fine[(i + 1) % fine.size()];
    exact += (a.x * b.y - b.x * a.y) / 2.0;
  }
  // The allowance is the area of a band 0.05 wide around the circumference of 2π * 10, about 3.14
  // out of 314.
  EXPECT_NEAR(triangle_area(*circle), std::fabs(exact), 0.05 * 2 * std::numbers::pi * 10);
  const Vec2 bad[] = {{0, 0}, {std::nanf(""), 1}, {1, 1}};
  const auto failed = tessellate_fill(polygon_path(bad), FillRule::NonZero);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().variant(), 2u);
  EXPECT_EQ(message(failed.error()), "path could not be tessellated: the outline has a coordinate that is not finite");
  // The crossing search is quadratic, so an outline of more edges than any drawing is refused.
  std::vector<Vec2> many;
  for (int i = 0; i < 9000; ++i) {
    const double a = 2 * std::numbers::pi * i / 9000;
    many.push_back({static_cast<float>(100 * std::cos(a)), static_cast<float>(100 * std::sin(a))});
  }
  const auto refused = tessellate_fill(polygon_path(many), FillRule::NonZero);
  ASSERT_FALSE(refused);
  EXPECT_EQ(message(refused.error()), "path could not be tessellated: the outline has more than 8192 edges");
}

TEST(AnalyticClip, CoverageFollowsTheRoundedRectangleAndChainsEightDeep) {
  // A 20 × 10 rectangle centred at (50, 50), corner radius 4.
  const AnalyticClip clip{{1, 0, 0, 1}, {-50, -50}, {10, 5}, 4, -1};
  // Coverage falls from 1 to 0 across a band centred on the edge at x = 60: 0.5 on it, 0 half a
  // unit outside.
  EXPECT_FLOAT_EQ(analytic_clip_coverage(clip, {50, 50}), 1.0f);
  EXPECT_FLOAT_EQ(analytic_clip_coverage(clip, {60, 50}), 0.5f);
  EXPECT_FLOAT_EQ(analytic_clip_coverage(clip, {60.5f, 50}), 0.0f);
  // On the corner's diagonal the edge lies on the radius: at the arc, half.
  const float d = 4.0f / std::sqrt(2.0f);
  EXPECT_NEAR(analytic_clip_coverage(clip, {56 + d, 51 + d}), 0.5f, 1e-5);
  EXPECT_FLOAT_EQ(analytic_clip_coverage(clip, {60, 55}), 0.0f);  // the square corner is cut away

  // Nine nested clips, each passing half at the probe point: the outermost is never reached.
  std::vector<AnalyticClip> chain;
  // The last member is the index of the enclosing clip, and -1 ends the chain. The probe (10, 0)
  // sits on the side of each clip, so each contributes 0.5.
  for (int i = 0; i < 9; ++i) chain.push_back({{1, 0, 0, 1}, {0, 0}, {10, 10}, 0, i - 1});
  EXPECT_FLOAT_EQ(analytic_chain_coverage(chain, 8, {10, 0}), std::pow(0.5f, 8));
  chain[0].half_extents = {0, 0};  // the ninth clip would clip everything
  EXPECT_FLOAT_EQ(analytic_chain_coverage(chain, 8, {10, 0}), std::pow(0.5f, 8));
  // From 7 the eight steps visit clips 7 to 0, so the emptied clip 0 is reached and the product is
  // 0; from 8 they stop at clip 1.
  EXPECT_FLOAT_EQ(analytic_chain_coverage(chain, 7, {10, 0}), 0.0f);
}

}  // namespace
}  // namespace vesk_vector
