// The gap buffer: its growth rule, its stops on misuse, a random run of edits against a plain
// string, and the boundary queries' edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "framework/base/utf8.h"
#include "framework/text/unicode/grapheme.h"
#include "framework/ui/text_editor/gap_buffer.h"

namespace vesk_ui {
namespace {

// EXPECT_DEATH runs its statement in a child process, so a buffer is unchanged in the test itself
// and can be used for the next check.
TEST(GapBufferDeathTest, MisuseStopsWithItsMessage) {
  GapBuffer split_char = gap_buffer_from_text("a\u00E9");
  // The gap is placed by hand. The test needs a state that cuts a character, and
  // gap_buffer_replace stops rather than produce one.
  split_char.gap_start = 2;  // between the two bytes of "é"
  split_char.gap_end = 10;
  EXPECT_DEATH(gap_buffer_halves(split_char), "gap buffer halves stay on char boundaries");

  GapBuffer empty = gap_buffer_from_text("");
  // Removing 100 bytes of a text that has none would write past the storage.
  EXPECT_DEATH(gap_buffer_replace(empty, 0, 100, std::string(100, 'x')), "dest is out of bounds");
  GapBuffer short_text = gap_buffer_from_text("0123456789");
  // The position itself is past the ten bytes of text, so even a replacement that removes nothing
  // has to stop.
  EXPECT_DEATH(gap_buffer_replace(short_text, 20, 20, "x"), "dest is out of bounds");

  const GapBuffer text = gap_buffer_from_text("a\u00E9b");
  // The text has four bytes, so 5 is past its end. In the next check both ends are in range, but
  // byte 2 lies inside "é".
  EXPECT_DEATH(gap_buffer_slice(text, 0, 5), "gap buffer slice is out of bounds or cuts a character");
  EXPECT_DEATH(gap_buffer_slice(text, 2, 4), "gap buffer slice is out of bounds or cuts a character");
  // The length itself is not a valid index: four bytes have indexes 0 to 3.
  EXPECT_DEATH(gap_buffer_byte_at(text, 4), "gap buffer byte index is out of bounds");

  GapBuffer editable = gap_buffer_from_text("a\u00E9b");
  EXPECT_DEATH(gap_buffer_replace(editable, 2, 2, "x"), "gap buffer halves stay on char boundaries");
  // Position 1 is a valid boundary here. The inserted byte is what is wrong, since it is not UTF-8
  // and would leave a half that is not valid text.
  EXPECT_DEATH(gap_buffer_replace(editable, 1, 1, "\xFF"), "gap buffer halves stay on char boundaries");
}

TEST(GapBufferTest, GrowsByTheLargestOfSixtyFourHalfTheStorageAndTheShortfall) {
  GapBuffer buffer = gap_buffer_from_text("");
  EXPECT_EQ(buffer.storage.size(), 64u);
  // Exactly fills the 64 free bytes. A full gap is allowed, and growth waits until an edit does
  // not fit.
  gap_buffer_replace(buffer, 0, 0, std::string(64, 'a'));
  EXPECT_EQ(buffer.storage.size(), 64u);
  // One byte is missing and half the storage is 32, so the minimum step of 64 wins and the storage
  // reaches 128.
  gap_buffer_replace(buffer, 64, 64, "b");
  EXPECT_EQ(buffer.storage.size(), 128u);
  EXPECT_EQ(gap_buffer_to_string(buffer), std::string(64, 'a') + "b");

  const std::string text(200, 't');
  GapBuffer long_buffer = gap_buffer_from_text(text);
  // A new buffer gets the text's length plus 64 free bytes.
  EXPECT_EQ(long_buffer.storage.size(), 264u);
  // 100 bytes meet a gap of 64, so 36 are missing. Half of 264 is 132, more than both 36 and 64,
  // and becomes the growth.
  gap_buffer_replace(long_buffer, 0, 0, std::string(100, 'n'));
  EXPECT_EQ(long_buffer.storage.size(), 264u + 132u);
  EXPECT_EQ(gap_buffer_to_string(long_buffer), std::string(100, 'n') + text);
  // The gap follows the inserted bytes, and the old 200 bytes sit at the very end of the storage,
  // so growth has to move that tail.
  EXPECT_EQ(long_buffer.gap_start, 100u);
  EXPECT_EQ(long_buffer.storage.size() - long_buffer.gap_end, 200u);

  GapBuffer reversed = gap_buffer_from_text("0123456789");
  // An end before the start removes nothing: the text goes in at the start, 5. A slice with
  // reversed ends is likewise empty.
  gap_buffer_replace(reversed, 5, 3, "x");
  EXPECT_EQ(gap_buffer_to_string(reversed), "01234x56789");
  EXPECT_EQ(gap_buffer_slice(reversed, 5, 3), "");
}

// Pieces that put four-byte characters and combining sequences next to the gap.
const std::vector<std::string> pieces = {
    "a", "Z", " ", "\n", "\r", "\r\n", "\U0001F600", "\U0001D11E", "e\u0301", "\u0301", "\u0302",
    "\u00E9", "\u4E2D", "\U0001F44D\U0001F3FD", "\U0001F1E9\U0001F1EA", "\u200D", "\U0001F469",
};

// Lists every offset where an edit may start or end, including the text's end. For an empty text
// the list is just 0, so it is never empty and can be indexed with a remainder.
std::vector<std::size_t> char_boundaries(const std::string& text) {
  std::vector<std::size_t> out;
  for (std::size_t pos = 0; pos < text.size(); vesk::next_char(text, pos)) out.push_back(pos);
  out.push_back(text.size());
  return out;
}

// Works out each answer from the plain string and compares it with the buffer's. Every character
// boundary is asked, including those inside a cluster, because positions there must still find the
// right neighbours.
void expect_queries_match(const GapBuffer& buffer, const std::string& model) {
  std::set<std::size_t> clusters{0, model.size()};
  vesk_text::for_each_grapheme(model, [&](std::size_t start, std::size_t) { clusters.insert(start); });
  for (const std::size_t pos : char_boundaries(model)) {
    // upper_bound finds the first cluster boundary strictly after the position, so a position on a
    // boundary moves on to the next one.
    const auto next = clusters.upper_bound(pos);
    const std::size_t expected_next = next == clusters.end() ? model.size() : *next;
    const auto at_or_before = std::prev(clusters.upper_bound(pos));
    // lower_bound followed by one step back gives the boundary strictly before the position. Zero
    // is handled apart, as nothing comes before it.
    const std::size_t expected_prev = pos == 0 ? 0 : *std::prev(clusters.lower_bound(pos));
    ASSERT_EQ(next_grapheme_boundary(buffer, pos), expected_next) << pos;
    ASSERT_EQ(prev_grapheme_boundary(buffer, pos), expected_prev) << pos;
    ASSERT_EQ(snap_to_grapheme(buffer, pos), pos >= model.size() ? model.size() : *at_or_before) << pos;
    // The search starts one byte earlier because a newline at the position itself ends this line
    // and does not start it. At position 0 the subtraction would wrap, so it is skipped.
    const std::size_t newline_before = pos == 0 ? std::string::npos : model.rfind('\n', pos - 1);
    ASSERT_EQ(line_start(buffer, pos), newline_before == std::string::npos ? 0 : newline_before + 1) << pos;
    // find gives the largest possible value when there is no newline, and the minimum turns that
    // into the text's end.
    ASSERT_EQ(line_end(buffer, pos), std::min(model.find('\n', pos), model.size())) << pos;
  }
}

TEST(GapBufferTest, RandomEditsMatchAPlainStringAndItsSegmentation) {
  // The seed is fixed, so a failing step can be repeated with the same edits.
  std::mt19937 random(20261227);
  GapBuffer buffer = gap_buffer_from_text("");
  std::string model;
  std::size_t longest = 0;
  for (int step = 0; step < 400; ++step) {
    // Edits of up to two characters, as typing makes them; past 200 bytes a long cut keeps the
    // text short enough to check every position after every step.
    const auto bounds = char_boundaries(model);
    const std::size_t from = random() % bounds.size();
    // Picks an end zero to two characters after the start, kept within the list. The end is never
    // before the start, which model.replace below relies on.
    const std::size_t last = model.size() > 200 ? bounds.size() - 1 : std::min(bounds.size() - 1, from + random() % 3);
    const std::size_t start = bounds[from];
    const std::size_t end = bounds[last];
    std::string text;
    // Adds up to three pieces, possibly none, so pure deletions and edits that change nothing
    // occur too. Neighbouring pieces can join into one cluster, such as a letter and a lone
    // accent.
    for (std::size_t count = random() % 4; count > 0; --count) text += pieces[random() % pieces.size()];
    gap_buffer_replace(buffer, start, end, text);
    model.replace(start, end - start, text);

    ASSERT_EQ(gap_buffer_to_string(buffer), model) << "step " << step;
    ASSERT_EQ(gap_buffer_len(buffer), model.size());
    const auto [first, second] = gap_buffer_halves(buffer);
    // Each half must be valid UTF-8 by itself, which holds only while the gap never splits a
    // character.
    ASSERT_TRUE(vesk::is_valid_utf8(first) && vesk::is_valid_utf8(second));
    // A fatal assertion returns only from the helper it is in. This wrapper stops the whole run at
    // the first mismatch and adds the step and the text.
    ASSERT_NO_FATAL_FAILURE(expect_queries_match(buffer, model)) << "step " << step << " text " << model;
    longest = std::max(longest, model.size());
  }
  EXPECT_GT(longest, 150u);  // the run reached texts long enough to move the gap about
}

enum class Query { LineStart, LineEnd, Column, Next, Prev, Snap };

struct BoundaryCase {
  const char* name;
  std::string text;
  Query query;
  std::size_t pos;
  std::size_t expected;
  // Only column queries read this, so the other rows leave it out.
  std::size_t column = 0;
};

TEST(GapBufferTest, BoundaryEdgeCases) {
  // "a" + two combining marks (U+0301, U+0323) is one 5-byte cluster.
  const std::string marked = "xa\u0301\u0323y";
  // In the marked text "x" is byte 0, the letter with its marks is bytes 1 to 6, and "y" starts at
  // 6. Column 2 therefore lands on 6, and snapping 3 or 4 goes back to 1. A column past the line's
  // end stops at the newline, byte 3, and does not run into the next line.
  const BoundaryCase cases[] = {
      {"line start just after a newline", "ab\ncd", Query::LineStart, 3, 3},
      {"line start inside the second line", "ab\ncd", Query::LineStart, 5, 3},
      {"line end on a newline", "ab\ncd", Query::LineEnd, 2, 2},
      {"line end after the newline", "ab\ncd", Query::LineEnd, 3, 5},
      {"no newline: line start", "abcd", Query::LineStart, 3, 0},
      {"no newline: line end", "abcd", Query::LineEnd, 1, 4},
      {"carriage return is ordinary: start", "ab\rcd", Query::LineStart, 4, 0},
      {"carriage return is ordinary: end", "ab\rcd", Query::LineEnd, 0, 5},
      {"column beyond the line stops before the newline", "abc\ndefgh", Query::Column, 0, 3, 10},
      {"column zero is the line start", "abc\ndefgh", Query::Column, 4, 4, 0},
      {"column inside the second line", "abc\ndefgh", Query::Column, 4, 6, 2},
      {"column counts a marked letter as one", marked, Query::Column, 0, 6, 2},
      {"next steps over both marks", marked, Query::Next, 1, 6},
      {"prev steps over both marks", marked, Query::Prev, 6, 1},
      {"snap inside the marks gives the letter", marked, Query::Snap, 4, 1},
      {"snap inside a mark's bytes", marked, Query::Snap, 3, 1},
      {"snap past the end is clamped", "abc", Query::Snap, 9, 3},
      {"snap at zero", "abc", Query::Snap, 0, 0},
      {"next at the end stays", "abc", Query::Next, 3, 3},
      {"prev at zero stays", "abc", Query::Prev, 0, 0},
  };
  for (const auto& c : cases) {
    // The gap sits in the middle, so queries read across it.
    GapBuffer buffer = gap_buffer_from_text("");
    gap_buffer_replace(buffer, 0, 0, c.text);
    // The middle is snapped so that the gap opens between clusters; half the byte length could
    // fall inside a character, where a replacement stops the program.
    const std::size_t middle = snap_to_grapheme(buffer, c.text.size() / 2);
    // Replacing nothing with nothing leaves the text as it is and only moves the gap.
    gap_buffer_replace(buffer, middle, middle, "");
    std::size_t got = 0;
    switch (c.query) {
      case Query::LineStart: got = line_start(buffer, c.pos); break;
      case Query::LineEnd: got = line_end(buffer, c.pos); break;
      case Query::Column: got = column_position(buffer, c.pos, c.column); break;
      case Query::Next: got = next_grapheme_boundary(buffer, c.pos); break;
      case Query::Prev: got = prev_grapheme_boundary(buffer, c.pos); break;
      case Query::Snap: got = snap_to_grapheme(buffer, c.pos); break;
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
  const GapBuffer lines = gap_buffer_from_text("ab\ncd\n");
  EXPECT_EQ(line_text(lines, 4), (std::pair<std::string, std::size_t>{"cd", 3}));
  // After the final newline there is one more line, which is empty and starts at the text's end,
  // 6.
  EXPECT_EQ(line_text(lines, 6), (std::pair<std::string, std::size_t>{"", 6}));
}

}  // namespace
}  // namespace vesk_ui
