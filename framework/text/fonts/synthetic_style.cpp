#include "framework/text/fonts/synthetic_style.h"

#include <algorithm>
#include <cmath>

namespace vesk_text {
namespace {

// Edge lengths are floored here so that a degenerate neighbour gives a zero normal, not a NaN.
constexpr float kMinEdgeLength = 1.1920929e-7f;
// The mitre divisor's floor: a joint sharper than about 140 degrees is pushed out at most 4 times
// the amount instead of growing a spike.
constexpr float kMinMitre = 0.25f;

GlyphPoint unit(GlyphPoint v) {
  const float length = std::max(std::sqrt(v.x * v.x + v.y * v.y), kMinEdgeLength);
  return {v.x / length, v.y / length};
}

// The contour's points without repeats of the previous kept point, and without trailing copies
// of the first, so every neighbour pair spans a real edge.
std::vector<GlyphPoint> reduced_points(const std::vector<GlyphPoint>& points) {
  std::vector<GlyphPoint> reduced;
  reduced.reserve(points.size());
  for (const GlyphPoint& p : points) {
    if (reduced.empty() || !(p == reduced.back())) reduced.push_back(p);
  }
  while (reduced.size() >= 2 && reduced.back() == reduced.front()) reduced.pop_back();
  return reduced;
}

void embolden_contour(Contour& contour, float amount, float direction) {
  const std::vector<GlyphPoint> reduced = reduced_points(contour.points);
  const std::size_t m = reduced.size();
  if (m < 2) return;
  std::vector<GlyphPoint> moved;
  moved.reserve(contour.points.size());
  for (const GlyphPoint& o : contour.points) {
    const auto at = std::find(reduced.begin(), reduced.end(), o);
    if (at == reduced.end()) {  // only a NaN coordinate is never found
      moved.push_back(o);
      continue;
    }
    const std::size_t l = static_cast<std::size_t>(at - reduced.begin());
    const GlyphPoint prev = reduced[(l + m - 1) % m];
    const GlyphPoint next = reduced[(l + 1) % m];
    const GlyphPoint e1 = unit({o.x - prev.x, o.y - prev.y});
    const GlyphPoint e2 = unit({next.x - o.x, next.y - o.y});
    const GlyphPoint q1{direction * e1.y, direction * -e1.x};
    const GlyphPoint q2{direction * e2.y, direction * -e2.x};
    const float f = std::max(1.0f + (q1.x * q2.x + q1.y * q2.y), kMinMitre);
    moved.push_back({o.x + (q1.x + q2.x) * amount / f + amount, o.y + (q1.y + q2.y) * amount / f});
  }
  contour.points = std::move(moved);
}

}  // namespace

Contour& ContourRecorder::last() {
  if (contours.empty()) contours.push_back({{0}, {{0.0f, 0.0f}}});
  return contours.back();
}

void ContourRecorder::move_to(float x, float y) { contours.push_back({{0}, {{x, y}}}); }

void ContourRecorder::line_to(float x, float y) {
  Contour& c = last();
  c.verbs.push_back(1);
  c.points.push_back({x, y});
}

void ContourRecorder::quad_to(float cx, float cy, float x, float y) {
  Contour& c = last();
  c.verbs.push_back(2);
  c.points.insert(c.points.end(), {{cx, cy}, {x, y}});
}

void ContourRecorder::curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  Contour& c = last();
  c.verbs.push_back(3);
  c.points.insert(c.points.end(), {{c1x, c1y}, {c2x, c2y}, {x, y}});
}

void embolden_contours(std::vector<Contour>& contours, float amount) {
  if (amount == 0.0f || contours.empty()) return;
  // One orientation for the whole glyph: a counter's contour runs against its outer one, and
  // must move the other way relative to its own direction, which one shared sign gives.
  float area = 0.0f;
  for (const Contour& contour : contours) {
    const std::size_t n = contour.points.size();
    for (std::size_t i = 1; i <= n; ++i) {
      const GlyphPoint& a = contour.points[i - 1];
      const GlyphPoint& b = contour.points[i % n];
      area += a.x * b.y - a.y * b.x;
    }
  }
  const float direction = area > 0.0f ? 1.0f : -1.0f;
  for (Contour& contour : contours) embolden_contour(contour, amount, direction);
}

void slant_contours(std::vector<Contour>& contours, float skew) {
  if (skew == 0.0f || contours.empty()) return;
  for (Contour& contour : contours) {
    for (GlyphPoint& p : contour.points) p.x = p.x + p.y * skew;
  }
}

void replay_contours(const std::vector<Contour>& contours, GlyphPen& pen) {
  for (const Contour& contour : contours) {
    const GlyphPoint* p = contour.points.data();
    for (const std::uint8_t verb : contour.verbs) {
      switch (verb) {
        case 0:
          pen.move_to(p[0].x, p[0].y);
          p += 1;
          break;
        case 1:
          pen.line_to(p[0].x, p[0].y);
          p += 1;
          break;
        case 2:
          pen.quad_to(p[0].x, p[0].y, p[1].x, p[1].y);
          p += 2;
          break;
        default:
          pen.curve_to(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
          p += 3;
          break;
      }
    }
    pen.close();
  }
}

bool draw_synthesized_outline(const LoadedFace& face, std::uint32_t glyph, GlyphPen& pen) {
  if (face.embolden == 0.0f && face.slant == 0.0f) return draw_glyph_outline(face, glyph, pen);
  ContourRecorder recorder;
  if (!draw_glyph_outline(face, glyph, recorder)) return false;
  embolden_contours(recorder.contours, face.embolden);
  slant_contours(recorder.contours, face.slant);
  replay_contours(recorder.contours, pen);
  return true;
}

}  // namespace vesk_text
