#pragma once
// Anti-aliased scan conversion by exact area: every edge adds, to each pixel cell it crosses, the
// signed area it covers to its right, and a running sum along each row turns those differences
// into winding coverage. Non-zero clamps the magnitude to 1; even-odd folds it modulo 2.
#include <cstdint>
#include <span>
#include <vector>

#include "framework/ui/style/enums.h"
#include "framework/vector/flatten.h"

namespace vesk_vector {

class ScanConverter {
 public:
  // A mask of width × height pixels; points are in mask pixels.
  ScanConverter(int width, int height);
  // One edge; the direction gives the winding sign. Parts left or right of the mask are carried
  // along its side, since they still cover what lies to their right.
  void line(Point p0, Point p1);
  // Every subpath as a closed polygon (a fill closes open subpaths).
  void polylines(std::span<const Polyline> outline, Point offset);
  // Coverage 0..255 per pixel, row-major.
  void resolve(vesk_ui::FillRule rule, std::span<std::uint8_t> out) const;

 private:
  void row_line(int row, double x0, double y0, double x1, double y1);
  void cell(int row, int column, double dy, double mid_fraction);

  int width_;
  int height_;
  int stride_;
  std::vector<float> cells_;
};

}  // namespace vesk_vector
