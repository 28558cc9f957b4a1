/*
 * Turns path elements into polylines of double points, one per subpath. flatten_path carries two
 * pieces of state from element to element: the current point, where the next segment starts, and
 * whether the last polyline may still grow. For a curve it gets a piece count from the wang_pieces
 * functions, evaluates the inner points and appends them.
 */
#include "framework/vector/flatten.h"

#include <algorithm>
#include <cmath>

namespace vesk_vector {
namespace {

Point point(vesk_math::Vec2 v) { return {v.x, v.y}; }

// Takes the squared length of a second derivative; dividing by (8·tolerance)² leaves the fourth
// power of the count. The quadratic (0,0), (5,5), (10,0) at tolerance 0.125 has d = 400: 4⁴ = 256
// falls short, 5⁴ = 625 does not, so n is 5.
double pieces_from(double d, double tolerance) {
  d /= (8.0 * tolerance) * (8.0 * tolerance);
  // Catches a zero tolerance too; flatten_path casts the count to int, which a NaN or infinity
  // would not survive.
  if (!std::isfinite(d)) return 1.0;
  constexpr double kTableLimit = 24.0 * 24.0 * 24.0 * 24.0;
  if (d <= kTableLimit) {
    double n = 1.0;
    while (n * n * n * n < d) n += 1.0;
    return n;
  }
  return std::max(1.0, std::sqrt(std::sqrt(d)));
}

double norm2(double x, double y) { return x * x + y * y; }

}  // namespace

double wang_pieces_quad(Point p0, Point p1, Point p2, double tolerance) {
  const double dx = 2.0 * (p0.x - 2.0 * p1.x + p2.x), dy = 2.0 * (p0.y - 2.0 * p1.y + p2.y);
  return pieces_from(norm2(dx, dy), tolerance);
}

double wang_pieces_cubic(Point p0, Point p1, Point p2, Point p3, double tolerance) {
  // A cubic's second derivative runs linearly between these two end values, so the larger one
  // bounds it.
  const double a = norm2(6.0 * (p0.x - 2.0 * p1.x + p2.x), 6.0 * (p0.y - 2.0 * p1.y + p2.y));
  const double b = norm2(6.0 * (p1.x - 2.0 * p2.x + p3.x), 6.0 * (p1.y - 2.0 * p2.y + p3.y));
  return pieces_from(std::max(a, b), tolerance);
}

std::vector<Polyline> flatten_path(std::span<const vesk_ui::PathEl> elements, double tolerance) {
  std::vector<Polyline> out;
  Point current{};
  bool open = false;
  auto begin = [&](Point p) {
    out.push_back({{p}, false});
    open = true;
  };
  // Lets a segment follow a close without a move: it opens a new polyline at `current`, or at the
  // origin if nothing came before.
  auto ensure = [&](Point p) {
    if (!open) begin(p);
  };
  for (const auto& el : elements) {
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, vesk_ui::PathEl::MoveTo>) {
            current = point(e.value);
            begin(current);
          } else if constexpr (std::is_same_v<E, vesk_ui::PathEl::LineTo>) {
            ensure(current);
            current = point(e.value);
            out.back().points.push_back(current);
          } else if constexpr (std::is_same_v<E, vesk_ui::PathEl::QuadTo>) {
            ensure(current);
            const Point p0 = current, p1 = point(e.control), p2 = point(e.to);
            const double n = wang_pieces_quad(p0, p1, p2, tolerance);
            const int whole = static_cast<int>(n);
            for (int k = 1; k < whole; ++k) {
              const double t = k / n, u = 1.0 - t;
              out.back().points.push_back({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                                           u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
            }
            // The end point is stored as given, not evaluated, so the next segment joins exactly.
            out.back().points.push_back(p2);
            current = p2;
          } else if constexpr (std::is_same_v<E, vesk_ui::PathEl::CubicTo>) {
            ensure(current);
            const Point p0 = current, p1 = point(e.control1), p2 = point(e.control2), p3 = point(e.to);
            const double n = wang_pieces_cubic(p0, p1, p2, p3, tolerance);
            const int whole = static_cast<int>(n);
            for (int k = 1; k < whole; ++k) {
              const double t = k / n, u = 1.0 - t;
              const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
              out.back().points.push_back(
                  {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
            }
            out.back().points.push_back(p3);
            current = p3;
          } else {
            if (open) {
              out.back().closed = true;
              // The first point is not repeated at the end; `closed` alone carries the last edge.
              current = out.back().points.front();
              open = false;
            }
          }
        },
        el.value);
  }
  return out;
}

}  // namespace vesk_vector
