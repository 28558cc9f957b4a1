/*
 * Builds the outline of a rounded box as a path that runs clockwise from the end of the top-left
 * corner, with an edge line and a corner_arc per side. Radii that each fit the box give that path
 * directly. Otherwise the path is flattened to points and cut against the left, right, top and
 * bottom bounds in turn, each cut working on the result of the one before.
 */
#include "framework/paint/box_shadow.h"

#include <numbers>
#include <vector>

#include "framework/vector/flatten.h"

namespace vesk_paint {
namespace {

using vesk_vector::Point;

constexpr double kFlattenTolerance = 0.01;

// Keeps the part of the polygon on the inside of one axis-aligned bound: side +1 keeps
// coordinates at or above it, −1 at or below.
std::vector<Point> clip_half_plane(const std::vector<Point>& in, bool vertical_bound, double bound, double side) {
  std::vector<Point> out;
  if (in.empty()) return out;
  auto coord = [&](const Point& p) { return vertical_bound ? p.x : p.y; };
  auto inside = [&](const Point& p) { return (coord(p) - bound) * side >= 0.0; };
  // Starting from the last point makes the closing edge count as an edge like the others.
  Point prev = in.back();
  for (const Point& cur : in) {
    if (inside(prev) != inside(cur)) {
      // The two ends lie on different sides of the bound, so their coordinates differ and the
      // divisor is not zero. For bound 0, an edge from −2 to 6 gives t = 2 / 8 = 0.25.
      const double t = (bound - coord(prev)) / (coord(cur) - coord(prev));
      out.push_back({prev.x + (cur.x - prev.x) * t, prev.y + (cur.y - prev.y) * t});
    }
    if (inside(cur)) out.push_back(cur);
    prev = cur;
  }
  return out;
}

}  // namespace

void corner_arc(vesk_vector::PathBuilder& builder, vesk_math::Vec2 centre, CornerRadii radii, vesk_math::Vec2 corner,
                double start) {
  if (radii.rx > 0.0f && radii.ry > 0.0f) {
    builder.arc(centre.x, centre.y, radii.rx, radii.ry, start);
  } else {
    builder.line_to(corner.x, corner.y);
  }
}

vesk_ui::VectorPath box_shadow(const CornerBox& box) {
  const float x = box.x, y = box.y, w = box.w, h = box.h;
  // The negated tests also turn away a NaN width or height.
  if (!(w > 0.0f) || !(h > 0.0f)) return vesk_vector::empty_path();
  const auto& [tl, tr, br, bl] = box.radii;
  constexpr double pi = std::numbers::pi;
  vesk_vector::PathBuilder b;
  b.move_to(x + tl.rx, y);
  b.line_to(x + w - tr.rx, y);
  // The arc begins at the top of its ellipse, where the edge line has just ended; the next corners
  // each start a quarter turn later.
  corner_arc(b, {x + w - tr.rx, y + tr.ry}, tr, {x + w, y}, -pi / 2.0);
  b.line_to(x + w, y + h - br.ry);
  corner_arc(b, {x + w - br.rx, y + h - br.ry}, br, {x + w, y + h}, 0.0);
  b.line_to(x + bl.rx, y + h);
  corner_arc(b, {x + bl.rx, y + h - bl.ry}, bl, {x, y + h}, pi / 2.0);
  b.line_to(x, y + tl.ry);
  corner_arc(b, {x + tl.rx, y + tl.ry}, tl, {x, y}, pi);
  b.close();
  vesk_ui::VectorPath outline = b.finish();

  bool fits = true;
  for (const auto& r : box.radii) fits = fits && r.rx <= w && r.ry <= h;
  if (fits) return outline;

  // Radii beyond the box: only the first polygon of the flattened outline, cut to the box.
  std::vector<Point> polygon;
  for (auto& line : vesk_vector::flatten_path(outline.elements(), kFlattenTolerance)) {
    if (line.points.size() >= 2) {
      polygon = std::move(line.points);
      break;
    }
  }
  polygon = clip_half_plane(polygon, true, x, 1.0);
  if (!polygon.empty()) polygon = clip_half_plane(polygon, true, static_cast<double>(x) + w, -1.0);
  if (!polygon.empty()) polygon = clip_half_plane(polygon, false, y, 1.0);
  if (!polygon.empty()) polygon = clip_half_plane(polygon, false, static_cast<double>(y) + h, -1.0);
  std::vector<vesk_math::Vec2> points;
  points.reserve(polygon.size());
  for (const Point& p : polygon) points.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  return vesk_vector::polygon_path(points);
}

}  // namespace vesk_paint
