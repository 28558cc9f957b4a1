// The box of a character range on a laid-out line.
#include "framework/ui/layout/line_range_rect.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using vesk_ui::LaidOutLine;
using vesk_ui::line_range_rect;
using RangeRect = std::array<float, 4>;

TEST(LineRangeRect, RangesRelativeToTheLine) {
  // Characters 10..13 of the text, at x 0, 8, 16, 24 from the origin (5, 40), bottom 60.
  const LaidOutLine line{10, 3, 5.0f, 40.0f, 60.0f, {{0, 0.0f}, {1, 8.0f}, {2, 16.0f}, {3, 24.0f}}};
  struct Row {
    const char* name;
    std::uint64_t start, end;
    std::optional<RangeRect> rect;
  };
  const std::vector<Row> rows = {
      {"the middle character", 11, 12, RangeRect{13, 40, 21, 60}},
      {"start equal to end", 11, 11, std::nullopt},
      {"start after end", 12, 11, std::nullopt},
      {"indices before the line count as its start", 2, 12, RangeRect{5, 40, 21, 60}},
      {"an end past the line stops at its end", 12, 99, RangeRect{21, 40, 29, 60}},
      {"a range wholly before the line", 2, 9, std::nullopt},
      {"a range after the line", 14, 20, std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(line_range_rect(row.start, row.end, line), row.rect) << row.name;

  // A boundary without a stop sits at the origin; the width never goes negative.
  const LaidOutLine sparse{0, 4, 0.0f, 0.0f, 10.0f, {{0, 0.0f}, {1, 30.0f}}};
  EXPECT_EQ(line_range_rect(1, 3, sparse), (RangeRect{30, 0, 30, 10}));
}

}  // namespace
