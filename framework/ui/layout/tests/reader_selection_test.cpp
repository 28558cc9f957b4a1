// Reader selection over given runs: the offset under a point and the selected text.
#include <gtest/gtest.h>

#include <vector>

#include "framework/ui/layout/reader_selection.h"

namespace {

using namespace vesk_ui;

// "ab" on the first line and "cd" on the second, 10 units a character, 20 units a line.
std::vector<ReaderRun> two_lines() {
  return {
      ReaderRun{"ab", {{0, 0.0F}, {1, 10.0F}, {2, 20.0F}}, {0, 0, 20, 20}, 0},
      ReaderRun{"cd", {{0, 0.0F}, {1, 10.0F}, {2, 20.0F}}, {0, 20, 20, 40}, 3},
  };
}

TEST(ReaderOffsetAtPoint, NearestLineThenNearestStop) {
  const std::vector<ReaderRun> runs = two_lines();
  struct Row {
    float x, y;
    std::uint64_t offset;
  };
  const std::vector<Row> rows = {
      {0, 5, 0},      // the first line's start
      {12, 5, 1},     // nearest stop at 10
      {15, 5, 1},     // a tie between 10 and 20: the first
      {500, 5, 2},    // right of the line's end: that line's end
      {4, 30, 3},     // the second line's start, after "ab" and the newline
      {19, 900, 5},   // below the last line: within the last line
      {-50, -900, 0}, // above the first line
      {0, 20, 0},     // on the shared edge both are at distance 0: the first wins
  };
  for (const Row& row : rows) EXPECT_EQ(reader_offset_at_point(runs, row.x, row.y), row.offset) << row.x << "," << row.y;
  EXPECT_EQ(reader_offset_at_point({}, 1, 1), 0u);
  std::vector<ReaderRun> without_stops = runs;
  without_stops[1].stops.clear();
  EXPECT_EQ(reader_offset_at_point(without_stops, 15, 30), 3u);
}

TEST(ReaderSelectionText, BetweenTheSmallerAndTheLargerOffset) {
  ReaderSelection selection;
  selection.text = "ab\ncd";
  selection.runs = two_lines();
  selection.anchor = 4;
  selection.focus = 1;
  EXPECT_EQ(selection.selected_text(), "b\nc");
  selection.anchor = 0;
  selection.focus = 5;
  EXPECT_EQ(selection.selected_text(), "ab\ncd");
  selection.focus = 0;
  EXPECT_EQ(selection.selected_text(), "");
}

}  // namespace
