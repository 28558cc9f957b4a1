#pragma once
// Building paths: the builder with its quarter-ellipse arc, and the ready-made shapes. Every result
// is a fresh shared path held once.
#include <optional>
#include <span>
#include <vector>

#include "framework/ui/style/vector_path.h"

namespace vesk_vector {

using vesk_ui::PathEl;
using vesk_ui::VectorPath;
using Vec2 = vesk_math::Vec2;

class PathBuilder {
 public:
  void move_to(float x, float y);
  // Without a current point these start a subpath at their first point.
  void line_to(float x, float y);
  void quad_to(float cx, float cy, float x, float y);
  void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y);
  // Only with a current point; a following line_to continues from the subpath's start.
  void close();
  // A quarter of the ellipse centred at (cx, cy), from angle `start` to start + π/2 (clockwise
  // on screen, y downward). Joins the current point with a line unless it already is the start.
  // The angle is a double: π/2 steps rounded to float would leave sin(π) at 1e-7, far enough from
  // 0 to add a stray line before a corner.
  void arc(float cx, float cy, float rx, float ry, double start);
  // Hands the elements over as a new path and leaves the builder empty.
  VectorPath finish();

  std::optional<Vec2> current() const { return current_; }
  std::span<const PathEl> elements() const { return elements_; }

 private:
  std::vector<PathEl> elements_;
  Vec2 start_{};
  std::optional<Vec2> current_;
};

// The arc's control distance for a quarter turn: sin(Δ)·(sqrt(4 + 3·tan²(Δ/2)) − 1)/3 at Δ = π/2,
// which keeps the curve's midpoint error smaller than the common 0.552285.
double quarter_arc_k();

VectorPath empty_path();
// Closed; fewer than two points give an empty path.
VectorPath polygon_path(std::span<const Vec2> points);
VectorPath rect_path(float x, float y, float w, float h);
// The radius is limited to half the smaller side; 0, negative or NaN gives the plain rectangle.
VectorPath rounded_rect_path(float x, float y, float w, float h, float radius);
VectorPath path_from_elements(std::span<const PathEl> elements);

}  // namespace vesk_vector
