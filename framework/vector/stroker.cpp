#include "framework/vector/stroker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/vector/flatten.h"
#include "framework/vector/path_builder.h"

namespace vesk_vector {
namespace {

using vesk_ui::LineCap;
using vesk_ui::LineJoin;

double length(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Drops repeated points, which have no direction to stroke along.
std::vector<Point> distinct(const std::vector<Point>& pts) {
  std::vector<Point> out;
  for (const Point& p : pts) {
    if (out.empty() || length(out.back(), p) > 1e-9) out.push_back(p);
  }
  return out;
}

// Dashes cut the polylines into open pieces; the pattern runs on across the subpaths' corners.
std::vector<Polyline> apply_dash(const std::vector<Polyline>& lines, const vesk_ui::Dash& dash) {
  std::vector<double> intervals(dash.intervals.begin(), dash.intervals.end());
  double total = 0.0;
  for (double v : intervals) {
    if (!std::isfinite(v) || v < 0.0) return lines;
    total += v;
  }
  if (intervals.empty() || !(total > 0.0) || !std::isfinite(dash.offset)) return lines;
  if (intervals.size() % 2 == 1) {
    const auto copy = intervals;
    intervals.insert(intervals.end(), copy.begin(), copy.end());
    total *= 2.0;
  }
  std::vector<Polyline> out;
  for (const auto& line : lines) {
    std::vector<Point> pts = line.points;
    if (line.closed && pts.size() > 1) pts.push_back(pts.front());
    // Where the pattern stands at the subpath's start.
    double phase = std::fmod(dash.offset, total);
    if (phase < 0.0) phase += total;
    std::size_t index = 0;
    while (phase >= intervals[index]) {
      phase -= intervals[index];
      index = (index + 1) % intervals.size();
    }
    double left = intervals[index] - phase;
    bool on = index % 2 == 0;
    if (on) out.push_back({{pts.front()}, false});
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      Point a = pts[i];
      const Point b = pts[i + 1];
      double seg = length(a, b);
      while (seg > left) {
        const double t = left / seg;
        const Point cut{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        if (on) out.back().points.push_back(cut);
        on = !on;
        if (on) out.push_back({{cut}, false});
        seg -= left;
        a = cut;
        index = (index + 1) % intervals.size();
        left = intervals[index];
      }
      left -= seg;
      if (on) out.back().points.push_back(b);
    }
  }
  return out;
}

// Polygons of the outline, all wound the same way (negative signed area), so that overlapping
// subpaths add up under the non-zero rule instead of cancelling.
class OutlineSink {
 public:
  void polygon(std::vector<Point> pts, bool orient = true) {
    if (pts.size() < 3) return;
    if (orient && signed_area(pts) > 0.0) std::reverse(pts.begin(), pts.end());
    b_.move_to(static_cast<float>(pts[0].x), static_cast<float>(pts[0].y));
    for (std::size_t i = 1; i < pts.size(); ++i) b_.line_to(static_cast<float>(pts[i].x), static_cast<float>(pts[i].y));
    b_.close();
  }
  static double signed_area(const std::vector<Point>& pts) {
    double area = 0.0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Point& p = pts[i];
      const Point& q = pts[(i + 1) % pts.size()];
      area += p.x * q.y - q.x * p.y;
    }
    return area / 2.0;
  }
  VectorPath finish() { return b_.finish(); }

 private:
  PathBuilder b_;
};

struct Side {
  Point dir;     // unit direction of the segment
  Point normal;  // unit normal, the direction turned a quarter
};

Side side_of(Point a, Point b) {
  const double l = length(a, b);
  const Point d{(b.x - a.x) / l, (b.y - a.y) / l};
  return {d, {-d.y, d.x}};
}

Point offset(Point p, Point n, double s) { return {p.x + n.x * s, p.y + n.y * s}; }

struct Pen {
  double hw;          // half the line width
  double tolerance;   // flattening tolerance of round joins and caps
  const vesk_ui::Stroke& stroke;

  // Points of the arc around `c` from direction `from` turning by `sweep` radians, ends excluded.
  void arc(std::vector<Point>& out, Point c, Point from, double sweep) const {
    const double step = 2.0 * std::acos(std::clamp(1.0 - tolerance / hw, -1.0, 1.0));
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / std::max(step, 1e-3))));
    const double a0 = std::atan2(from.y, from.x);
    for (int i = 1; i < n; ++i) {
      const double a = a0 + sweep * i / n;
      out.push_back({c.x + hw * std::cos(a), c.y + hw * std::sin(a)});
    }
  }

  // The join at v on the +normal side, from the segment `in` to the segment `out`.
  void join(std::vector<Point>& pts, Point v, const Side& in, const Side& out) const {
    const double cross = in.dir.x * out.dir.y - in.dir.y * out.dir.x;
    const double dot = in.dir.x * out.dir.x + in.dir.y * out.dir.y;
    const Point a = offset(v, in.normal, hw), b = offset(v, out.normal, hw);
    pts.push_back(a);
    if (std::fabs(cross) < 1e-12 && dot > 0.0) return;  // straight on
    if (cross > 0.0) {
      // The inner side: through the vertex itself, which keeps every winding of the overlap
      // positive instead of leaving a loop that winds the other way. A slight turn (a flattened
      // curve) goes straight across: its loop is a sliver of hw·φ², and a spike to the vertex at
      // every point would put many edges into the same cells.
      if (dot <= 0.985) pts.push_back(v);
      pts.push_back(b);
      return;
    }
    LineJoin kind = stroke.join;
    double limit = stroke.miter_limit;
    // A flattened curve turns a little at every point: a miter there is within a thousandth of
    // the line width of any join.
    if (dot > 0.985) {
      kind = LineJoin::Miter;
      limit = 1e9;
    }
    if (kind == LineJoin::Round) {
      arc(pts, v, in.normal, std::atan2(cross, dot));
    } else if (kind == LineJoin::Miter) {
      // Miter length over the line width is 1 / cos(φ/2) for the turn φ.
      const double cos_half = std::sqrt(std::max(0.0, (1.0 + dot) / 2.0));
      const Point bis{in.normal.x + out.normal.x, in.normal.y + out.normal.y};
      const double bl = std::hypot(bis.x, bis.y);
      if (cos_half > 1e-12 && 1.0 / cos_half <= limit && bl > 1e-12) {
        pts.push_back(offset(v, {bis.x / bl, bis.y / bl}, hw / cos_half));
      }
    }
    pts.push_back(b);
  }

  // From the +normal side to the −normal side around the end point of a segment along `side`.
  void cap(std::vector<Point>& pts, Point end, const Side& side) const {
    pts.push_back(offset(end, side.normal, hw));
    if (stroke.cap == LineCap::Square) {
      const Point far = offset(end, side.dir, hw);
      pts.push_back(offset(far, side.normal, hw));
      pts.push_back(offset(far, side.normal, -hw));
    } else if (stroke.cap == LineCap::Round) {
      arc(pts, end, side.normal, -std::numbers::pi);
    }
    pts.push_back(offset(end, side.normal, -hw));
  }

  // One side of the line, walking forward: its offset points with the joins between.
  void walk(std::vector<Point>& pts, const std::vector<Point>& line, const std::vector<Side>& sides) const {
    pts.push_back(offset(line.front(), sides.front().normal, hw));
    for (std::size_t i = 1; i + 1 < line.size(); ++i) join(pts, line[i], sides[i - 1], sides[i]);
  }
};

std::vector<Side> sides_of(const std::vector<Point>& line) {
  std::vector<Side> sides;
  sides.reserve(line.size());
  for (std::size_t i = 0; i + 1 < line.size(); ++i) sides.push_back(side_of(line[i], line[i + 1]));
  return sides;
}

void stroke_polyline(OutlineSink& sink, const Polyline& line, const Pen& pen) {
  // A move with nothing after it marks no subpath to stroke; a segment of zero length, or a
  // close straight after the move, is one and shows its caps.
  if (line.points.size() == 1 && !line.closed) return;
  std::vector<Point> pts = distinct(line.points);
  bool closed = line.closed;
  if (closed && pts.size() > 1 && length(pts.front(), pts.back()) <= 1e-9) pts.pop_back();
  const double hw = pen.hw;
  if (pts.size() == 1) {
    const Point p = pts[0];
    if (pen.stroke.cap == LineCap::Round) {
      std::vector<Point> dot{{p.x + hw, p.y}};
      pen.arc(dot, p, {1, 0}, 2.0 * std::numbers::pi);
      sink.polygon(dot);
    } else if (pen.stroke.cap == LineCap::Square) {
      sink.polygon({{p.x - hw, p.y - hw}, {p.x + hw, p.y - hw}, {p.x + hw, p.y + hw}, {p.x - hw, p.y + hw}});
    }
    return;
  }
  if (pts.size() == 2) closed = false;
  if (!closed) {
    // Down one side, round the end cap, back up the other side, round the start cap.
    std::vector<Point> outline;
    const auto forward = sides_of(pts);
    pen.walk(outline, pts, forward);
    pen.cap(outline, pts.back(), forward.back());
    std::vector<Point> back(pts.rbegin(), pts.rend());
    const auto backward = sides_of(back);
    std::vector<Point> other;
    pen.walk(other, back, backward);
    // walk() began the other side at the end point, which the cap already reached.
    outline.insert(outline.end(), other.begin() + 1, other.end());
    pen.cap(outline, back.back(), backward.back());
    outline.pop_back();  // the start cap ends where the outline began
    sink.polygon(std::move(outline));
    return;
  }
  // A closed line: one ring on each side, the outer wound as every other piece and the inner the
  // other way round, so that the band between them is what fills.
  auto ring = [&](const std::vector<Point>& line) {
    std::vector<Point> loop = line;
    loop.push_back(line[0]);
    loop.push_back(line[1]);
    const auto sides = sides_of(loop);
    std::vector<Point> out;
    for (std::size_t i = 1; i + 1 < loop.size(); ++i) pen.join(out, loop[i], sides[i - 1], sides[i]);
    return out;
  };
  std::vector<Point> a = ring(pts);
  std::vector<Point> reversed(pts.rbegin(), pts.rend());
  std::vector<Point> b = ring(reversed);
  const double area_a = OutlineSink::signed_area(a), area_b = OutlineSink::signed_area(b);
  std::vector<Point>& outer = std::fabs(area_a) >= std::fabs(area_b) ? a : b;
  std::vector<Point>& inner = &outer == &a ? b : a;
  if (OutlineSink::signed_area(outer) > 0.0) {
    std::reverse(outer.begin(), outer.end());
    std::reverse(inner.begin(), inner.end());
  }
  sink.polygon(std::move(outer), false);
  sink.polygon(std::move(inner), false);
}

}  // namespace

VectorPath stroke_outline(const VectorPath& path, const vesk_ui::Stroke& stroke, double tolerance) {
  if (!std::isfinite(stroke.width) || !(stroke.width > 0.0f)) return empty_path();
  std::vector<Polyline> lines = flatten_path(path.elements(), tolerance);
  if (stroke.dash) lines = apply_dash(lines, *stroke.dash);
  OutlineSink sink;
  const Pen pen{stroke.width / 2.0, tolerance, stroke};
  for (const auto& line : lines) stroke_polyline(sink, line, pen);
  return sink.finish();
}

}  // namespace vesk_vector
