#include "framework/vector/tessellate.h"

#include <algorithm>
#include <cmath>

namespace vesk_vector {
namespace {

struct Edge {
  Point top, bottom;  // top.y < bottom.y
  int winding;        // +1 downward in the outline's order, −1 upward
  double x_at(double y) const {
    return top.x + (bottom.x - top.x) * (y - top.y) / (bottom.y - top.y);
  }
};

// The crossing search is quadratic: an outline far larger than any drawing on screen is refused
// rather than swept for minutes.
constexpr std::size_t kMaxEdges = 8192;

std::expected<TessellatedFill, VectorError> failure(std::string text) {
  return std::unexpected(VectorError{VectorError::Tessellation{std::move(text)}});
}

}  // namespace

std::expected<TessellatedFill, VectorError> tessellate_fill(const vesk_ui::VectorPath& outline, vesk_ui::FillRule rule) {
  TessellatedFill out;
  out.vertices.reserve(512 * 2);
  out.indices.reserve(1024);
  // Open subpaths close for filling, as they do for the scan converter.
  const auto polylines = flatten_path(outline.elements(), kTessellationTolerance);
  std::vector<Edge> edges;
  std::vector<double> events;
  for (const auto& line : polylines) {
    const auto& pts = line.points;
    if (pts.size() < 2) continue;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Point a = pts[i], b = pts[(i + 1) % pts.size()];
      if (!std::isfinite(a.x) || !std::isfinite(a.y)) return failure("the outline has a coordinate that is not finite");
      events.push_back(a.y);
      if (a.y == b.y) continue;  // horizontal edges bound slabs but change no winding
      edges.push_back(a.y < b.y ? Edge{a, b, 1} : Edge{b, a, -1});
    }
  }
  if (edges.size() > kMaxEdges) return failure("the outline has more than 8192 edges");
  // Crossings of two edges split the slabs, so edges never cross inside one.
  for (std::size_t i = 0; i < edges.size(); ++i) {
    for (std::size_t j = i + 1; j < edges.size(); ++j) {
      const Edge& p = edges[i];
      const Edge& q = edges[j];
      const double lo = std::max(p.top.y, q.top.y), hi = std::min(p.bottom.y, q.bottom.y);
      if (hi <= lo) continue;
      const double d_lo = p.x_at(lo) - q.x_at(lo), d_hi = p.x_at(hi) - q.x_at(hi);
      if ((d_lo < 0.0 && d_hi > 0.0) || (d_lo > 0.0 && d_hi < 0.0)) {
        events.push_back(lo + (hi - lo) * d_lo / (d_lo - d_hi));
      }
    }
  }
  std::sort(events.begin(), events.end());
  events.erase(std::unique(events.begin(), events.end()), events.end());

  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.top.y < b.top.y; });
  struct Crossing {
    double mid, top, bottom;
    int winding;
  };
  std::vector<Crossing> row;
  std::vector<const Edge*> active;
  std::size_t next = 0;
  auto add_vertex = [&](double x, double y) {
    out.vertices.push_back(static_cast<float>(x));
    out.vertices.push_back(static_cast<float>(y));
    return static_cast<std::uint32_t>(out.vertices.size() / 2 - 1);
  };
  for (std::size_t s = 0; s + 1 < events.size(); ++s) {
    const double y0 = events[s], y1 = events[s + 1];
    if (y1 - y0 <= 1e-12) continue;
    while (next < edges.size() && edges[next].top.y <= y0) active.push_back(&edges[next++]);
    std::erase_if(active, [&](const Edge* e) { return e->bottom.y <= y0; });
    row.clear();
    const double ym = 0.5 * (y0 + y1);
    for (const Edge* e : active) {
      if (e->top.y > y0 || e->bottom.y < y1) continue;
      row.push_back({e->x_at(ym), e->x_at(y0), e->x_at(y1), e->winding});
    }
    std::sort(row.begin(), row.end(), [](const Crossing& a, const Crossing& b) { return a.mid < b.mid; });
    int winding = 0;
    for (std::size_t i = 0; i + 1 < row.size(); ++i) {
      winding += row[i].winding;
      const bool inside = rule == vesk_ui::FillRule::EvenOdd ? (winding % 2) != 0 : winding != 0;
      if (!inside) continue;
      const Crossing& l = row[i];
      const Crossing& r = row[i + 1];
      const std::uint32_t a = add_vertex(l.top, y0), b = add_vertex(r.top, y0), c = add_vertex(r.bottom, y1),
                          d = add_vertex(l.bottom, y1);
      // A side that narrows to a point leaves one triangle, not a sliver of zero area.
      if (r.top - l.top > 1e-12) out.indices.insert(out.indices.end(), {a, b, c});
      if (r.bottom - l.bottom > 1e-12) out.indices.insert(out.indices.end(), {a, c, d});
    }
  }
  return out;
}

}  // namespace vesk_vector
