#pragma once
// Anti-aliased scan conversion by exact area: every edge adds, to each cell it crosses, the signed
// area it covers to its right, and a running sum along each row turns those differences into
// winding coverage. Non-zero clamps the magnitude to 1; even-odd folds it modulo 2.
//
// A cell's sum is exact for one edge, but where two edges share a cell the rule is applied to
// their average, which overshoots where an outline overlaps itself (a stroke's inner joins, a
// star's crossings). `samples` splits each pixel into that many cells a side, which
// confines the error to a fraction of the pixel; fills use 1, strokes more. The mask is resolved
// in bands of rows, so the cells never need more than a band's memory. `samples` is taken as the
// power of two from 1 to 8 at or below it.
#include <cstdint>
#include <span>
#include <vector>

#include "framework/ui/style/enums.h"
#include "framework/vector/flatten.h"

namespace vesk_vector {

// Which registers an edge's rows are measured in, and a stroke's pixel rows resolved in: the widest
// the processor has (four cell rows at once with AVX2), or SSE2's and one row at a time. Each row
// computes as the single row does, so both give the same coverage; the choice is there so the two
// can be compared.
enum class ScanConverterLanes { widest, narrow };
// Whether `widest` takes wider registers than `narrow` on this processor.
bool scan_converter_has_wide_lanes();

// Where a resolved mask can be non-zero: row y's ranges of pixels [begin, end) are the pairs
// `bounds[2k]`, `bounds[2k + 1]` for k from `rows[y]` to `rows[y + 1]`, in order, and every byte of
// the row outside them is 0. A stroke's rows are split at its gaps, which a reader of the mask then
// need not scan; other rows take one range over the whole width.
struct MaskStretches {
  std::vector<std::uint32_t> rows;
  std::vector<std::int32_t> bounds;
};

class ScanConverter {
 public:
  // A mask of width × height pixels; points are in mask pixels.
  ScanConverter(int width, int height, int samples = 1);
  // One edge; the direction gives the winding sign. Parts left or right of the mask are carried
  // along its side, since they still cover what lies to their right.
  void line(Point p0, Point p1);
  // Every subpath as a closed polygon (a fill closes open subpaths), moved by `offset`.
  void polylines(std::span<const Polyline> outline, Point offset);
  // Coverage 0..255 per pixel, row-major.
  // With `stretches`, also where each row can be non-zero (its vectors are overwritten).
  void resolve(vesk_ui::FillRule rule, std::span<std::uint8_t> out,
               ScanConverterLanes lanes = ScanConverterLanes::widest, MaskStretches* stretches = nullptr) const;

 private:
  struct Edge {
    Point p0, p1;
  };
  // Cells of one band: `rows` rows of `columns` cells, two spare cells per row. `touched` marks,
  // per pixel row, the pixels (groups of `samples` cells, one spare group) an edge wrote into, one
  // bit for each of the pixel's cell rows: the rest of a row holds zeros, which leave the running
  // sum as it is. `shift` is log2(samples) (samples is a power of two).
  struct Band {
    int columns, rows, samples, shift;
    // Four rows of an edge measured at once in wide registers (the processor has them and the
    // caller did not ask for the narrow path).
    bool wide;
    std::vector<float>& cells;
    std::vector<std::uint8_t>& touched;
    void edge(Point p0, Point p1);
    void row_piece(int row, double x0, double x1, double dy);
    void cell(int row, int column, double dy, double mid_fraction);
  };

  int width_;
  int height_;
  int samples_;
  std::vector<Edge> edges_;
};

}  // namespace vesk_vector
