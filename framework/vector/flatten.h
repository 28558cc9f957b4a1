#pragma once
// Curves to polylines by Wang's formula: the piece count that keeps every piece within a tolerance
// of its curve, from the curve's second differences alone. The shadow shapes, the tessellator and
// the scan converter all flatten so, each at its own tolerance.
#include <span>
#include <vector>

#include "framework/ui/style/vector_path.h"

namespace vesk_vector {

struct Point {
  double x = 0.0;
  double y = 0.0;
};

// One subpath as points; `closed` when a close ended it.
struct Polyline {
  std::vector<Point> points;
  bool closed = false;
};

// Pieces for a quadratic and a cubic: the smallest whole n ≥ 1 with n⁴ ≥ d while d ≤ 24⁴, beyond
// that the fourth root of d itself.
double wang_pieces_quad(Point p0, Point p1, Point p2, double tolerance);
double wang_pieces_cubic(Point p0, Point p1, Point p2, Point p3, double tolerance);

// Every subpath, curves flattened; a move starts one, a close ends one closed. Subpaths of a
// single point are kept (a stroke caps them), so callers drop what they cannot use.
std::vector<Polyline> flatten_path(std::span<const vesk_ui::PathEl> elements, double tolerance);

}  // namespace vesk_vector
