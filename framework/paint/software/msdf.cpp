/*
 * Turns a glyph into a small multi-channel distance field and keeps the result in the caller's
 * cache. A cache miss in rasterize_glyph asks msdf_source for contours, taken from a font outline
 * or traced from a coverage mask, and hands them to bake_msdf. That sizes the field, moves the
 * contours into its pixel space, colours the edges between corners, flattens curves into straight
 * pieces and measures the pieces from each pixel centre. Colouring has to come before flattening,
 * because pieces carry their edge's colour. A failure at either stage travels up as an empty
 * optional and is cached as a null pointer.
 */
#include "framework/paint/software/msdf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "framework/base/saturating.h"

namespace vesk_paint::software {
namespace {

// Relaxed order is enough: the number is a plain tally, and no other memory is published through
// it.
std::atomic<std::uint64_t> bake_count{0};

// A control point this close to its end gives no usable direction, so the tangent functions move
// on to the next point.
constexpr float kDegenerateTangent = 1e-9f;
// Floors the divisor in normalised, so a zero vector stays zero instead of becoming NaN; is_corner
// then sees a dot product of 0 and reports a corner.
constexpr float kMinTangentLength = 1e-12f;
// The sine of 3 radians: tangents turning by more than about 8 degrees meet at a corner.
constexpr float kCornerSine = 0.14112f;
constexpr int kCurvePieces = 12;
// Distances closer than this count as level. Two pieces sharing an end are often equally near up
// to float rounding, and the tie-break has to decide between them, not the rounding.
constexpr float kTie = 1e-6f;
// Cell-font glyphs are traced from their mask at 8 pixels a dot: the 8-dot cell is then 64 units.
constexpr std::uint32_t kCellTraceScale = 8;

GlyphPoint minus(GlyphPoint a, GlyphPoint b) { return {a.x - b.x, a.y - b.y}; }
bool degenerate(GlyphPoint v) { return std::abs(v.x) + std::abs(v.y) <= kDegenerateTangent; }

GlyphPoint start_tangent(const EdgeSegment& s) {
  switch (s.kind) {
    case 0:
      return minus(s.p1, s.p0);
    case 1: {
      const GlyphPoint t = minus(s.p1, s.p0);
      return degenerate(t) ? minus(s.p2, s.p0) : t;
    }
    default: {
      GlyphPoint t = minus(s.p1, s.p0);
      if (degenerate(t)) t = minus(s.p2, s.p0);
      if (degenerate(t)) t = minus(s.p3, s.p0);
      return t;
    }
  }
}

// Mirrors start_tangent from the far end: when the last control point sits on the end point, the
// direction is taken from the one before it.
GlyphPoint end_tangent(const EdgeSegment& s) {
  switch (s.kind) {
    case 0:
      return minus(s.p1, s.p0);
    case 1: {
      const GlyphPoint t = minus(s.p2, s.p1);
      return degenerate(t) ? minus(s.p2, s.p0) : t;
    }
    default: {
      GlyphPoint t = minus(s.p3, s.p2);
      if (degenerate(t)) t = minus(s.p3, s.p1);
      if (degenerate(t)) t = minus(s.p3, s.p0);
      return t;
    }
  }
}

GlyphPoint normalised(GlyphPoint v) {
  const float length = std::max(std::sqrt(v.x * v.x + v.y * v.y), kMinTangentLength);
  return {v.x / length, v.y / length};
}

// The span points into `out`, which must outlive it. Only the points the kind uses are included:
// traced lines leave p2 and p3 at the origin, and counting those would stretch the glyph's box to
// it.
std::span<const GlyphPoint> points_of(const EdgeSegment& s, std::array<GlyphPoint, 4>& out) {
  out = {s.p0, s.p1, s.p2, s.p3};
  return {out.data(), s.kind == 0 ? 2u : s.kind == 1 ? 3u : 4u};
}

GlyphPoint lerp_point(GlyphPoint a, GlyphPoint b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Repeated interpolation between control points, for curves only: a line (kind 0) would be read as
// a cubic, so add_pieces handles lines before it gets here.
GlyphPoint evaluate(const EdgeSegment& s, float t) {
  if (s.kind == 1) return lerp_point(lerp_point(s.p0, s.p1, t), lerp_point(s.p1, s.p2, t), t);
  const GlyphPoint a = lerp_point(s.p0, s.p1, t), b = lerp_point(s.p1, s.p2, t), c = lerp_point(s.p2, s.p3, t);
  return lerp_point(lerp_point(a, b, t), lerp_point(b, c, t), t);
}

GlyphPoint end_point(const EdgeSegment& s) { return s.kind == 0 ? s.p1 : s.kind == 1 ? s.p2 : s.p3; }

// One straight stretch of an edge, with the values bake_pixel needs worked out once rather than
// per pixel. `first` and `last` mark the ends of the original edge, not of the piece; inner joints
// of a flattened curve have neither.
struct Piece {
  float x0, y0, x1, y1;
  float dx, dy, length_sq, length;
  float min_x, min_y, max_x, max_y;  // the piece's box: no point of it is nearer than the box
  std::uint8_t colour;
  bool first, last;
};

void add_pieces(const EdgeSegment& s, std::uint8_t colour, std::vector<Piece>& pieces) {
  const auto piece = [&](GlyphPoint a, GlyphPoint b, bool first, bool last) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    // A zero-length piece would otherwise make bake_pixel divide by zero.
    const float length_sq = std::max(dx * dx + dy * dy, 1e-12f);
    pieces.push_back({a.x, a.y, b.x, b.y, dx, dy, length_sq, std::sqrt(length_sq), std::min(a.x, b.x),
                      std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), colour, first, last});
  };
  if (s.kind == 0) {
    piece(s.p0, s.p1, true, true);
    return;
  }
  GlyphPoint from = s.p0;
  for (int k = 1; k <= kCurvePieces; ++k) {
    // The last piece takes the stored end point rather than an evaluated one, so it meets the next
    // edge without a rounding gap that could upset the winding count.
    const GlyphPoint to =
        k == kCurvePieces ? end_point(s) : evaluate(s, static_cast<float>(k) / static_cast<float>(kCurvePieces));
    piece(from, to, k == 1, k == kCurvePieces);
    from = to;
  }
}

// The candidate a piece must beat: nearer by more than the tie margin, or as near with a smaller
// tie-break (the piece that meets the point more squarely).
struct Nearest {
  float abs_distance = std::numeric_limits<float>::infinity();
  float tie = std::numeric_limits<float>::infinity();
  float distance = std::numeric_limits<float>::infinity();
  // The comparison uses the true distance, while the value kept may be the extended one. Starting
  // from infinity, the first finite offer is nearer. With 2.0 held at tie 0.7, an offer of 2.0 at
  // tie 0.1 wins and one at 0.9 does not.
  bool offer(float abs_s, float tie_value, float channel_distance) {
    const bool nearer = abs_distance - abs_s > kTie;
    const bool level = std::abs(abs_s - abs_distance) <= kTie && tie_value < tie;
    if (!nearer && !level) return false;
    abs_distance = abs_s;
    tie = tie_value;
    distance = channel_distance;
    return true;
  }
};

float median(float a, float b, float c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// The outline lands at mid-scale, with half of `range` on either side. With a range of 8, -4 gives
// 0, +4 gives 255 and +2 gives 0.75 x 255 = 191.25, stored as 191. Anything farther is clamped.
std::uint8_t encode(float v, float range) {
  const float unit = std::clamp(v / range + 0.5f, 0.0f, 1.0f);
  return vesk::saturating_cast<std::uint8_t>(std::round(unit * 255.0f));
}

// The contour with the largest area decides the direction for the whole glyph, so holes wound the
// other way keep their opposite sign. The sum is twice the signed area: a unit square walked
// (0,0), (1,0), (1,1), (0,1) gives 2, hence +1.
float orientation(const std::vector<std::vector<Piece>>& contours) {
  float best = 0.0f;
  for (std::size_t c = 0; c < contours.size(); ++c) {
    float area = 0.0f;
    for (const Piece& p : contours[c]) area += p.x0 * p.y1 - p.y0 * p.x1;
    if (c == 0 || std::abs(area) > std::abs(best)) best = area;
  }
  if (std::isnan(best)) return best;
  return best < 0.0f ? -1.0f : 1.0f;
}

// A piece whose box lies farther than this from the pixel cannot be nearer than `limit` or level
// with it within the tie margin, so offering it would change nothing. The slack is far above
// the float rounding of the distance itself, so a piece is never skipped that the full
// computation would have taken.
bool beyond_reach(const Piece& p, float px, float py, float limit) {
  if (!std::isfinite(limit)) return false;
  // Zero on an axis where the pixel lies within the box. For a box from 2 to 5 and px = 7 it is 2.
  const float ox = std::max({p.min_x - px, 0.0f, px - p.max_x});
  const float oy = std::max({p.min_y - py, 0.0f, py - p.max_y});
  const float reach = limit * (1.0f + 1e-4f) + 1e-4f;
  return ox * ox + oy * oy > reach * reach;
}

void bake_pixel(std::span<const Piece> pieces, float o, float px, float py, float range, std::uint8_t* out) {
  std::array<Nearest, 3> channels;
  Nearest overall;
  int winding = 0;
  for (const Piece& p : pieces) {
    // Counts crossings of a ray towards larger x. Each piece owns its lower y but not its upper
    // one, so a ray through a shared vertex is counted once. This must precede the distance skip
    // below, as a piece too far to be nearest still changes the winding.
    if (p.y0 <= py && py < p.y1) {
      if ((p.y1 - p.y0) * (px - p.x0) < (py - p.y0) * (p.x1 - p.x0)) ++winding;
    } else if (p.y1 <= py && py < p.y0) {
      if ((py - p.y0) * (p.x1 - p.x0) < (p.y1 - p.y0) * (px - p.x0)) --winding;
    }
    // The largest distance this piece could still improve, over the overall candidate and its own
    // channels; a smaller limit would drop a piece that one channel still needs.
    float limit = overall.abs_distance;
    for (int c = 0; c < 3; ++c) {
      if ((p.colour & (1u << c)) != 0) limit = std::max(limit, channels[c].abs_distance);
    }
    if (beyond_reach(p, px, py, limit)) continue;
    const float ax = px - p.x0, ay = py - p.y0;
    const float t = (ax * p.dx + ay * p.dy) / p.length_sq;
    const float tc = std::clamp(t, 0.0f, 1.0f);
    const float vx = px - (p.x0 + tc * p.dx), vy = py - (p.y0 + tc * p.dy);
    const float d = std::sqrt(vx * vx + vy * vy);
    const float side = ay * p.dx - ax * p.dy;
    const float sign = o * side >= 0.0f ? 1.0f : -1.0f;
    const float s = sign * d;
    const float q = sign * std::abs(side) / p.length;
    // Past the end of an edge its channels measure to the edge's endless line, which keeps corners
    // sharp. For an edge (0,0) to (4,0) and a pixel at (6.5,1.5), t is 1.625, the true distance
    // about 2.92 and the channel distance 1.5. Inner joints of a curve are excluded, since the
    // curve does not go straight on there.
    const bool beyond = (t < 0.0f && p.first) || (t > 1.0f && p.last);
    const float channel_distance = beyond ? q : s;
    // The cosine between the offset and the piece: 0 when the pixel lies square to it, near 1 when
    // it lies along it. A pixel on the piece has no offset direction and takes 0.
    const float tie = d <= 1e-9f ? 0.0f : std::abs((vx * p.dx + vy * p.dy) / (d * p.length));
    const float abs_s = std::abs(s);
    for (int c = 0; c < 3; ++c) {
      if ((p.colour & (1u << c)) != 0) channels[c].offer(abs_s, tie, channel_distance);
    }
    overall.offer(abs_s, tie, s);
  }
  // The sign comes from the winding, not from the nearest piece's side, so an edge buried inside
  // an overlapping contour still counts as inside.
  const float truth = pieces.empty() ? -std::numeric_limits<float>::infinity()
                                     : (winding != 0 ? overall.abs_distance : -overall.abs_distance);
  std::array<float, 3> v{};
  // A channel is still infinite when no piece carries its colour; the true distance stands in.
  for (int c = 0; c < 3; ++c) v[c] = std::isinf(channels[c].abs_distance) ? truth : channels[c].distance;
  // A median on the other side of the outline than the true distance would draw a speck or a
  // hole where channels disagree: the true distance wins there.
  if ((median(v[0], v[1], v[2]) > 0.0f) != (truth > 0.0f)) v = {truth, truth, truth};
  out[0] = encode(v[0], range);
  out[1] = encode(v[1], range);
  out[2] = encode(v[2], range);
  out[3] = encode(truth, range);
}

using Vertex = std::pair<int, int>;

}  // namespace

// The contour must not be empty, as the index wraps modulo its size. The sine alone would miss a
// near reversal, whose sine is small again, so a turn of 90 degrees or more is caught by the dot
// product.
bool is_corner(std::span<const EdgeSegment> contour, std::size_t i) {
  const std::size_t n = contour.size();
  const GlyphPoint a = normalised(end_tangent(contour[(i + n - 1) % n]));
  const GlyphPoint b = normalised(start_tangent(contour[i]));
  return a.x * b.x + a.y * b.y <= 0.0f || std::abs(a.x * b.y - a.y * b.x) > kCornerSine;
}

// Gives neighbouring edges different colours where they meet at a corner and one colour along a
// smooth run. A contour without corners stays white, so its channels all measure the same edges.
std::vector<std::uint8_t> edge_colours(std::span<const EdgeSegment> contour) {
  const std::size_t n = contour.size();
  std::vector<std::size_t> corners;
  for (std::size_t i = 0; i < n; ++i) {
    if (is_corner(contour, i)) corners.push_back(i);
  }
  std::vector<std::uint8_t> colours(n, kWhite);
  if (corners.empty()) return colours;
  if (corners.size() == 1) {
    constexpr std::array<std::uint8_t, 3> kOneCorner = {kMagenta, kWhite, kYellow};
    for (std::size_t k = 0; k < n; ++k) {
      // A lone corner still needs differing colours on its two sides, so the loop is cut into
      // thirds starting there. With 7 edges, k = 0 to 2 are magenta, 3 and 4 white, 5 and 6
      // yellow.
      colours[(corners[0] + k) % n] = kOneCorner[n < 3 ? std::min<std::size_t>(k, 2) : std::min<std::size_t>(3 * k / n, 2)];
    }
    return colours;
  }
  constexpr std::array<std::uint8_t, 3> kSplines = {kCyan, kMagenta, kYellow};
  const std::size_t j = corners.size();
  for (std::size_t i = 0; i < j; ++i) {
    // With j mod 3 = 1 the last spline would repeat the first one's colour across a corner.
    const std::uint8_t colour = (i == j - 1 && j % 3 == 1) ? kMagenta : kSplines[i % 3];
    // The last spline wraps past the contour's start. With 7 edges and corners at 2 and 5, it runs
    // from 5 to 8, which is edges 5, 6, 0 and 1.
    const std::size_t end = i + 1 < j ? corners[i + 1] : corners[0] + n;
    for (std::size_t s = corners[i]; s < end; ++s) colours[s % n] = colour;
  }
  return colours;
}

std::vector<EdgeContour> trace_coverage_outline(const CoverageGlyph& glyph) {
  const auto covered = [&](std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= glyph.width || y >= glyph.height) return false;
    return glyph.pixels[static_cast<std::size_t>(y) * glyph.width + static_cast<std::size_t>(x)] >= 128;
  };
  // Unit edges keyed by their start, each directed with the covered pixel on its right (y pointing
  // down). Sides between two covered pixels are left out. A vertex has two outgoing edges where
  // covered pixels touch only diagonally.
  std::map<Vertex, std::vector<Vertex>> edges;
  for (int y = 0; y < static_cast<int>(glyph.height); ++y) {
    for (int x = 0; x < static_cast<int>(glyph.width); ++x) {
      if (!covered(x, y)) continue;
      if (!covered(x, y - 1)) edges[{x, y}].push_back({x + 1, y});
      if (!covered(x + 1, y)) edges[{x + 1, y}].push_back({x + 1, y + 1});
      if (!covered(x, y + 1)) edges[{x + 1, y + 1}].push_back({x, y + 1});
      if (!covered(x - 1, y)) edges[{x, y + 1}].push_back({x, y});
    }
  }
  // Prefers a right turn, then straight on, then left, then back. Where pixels (0,0) and (1,1)
  // touch, arriving downwards at (1,1) the right turn follows the first pixel's own bottom side,
  // so the two become separate contours.
  const auto rank = [](Vertex in, Vertex d) {
    const int c = in.first * d.second - in.second * d.first;
    if (c > 0) return 0;
    if (c == 0 && d == in) return 1;
    return c < 0 ? 2 : 3;
  };
  const auto placed = [&](Vertex v) {
    return GlyphPoint{static_cast<float>(v.first + glyph.left), static_cast<float>(v.second + glyph.top)};
  };
  std::vector<EdgeContour> contours;
  while (!edges.empty()) {
    const Vertex start = edges.begin()->first;
    Vertex at = start;
    Vertex incoming{1, 0};
    EdgeContour contour;
    do {
      const auto found = edges.find(at);
      if (found == edges.end()) break;  // unbalanced edges cannot come from a mask; stop rather than loop
      std::vector<Vertex>& out = found->second;
      std::size_t pick = 0;
      int best = 4;
      for (std::size_t k = 0; k < out.size(); ++k) {
        const int r = rank(incoming, {out[k].first - at.first, out[k].second - at.second});
        if (r <= best) {
          best = r;
          pick = k;
        }
      }
      // Copied before the erasures, which invalidate `out`. Each pass uses up one edge, so the
      // walk must end.
      const Vertex next = out[pick];
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(pick));
      if (out.empty()) edges.erase(found);
      contour.push_back({0, placed(at), placed(next), {}, {}});
      incoming = {next.first - at.first, next.second - at.second};
      at = next;
    } while (at != start);
    contours.push_back(std::move(contour));
  }
  return contours;
}

std::optional<MsdfGlyph> bake_msdf(std::vector<EdgeContour> contours, std::uint8_t pad) {
  float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
  float max_x = -min_x, max_y = -min_x;
  std::array<GlyphPoint, 4> scratch;
  for (const EdgeContour& contour : contours) {
    for (const EdgeSegment& s : contour) {
      for (const GlyphPoint& p : points_of(s, scratch)) {
        min_x = std::min(min_x, p.x);
        min_y = std::min(min_y, p.y);
        max_x = std::max(max_x, p.x);
        max_y = std::max(max_y, p.y);
      }
    }
  }
  // With no points at all the bounds are still infinite, so a blank glyph ends here as well as one
  // with infinite extents.
  if (!std::isfinite(min_x) || !std::isfinite(max_x) || !std::isfinite(min_y) || !std::isfinite(max_y)) {
    return std::nullopt;
  }
  const float p = static_cast<float>(pad);
  // Rounded outwards to whole pixels after padding. With pad 4 and x from 1.3 to 10.2, left is
  // floor(-2.7) = -3 and width is ceil(14.2) + 3 = 18.
  const double left = std::floor(min_x - p), top = std::floor(min_y - p);
  const double width = std::max(std::ceil(max_x + p) - left, 1.0), height = std::max(std::ceil(max_y + p) - top, 1.0);
  // Checked while still in double, because converting an out-of-range value to an integer is
  // undefined.
  if (width > kMaxMsdfSide || height > kMaxMsdfSide || std::abs(left) > 1e9 || std::abs(top) > 1e9) {
    return std::nullopt;
  }
  MsdfGlyph glyph;
  glyph.left = static_cast<std::int32_t>(left);
  glyph.top = static_cast<std::int32_t>(top);
  glyph.width = static_cast<std::uint32_t>(width);
  glyph.height = static_cast<std::uint32_t>(height);
  glyph.pad = pad;
  const float shift_x = static_cast<float>(glyph.left), shift_y = static_cast<float>(glyph.top);
  std::vector<std::vector<Piece>> contour_pieces;
  contour_pieces.reserve(contours.size());
  for (EdgeContour& contour : contours) {
    for (EdgeSegment& s : contour) {
      for (GlyphPoint* q : {&s.p0, &s.p1, &s.p2, &s.p3}) *q = {q->x - shift_x, q->y - shift_y};
    }
    const std::vector<std::uint8_t> colours = edge_colours(contour);
    std::vector<Piece>& pieces = contour_pieces.emplace_back();
    for (std::size_t i = 0; i < contour.size(); ++i) add_pieces(contour[i], colours[i], pieces);
  }
  const float o = orientation(contour_pieces);
  std::vector<Piece> pieces;
  for (const auto& c : contour_pieces) pieces.insert(pieces.end(), c.begin(), c.end());
  // Lets distances up to the pad on both sides fit the byte range; the floor keeps encode from
  // dividing by zero when the pad is 0.
  const float range = 2.0f * std::max(p, 0.001f);
  glyph.pixels.resize(std::size_t{glyph.width} * glyph.height * 4);
  for (std::uint32_t row = 0; row < glyph.height; ++row) {
    for (std::uint32_t column = 0; column < glyph.width; ++column) {
      bake_pixel(pieces, o, static_cast<float>(column) + 0.5f, static_cast<float>(row) + 0.5f, range,
                 &glyph.pixels[(std::size_t{row} * glyph.width + column) * 4]);
    }
  }
  return glyph;
}

// Kind 1 scales the font's outline so that one em spans kMsdfEm; other kinds are traced from a
// mask. An empty optional means the face, outline or mask could not be had.
std::optional<std::vector<EdgeContour>> msdf_source(const GlyphKey& key, const vesk_text::FontStack& stack) {
  if (key.kind == 1) {
    const auto face = stack.face_by_key(key.face_key);
    if (!face) return std::nullopt;
    const float units = face->units_per_em == 0 ? 1.0f : static_cast<float>(face->units_per_em);
    MsdfEdgePen pen(kMsdfEm / units);
    if (!vesk_text::draw_synthesized_outline(*face, key.id, pen)) return std::nullopt;
    pen.edges.close_contour();
    return std::move(pen.edges.contours);
  }
  // The requested size and subpixel offset are overridden, so the traced shape does not depend on
  // either.
  GlyphKey cell = key;
  cell.size_bits = kCellTraceScale;
  cell.subpixel = 0;
  const auto mask = rasterize_coverage(cell, stack);
  if (!mask) return std::nullopt;
  return trace_coverage_outline(*mask);
}

std::shared_ptr<const MsdfGlyph> rasterize_glyph(GlyphCaches& caches, const GlyphKey& key,
                                                 const vesk_text::FontStack& stack) {
  // Raised before the cache key is built, so requests below the minimum pad share one field.
  const std::uint8_t pad = std::max(key.pad, kMinMsdfPad);
  const MsdfKey field_key = msdf_key_of(key, pad);
  const auto found = caches.msdf.find(field_key);
  if (found != caches.msdf.end()) return found->second;
  // Counted before the source is read, so a failed bake counts too.
  bake_count.fetch_add(1, std::memory_order_relaxed);
  std::shared_ptr<const MsdfGlyph> stored;
  if (auto source = msdf_source(key, stack)) {
    if (auto baked = bake_msdf(std::move(*source), pad)) stored = std::make_shared<const MsdfGlyph>(std::move(*baked));
  }
  // A null is stored as well, so a glyph that cannot be baked is not tried again on each request.
  caches.msdf.emplace(field_key, stored);
  return stored;
}

std::uint64_t msdf_bake_count() { return bake_count.load(std::memory_order_relaxed); }

}  // namespace vesk_paint::software
