#include "framework/vector/scan_converter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/vector/path_builder.h"
#include "framework/vector/stroker.h"

namespace vesk_vector {
namespace {

// The coverage of `outline` with the edges' rows measured four at a time and with one row at a time.
struct BothMasks {
  std::vector<std::uint8_t> wide, narrow;
};
BothMasks both_masks(const std::vector<Polyline>& outline, int w, int h, int samples, FillRule rule, Point offset) {
  ScanConverter sc(w, h, samples);
  sc.polylines(outline, offset);
  BothMasks out{std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 7),
                std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 7)};
  sc.resolve(rule, out.wide, ScanConverterLanes::widest);
  sc.resolve(rule, out.narrow, ScanConverterLanes::narrow);
  return out;
}

VectorPath zigzag(float x, float y, float step, float rise, int points) {
  PathBuilder b;
  b.move_to(x, y);
  for (int i = 1; i < points; ++i) b.line_to(x + step * static_cast<float>(i), y + (i % 2 ? rise : 0.0f));
  return b.finish();
}

// Every kind of piece: steep edges within one or two cells of a row, shallow ones across many, edges
// on cell and pixel sides, parts beyond the mask's sides, overlapping outlines, under both rules
// and every number of cells a pixel.
TEST(ScanConverterLanes, WideRowsGiveTheSameCoverageAsOneRowAtATime) {
  if (!scan_converter_has_wide_lanes()) GTEST_SKIP() << "no wider registers on this processor";
  struct Case {
    const char* name;
    VectorPath path;
    std::optional<Stroke> stroke;
    int w, h;
    Point offset;
  };
  Stroke miter{14, vesk_ui::LineJoin::Miter, 4, vesk_ui::LineCap::Butt, std::nullopt};
  Stroke round{9, vesk_ui::LineJoin::Round, 4, vesk_ui::LineCap::Round, std::nullopt};
  Stroke dashed{3, vesk_ui::LineJoin::Bevel, 4, vesk_ui::LineCap::Square, vesk_ui::Dash{{7, 3}, 1}};
  Stroke hairline{0.4f, vesk_ui::LineJoin::Miter, 10, vesk_ui::LineCap::Butt, std::nullopt};
  PathBuilder star;
  star.move_to(30, 2);
  star.line_to(48, 58);
  star.line_to(2, 22);
  star.line_to(58, 22);
  star.line_to(12, 58);
  star.close();
  const VectorPath star_path = star.finish();
  PathBuilder curve;
  curve.move_to(-10, 5);
  curve.cubic_to(30, -20, 50, 90, 75, 20);
  curve.line_to(40, 65);
  curve.close();
  const VectorPath curve_path = curve.finish();
  const std::vector<Case> cases{
      {"miter zigzag", zigzag(6, 8, 11, 40, 9), miter, 110, 64, {0, 0}},
      {"round zigzag", zigzag(6, 8, 11, 40, 9), round, 110, 64, {0.3, 0.7}},
      {"dashed zigzag", zigzag(6, 8, 11, 40, 9), dashed, 110, 64, {0, 0}},
      {"hairline zigzag", zigzag(6, 8, 11, 40, 9), hairline, 110, 64, {0.5, 0.25}},
      {"shallow zigzag", zigzag(0, 10, 30, 6, 5), miter, 120, 30, {0, 0}},
      {"star", star_path, std::nullopt, 60, 60, {0, 0}},
      {"stroked star", star_path, round, 60, 60, {0.125, 0.5}},
      {"curve beyond the sides", curve_path, std::nullopt, 64, 64, {0, 0}},
      {"stroked curve beyond the sides", curve_path, miter, 64, 64, {-3.5, 2.25}},
      {"rectangle on pixel sides", rect_path(4, 4, 20, 12), std::nullopt, 32, 24, {0, 0}},
      {"rectangle on quarter cells", rect_path(4.25f, 3.75f, 20.5f, 12.125f), std::nullopt, 32, 24, {0, 0}},
  };
  for (const auto& c : cases) {
    const VectorPath outline_path = c.stroke ? stroke_outline(c.path, *c.stroke, 0.005) : c.path;
    const std::vector<Polyline> outline = flatten_path(outline_path.elements(), 0.005);
    for (const int samples : {1, 2, 4, 8}) {
      for (const FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
        const BothMasks masks = both_masks(outline, c.w, c.h, samples, rule, c.offset);
        int covered = 0;
        for (const std::uint8_t v : masks.narrow) covered += v != 0;
        EXPECT_GT(covered, 0) << c.name;
        EXPECT_EQ(masks.wide, masks.narrow) << c.name << ", " << samples << " cells a side, rule "
                                            << static_cast<int>(rule);
      }
    }
  }
}

// The runs between a stroke's edges of every length: a few pixels, dozens, past a hundred, up to
// the mask's right side at widths that are not whole words; runs taking turns among several
// coverages (shallow edges inside a pixel row); pieces in the last cells of a row and of a band.
TEST(ScanConverterLanes, WideRunsOfEveryLengthGiveTheSameCoverage) {
  if (!scan_converter_has_wide_lanes()) GTEST_SKIP() << "no wider registers on this processor";
  struct Case {
    const char* name;
    VectorPath path;
    Stroke stroke;
    int w, h;
  };
  const Stroke thin{1.5f, vesk_ui::LineJoin::Miter, 4, vesk_ui::LineCap::Butt, std::nullopt};
  const Stroke wide{14, vesk_ui::LineJoin::Round, 4, vesk_ui::LineCap::Square, std::nullopt};
  PathBuilder bars;
  for (const float x : {2.0f, 9.0f, 40.0f, 181.0f, 318.5f}) {
    bars.move_to(x, 1);
    bars.line_to(x + 3, 37);
  }
  const VectorPath sparse = bars.finish();
  PathBuilder edge;
  edge.move_to(0, 0);
  edge.line_to(97, 9);
  edge.line_to(97, 23);
  edge.line_to(2, 31);
  const VectorPath right_side = edge.finish();
  const std::vector<Case> cases{
      {"bars far apart", sparse, thin, 323, 40},
      {"bars far apart, wide", sparse, wide, 333, 39},
      {"steep zigzag", zigzag(3, 2, 29, 34, 12), wide, 331, 41},
      {"shallow zigzag", zigzag(0, 4, 61, 5, 6), thin, 301, 13},
      {"against the right side", right_side, wide, 97, 32},
      {"beyond the right side", right_side, thin, 95, 33},
  };
  for (const auto& c : cases) {
    const std::vector<Polyline> outline = flatten_path(stroke_outline(c.path, c.stroke, 0.005).elements(), 0.005);
    for (const int samples : {2, 4, 8}) {
      for (const Point offset : {Point{0, 0}, Point{0.375, 0.625}}) {
        const BothMasks masks = both_masks(outline, c.w, c.h, samples, FillRule::NonZero, offset);
        int partial = 0;
        for (const std::uint8_t v : masks.narrow) partial += v != 0 && v != 255;
        EXPECT_GT(partial, 0) << c.name;
        EXPECT_EQ(masks.wide, masks.narrow) << c.name << ", " << samples << " cells a side, offset " << offset.x;
      }
    }
  }
}

// Rows of many edge pixels: thin bars of partial coverage side by side or with a gap between, so
// that a row's edge pixels number around the wide walk's batches of four and its store of 64 (one
// short of each, the number, one more, several of them), each pixel its own byte.
TEST(ScanConverterLanes, RowsOfManyEdgePixelsGiveTheSameCoverage) {
  if (!scan_converter_has_wide_lanes()) GTEST_SKIP() << "no wider registers on this processor";
  for (const int bars : {1, 3, 4, 5, 63, 64, 65, 128, 130}) {
    for (const int spacing : {1, 3}) {
      PathBuilder b;
      for (int k = 0; k < bars; ++k) {
        // Each bar lies inside its pixel and leans a little, so its pixels' coverages differ.
        const float x = static_cast<float>(spacing * k) + 0.2f + 0.002f * static_cast<float>(k % 7);
        b.move_to(x, 0.5f);
        b.line_to(x + 0.3f + 0.001f * static_cast<float>(k % 5), 0.5f);
        b.line_to(x + 0.5f, 6.5f);
        b.line_to(x + 0.1f, 6.5f);
        b.close();
      }
      const std::vector<Polyline> outline = flatten_path(b.finish().elements(), 0.005);
      const int w = spacing * bars + 3;
      const BothMasks masks = both_masks(outline, w, 8, 4, FillRule::NonZero, {0, 0});
      int partial = 0;
      for (int x = 0; x < w; ++x) partial += masks.narrow[static_cast<std::size_t>(3 * w + x)] != 0;
      EXPECT_GE(partial, bars) << bars << " bars " << spacing << " apart";
      EXPECT_EQ(masks.wide, masks.narrow) << bars << " bars " << spacing << " apart";
    }
  }
}

}  // namespace
// A mask's stretches hold every non-zero byte of their rows, in order and within the row, and asking
// for them leaves the bytes as they were: for gaps of every length, more gaps in a row than the
// walk has room for (its last stretch then runs to the row's end), fills and both rules.
TEST(ScanConverterStretches, HoldEveryCoveredPixelAndLeaveTheBytes) {
  struct Case {
    const char* name;
    VectorPath path;
    std::optional<Stroke> stroke;
    int w, h;
  };
  const Stroke thin{1.5f, vesk_ui::LineJoin::Miter, 4, vesk_ui::LineCap::Butt, std::nullopt};
  const Stroke wide{14, vesk_ui::LineJoin::Miter, 4, vesk_ui::LineCap::Butt, std::nullopt};
  const Stroke hair{1, vesk_ui::LineJoin::Miter, 4, vesk_ui::LineCap::Butt, std::nullopt};
  PathBuilder bars;
  for (const float x : {2.0f, 9.0f, 40.0f, 181.0f, 318.5f}) {
    bars.move_to(x, 1);
    bars.line_to(x + 3, 37);
  }
  PathBuilder comb;
  for (int i = 0; i < 180; ++i) {
    comb.move_to(2.0f + 5.0f * static_cast<float>(i), 1);
    comb.line_to(2.0f + 5.0f * static_cast<float>(i), 20);
  }
  const std::vector<Case> cases{
      {"bars far apart", bars.finish(), thin, 323, 40},
      {"zigzag", zigzag(3, 2, 29, 34, 12), wide, 331, 41},
      {"comb of more gaps than room", comb.finish(), hair, 905, 22},
      {"filled zigzag", zigzag(3, 2, 29, 34, 12), std::nullopt, 331, 41},
  };
  for (const auto& c : cases) {
    const VectorPath outline_path = c.stroke ? stroke_outline(c.path, *c.stroke, 0.005) : c.path;
    const std::vector<Polyline> outline = flatten_path(outline_path.elements(), 0.005);
    for (const int samples : {1, 4}) {
      for (const FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
        for (const ScanConverterLanes lanes : {ScanConverterLanes::widest, ScanConverterLanes::narrow}) {
          ScanConverter sc(c.w, c.h, samples);
          sc.polylines(outline, {0.25, 0.5});
          std::vector<std::uint8_t> plain(static_cast<std::size_t>(c.w) * c.h), split(plain.size());
          sc.resolve(rule, plain, lanes);
          MaskStretches stretches{{9}, {1, 2}};
          sc.resolve(rule, split, lanes, &stretches);
          const std::string where = std::string(c.name) + ", " + std::to_string(samples) + " cells a side";
          EXPECT_EQ(split, plain) << where;
          ASSERT_EQ(stretches.rows.size(), static_cast<std::size_t>(c.h) + 1) << where;
          ASSERT_EQ(stretches.rows.front(), 0u) << where;
          ASSERT_EQ(stretches.rows.back() * 2, stretches.bounds.size()) << where;
          std::size_t split_rows = 0, covered = 0;
          for (int y = 0; y < c.h; ++y) {
            std::vector<bool> inside(static_cast<std::size_t>(c.w), false);
            int last_end = 0;
            split_rows += stretches.rows[y + 1] - stretches.rows[y] > 1;
            for (std::uint32_t k = stretches.rows[y]; k < stretches.rows[y + 1]; ++k) {
              const int begin = stretches.bounds[2 * k], end = stretches.bounds[2 * k + 1];
              ASSERT_LE(last_end, begin) << where << ", row " << y;
              ASSERT_LT(begin, end) << where << ", row " << y;
              ASSERT_LE(end, c.w) << where << ", row " << y;
              for (int x = begin; x < end; ++x) inside[static_cast<std::size_t>(x)] = true;
              last_end = end;
            }
            for (int x = 0; x < c.w; ++x) {
              const std::uint8_t v = plain[static_cast<std::size_t>(y) * c.w + x];
              covered += v != 0;
              if (!inside[static_cast<std::size_t>(x)]) {
                EXPECT_EQ(v, 0) << where << " at " << x << ", " << y;
              }
            }
          }
          EXPECT_GT(covered, 0u) << where;
          // The wide walk of four cells a side under the non-zero rule splits its rows at their gaps;
          // every other walk keeps them whole.
          const bool splits = samples == 4 && rule == FillRule::NonZero && lanes == ScanConverterLanes::widest &&
                              scan_converter_has_wide_lanes();
          EXPECT_EQ(split_rows > 0, splits) << where;
        }
      }
    }
  }
}

}  // namespace vesk_vector
