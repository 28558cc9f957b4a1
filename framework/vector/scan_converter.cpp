#include "framework/vector/scan_converter.h"

#include <algorithm>
#include <cmath>

namespace vesk_vector {

ScanConverter::ScanConverter(int width, int height)
    : width_(width), height_(height), stride_(width + 2),
      cells_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(std::max(height, 0)), 0.0f) {}

void ScanConverter::cell(int row, int column, double dy, double mid_fraction) {
  float* r = cells_.data() + static_cast<std::size_t>(row) * stride_;
  r[column] += static_cast<float>(dy * (1.0 - mid_fraction));
  r[column + 1] += static_cast<float>(dy * mid_fraction);
}

// A piece of an edge inside one row, y0 < y1 or y0 > y1, x within [0, width].
void ScanConverter::row_line(int row, double x0, double y0, double x1, double y1) {
  const double dy = y1 - y0;
  const double lo = std::min(x0, x1), hi = std::max(x0, x1);
  int first = static_cast<int>(std::floor(lo));
  first = std::clamp(first, 0, width_);
  if (hi - lo < 1e-12 || std::floor(hi) <= first || std::ceil(hi) - 1 <= first) {
    const double mid = 0.5 * (x0 + x1);
    const int c = std::clamp(static_cast<int>(std::floor(mid)), 0, width_);
    cell(row, c, dy, std::clamp(mid - c, 0.0, 1.0));
    return;
  }
  const double span = hi - lo;
  for (int c = first; c <= width_ && c < hi; ++c) {
    const double a = std::max(lo, static_cast<double>(c)), b = std::min(hi, c + 1.0);
    if (b <= a) continue;
    cell(row, c, dy * (b - a) / span, 0.5 * (a + b) - c);
  }
}

void ScanConverter::line(Point p0, Point p1) {
  if (width_ <= 0 || height_ <= 0) return;
  if (!(std::isfinite(p0.x) && std::isfinite(p0.y) && std::isfinite(p1.x) && std::isfinite(p1.y))) return;
  if (p0.y == p1.y) return;
  // Cut at the left and right sides; the outside parts move onto the side they lie beyond.
  const double w = width_;
  double ts[4] = {0.0, 1.0, 1.0, 1.0};
  int count = 1;
  for (double side : {0.0, w}) {
    if ((p0.x - side) * (p1.x - side) < 0.0) ts[count++] = (side - p0.x) / (p1.x - p0.x);
  }
  if (count == 3 && ts[2] < ts[1]) std::swap(ts[1], ts[2]);
  ts[count] = 1.0;
  for (int i = 0; i < count; ++i) {
    const double ta = ts[i], tb = ts[i + 1];
    if (tb <= ta) continue;
    Point a{p0.x + (p1.x - p0.x) * ta, p0.y + (p1.y - p0.y) * ta};
    Point b{p0.x + (p1.x - p0.x) * tb, p0.y + (p1.y - p0.y) * tb};
    if (i == 0) a = p0;
    if (i + 1 == count) b = p1;
    a.x = std::clamp(a.x, 0.0, w);
    b.x = std::clamp(b.x, 0.0, w);
    // Rows crossed, in the edge's own direction.
    const double ylo = std::max(std::min(a.y, b.y), 0.0), yhi = std::min(std::max(a.y, b.y), static_cast<double>(height_));
    if (yhi <= ylo) continue;
    const double dxdy = (b.x - a.x) / (b.y - a.y);
    const double sign = b.y > a.y ? 1.0 : -1.0;
    for (int row = static_cast<int>(std::floor(ylo)); row < height_ && row < yhi; ++row) {
      const double ya = std::max(ylo, static_cast<double>(row)), yb = std::min(yhi, row + 1.0);
      if (yb <= ya) continue;
      const double xa = std::clamp(a.x + (ya - a.y) * dxdy, 0.0, w), xb = std::clamp(a.x + (yb - a.y) * dxdy, 0.0, w);
      row_line(row, xa, 0.0, xb, sign * (yb - ya));
    }
  }
}

void ScanConverter::polylines(std::span<const Polyline> outline, Point offset) {
  for (const auto& poly : outline) {
    const auto& pts = poly.points;
    if (pts.size() < 2) continue;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Point& p = pts[i];
      const Point& q = pts[(i + 1) % pts.size()];
      line({p.x + offset.x, p.y + offset.y}, {q.x + offset.x, q.y + offset.y});
    }
  }
}

void ScanConverter::resolve(vesk_ui::FillRule rule, std::span<std::uint8_t> out) const {
  for (int y = 0; y < height_; ++y) {
    const float* r = cells_.data() + static_cast<std::size_t>(y) * stride_;
    double sum = 0.0;
    for (int x = 0; x < width_; ++x) {
      sum += r[x];
      double v = std::fabs(sum);
      if (rule == vesk_ui::FillRule::EvenOdd) {
        v = std::fmod(v, 2.0);
        if (v > 1.0) v = 2.0 - v;
      } else {
        v = std::min(v, 1.0);
      }
      out[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::uint8_t>(std::lround(v * 255.0));
    }
  }
}

}  // namespace vesk_vector
