/*
 * Records drawing calls as path elements and builds the ready-made shapes from them. `current_`
 * decides whether a segment must first open a subpath, and `start_` remembers where a close
 * returns to; only move_to and finish change `start_`. The shape functions run a local builder
 * from move_to to finish, and arc itself goes through line_to, move_to and cubic_to.
 */
#include "framework/vector/path_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk_vector {

void PathBuilder::move_to(float x, float y) {
  elements_.push_back({PathEl::MoveTo{{x, y}}});
  start_ = {x, y};
  current_ = start_;
}

void PathBuilder::line_to(float x, float y) {
  // On an empty builder line_to(3, 4) records a move to (3, 4) and then a line of zero length.
  if (!current_) move_to(x, y);
  elements_.push_back({PathEl::LineTo{{x, y}}});
  current_ = Vec2{x, y};
}

void PathBuilder::quad_to(float cx, float cy, float x, float y) {
  if (!current_) move_to(cx, cy);
  elements_.push_back({PathEl::QuadTo{{cx, cy}, {x, y}}});
  current_ = Vec2{x, y};
}

void PathBuilder::cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  if (!current_) move_to(c1x, c1y);
  elements_.push_back({PathEl::CubicTo{{c1x, c1y}, {c2x, c2y}, {x, y}}});
  current_ = Vec2{x, y};
}

void PathBuilder::close() {
  if (!current_) return;
  elements_.push_back({PathEl::Close{}});
  current_ = start_;
}

double quarter_arc_k() {
  const double sweep = std::numbers::pi / 2.0;
  const double t = std::tan(sweep / 2.0);
  // At a quarter turn t and the sine are 1, so this is (√7 − 1)/3, about 0.5486.
  return std::sin(sweep) * (std::sqrt(4.0 + 3.0 * t * t) - 1.0) / 3.0;
}

void PathBuilder::arc(float cx, float cy, float rx, float ry, double start) {
  const double k = quarter_arc_k();
  const double a0 = start;
  const double a1 = a0 + std::numbers::pi / 2.0;
  const double p0x = cx + rx * std::cos(a0), p0y = cy + ry * std::sin(a0);
  const double p3x = cx + rx * std::cos(a1), p3y = cy + ry * std::sin(a1);
  if (current_) {
    const double dx = current_->x - p0x, dy = current_->y - p0y;
    // The limit is on the squared distance, so gaps up to 1e-6 count as already joined.
    if (dx * dx + dy * dy > 1e-12) line_to(static_cast<float>(p0x), static_cast<float>(p0y));
  } else {
    move_to(static_cast<float>(p0x), static_cast<float>(p0y));
  }
  // The control points lie along the end tangents, k times the derivative away. For centre (10,
  // 10), radii 5 and start −π/2, the curve runs from (10, 5) by (12.74, 5) and (15, 7.26) to (15,
  // 10).
  const double p1x = p0x + k * (-rx * std::sin(a0)), p1y = p0y + k * (ry * std::cos(a0));
  const double p2x = p3x - k * (-rx * std::sin(a1)), p2y = p3y - k * (ry * std::cos(a1));
  cubic_to(static_cast<float>(p1x), static_cast<float>(p1y), static_cast<float>(p2x), static_cast<float>(p2y),
           static_cast<float>(p3x), static_cast<float>(p3y));
}

VectorPath PathBuilder::finish() {
  VectorPath path(std::move(elements_));
  // A moved-from vector has no specified contents, so it is cleared before the builder is used
  // again.
  elements_.clear();
  start_ = {};
  current_.reset();
  return path;
}

VectorPath empty_path() { return VectorPath(); }

VectorPath polygon_path(std::span<const Vec2> points) {
  if (points.size() < 2) return empty_path();
  PathBuilder b;
  b.move_to(points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) b.line_to(points[i].x, points[i].y);
  b.close();
  return b.finish();
}

VectorPath rect_path(float x, float y, float w, float h) {
  const Vec2 corners[] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  return polygon_path(corners);
}

VectorPath rounded_rect_path(float x, float y, float w, float h, float radius) {
  // NaN is tested first because the comparisons in std::min would pass over it and leave half a
  // side as the radius.
  const float wanted = std::isnan(radius) ? 0.0f : std::max(radius, 0.0f);
  // A 40 × 10 rectangle with radius 8 gets min(20, 5, 8) = 5.
  const float r = std::min({std::fabs(w) / 2.0f, std::fabs(h) / 2.0f, wanted});
  if (!(r > 0.0f)) return rect_path(x, y, w, h);
  constexpr double pi = std::numbers::pi;
  PathBuilder b;
  b.move_to(x + r, y);
  b.line_to(x + w - r, y);
  b.arc(x + w - r, y + r, r, r, -pi / 2.0);
  b.line_to(x + w, y + h - r);
  b.arc(x + w - r, y + h - r, r, r, 0.0);
  b.line_to(x + r, y + h);
  b.arc(x + r, y + h - r, r, r, pi / 2.0);
  b.line_to(x, y + r);
  b.arc(x + r, y + r, r, r, pi);
  b.close();
  return b.finish();
}

VectorPath path_from_elements(std::span<const PathEl> elements) {
  // Copies the elements without checking their order.
  return VectorPath(std::vector<PathEl>(elements.begin(), elements.end()));
}

}  // namespace vesk_vector
