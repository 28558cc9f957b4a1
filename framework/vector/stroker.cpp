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

class OutlineSink {
 public:
  // A closed polygon turned to wind the same way as the circles below.
  void polygon(std::vector<Point> pts) {
    double area = 0.0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Point& p = pts[i];
      const Point& q = pts[(i + 1) % pts.size()];
      area += p.x * q.y - q.x * p.y;
    }
    if (std::fabs(area) < 1e-18) return;
    if (area < 0.0) std::reverse(pts.begin(), pts.end());
    b_.move_to(static_cast<float>(pts[0].x), static_cast<float>(pts[0].y));
    for (std::size_t i = 1; i < pts.size(); ++i) b_.line_to(static_cast<float>(pts[i].x), static_cast<float>(pts[i].y));
    b_.close();
  }
  // Four quarter arcs from angle 0 on: positive area in these coordinates, like the polygons.
  void circle(Point c, double r) {
    const float pi = std::numbers::pi_v<float>;
    const auto cx = static_cast<float>(c.x), cy = static_cast<float>(c.y), rf = static_cast<float>(r);
    b_.move_to(cx + rf, cy);
    for (int q = 0; q < 4; ++q) b_.arc(cx, cy, rf, rf, q * pi / 2.0f);
    b_.close();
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

void join(OutlineSink& sink, Point v, const Side& in, const Side& out, double hw, LineJoin kind, double miter_limit) {
  const double cross = in.dir.x * out.dir.y - in.dir.y * out.dir.x;
  const double dot = in.dir.x * out.dir.x + in.dir.y * out.dir.y;
  if (std::fabs(cross) < 1e-12 && dot > 0.0) return;  // straight on
  // A flattened curve turns a little at every point: a miter there is within a thousandth of the
  // line width of any join, and a circle per point would cost far more.
  if (dot > 0.985) {
    kind = LineJoin::Miter;
    miter_limit = 1e9;
  }
  if (kind == LineJoin::Round) {
    sink.circle(v, hw);
    return;
  }
  // The outer side is the one the path turns away from.
  const double s = cross > 0.0 ? -hw : hw;
  const Point a = offset(v, in.normal, s), b = offset(v, out.normal, s);
  if (kind == LineJoin::Miter) {
    // Miter length over the line width is 1 / cos(φ/2) for the turn φ.
    const double cos_half = std::sqrt(std::max(0.0, (1.0 + dot) / 2.0));
    if (cos_half > 1e-12 && 1.0 / cos_half <= miter_limit) {
      Point bis{in.normal.x + out.normal.x, in.normal.y + out.normal.y};
      const double bl = std::hypot(bis.x, bis.y);
      if (bl > 1e-12) {
        const double reach = hw / cos_half;
        const Point tip = offset(v, {bis.x / bl, bis.y / bl}, s > 0 ? reach : -reach);
        sink.polygon({v, a, tip, b});
        return;
      }
    }
  }
  sink.polygon({v, a, b});
}

void cap(OutlineSink& sink, Point end, const Side& side, double hw, LineCap kind, bool at_start) {
  if (kind == LineCap::Round) {
    sink.circle(end, hw);
  } else if (kind == LineCap::Square) {
    const double out = at_start ? -hw : hw;
    const Point far = offset(end, side.dir, out);
    sink.polygon({offset(end, side.normal, hw), offset(far, side.normal, hw), offset(far, side.normal, -hw),
                  offset(end, side.normal, -hw)});
  }
}

void stroke_polyline(OutlineSink& sink, const Polyline& line, double hw, const vesk_ui::Stroke& stroke) {
  std::vector<Point> pts = distinct(line.points);
  bool closed = line.closed;
  if (closed && pts.size() > 1 && length(pts.front(), pts.back()) <= 1e-9) pts.pop_back();
  if (pts.size() == 1) {
    // A zero-length subpath shows only its caps.
    if (stroke.cap == LineCap::Round) {
      sink.circle(pts[0], hw);
    } else if (stroke.cap == LineCap::Square) {
      const Point p = pts[0];
      sink.polygon({{p.x - hw, p.y - hw}, {p.x + hw, p.y - hw}, {p.x + hw, p.y + hw}, {p.x - hw, p.y + hw}});
    }
    return;
  }
  if (pts.size() < 2) return;
  if (pts.size() == 2) closed = false;
  const std::size_t segments = closed ? pts.size() : pts.size() - 1;
  std::vector<Side> sides;
  sides.reserve(segments);
  for (std::size_t i = 0; i < segments; ++i) {
    const Point a = pts[i], b = pts[(i + 1) % pts.size()];
    const Side s = side_of(a, b);
    sides.push_back(s);
    sink.polygon({offset(a, s.normal, hw), offset(b, s.normal, hw), offset(b, s.normal, -hw), offset(a, s.normal, -hw)});
  }
  for (std::size_t i = 1; i < segments; ++i) join(sink, pts[i], sides[i - 1], sides[i], hw, stroke.join, stroke.miter_limit);
  if (closed) {
    join(sink, pts[0], sides.back(), sides.front(), hw, stroke.join, stroke.miter_limit);
  } else {
    cap(sink, pts.front(), sides.front(), hw, stroke.cap, true);
    cap(sink, pts.back(), sides.back(), hw, stroke.cap, false);
  }
}

}  // namespace

VectorPath stroke_outline(const VectorPath& path, const vesk_ui::Stroke& stroke, double tolerance) {
  if (!std::isfinite(stroke.width) || !(stroke.width > 0.0f)) return empty_path();
  std::vector<Polyline> lines = flatten_path(path.elements(), tolerance);
  if (stroke.dash) lines = apply_dash(lines, *stroke.dash);
  OutlineSink sink;
  const double hw = stroke.width / 2.0;
  for (const auto& line : lines) stroke_polyline(sink, line, hw, stroke);
  return sink.finish();
}

}  // namespace vesk_vector
