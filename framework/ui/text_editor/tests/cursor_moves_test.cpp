// Caret moves by every granularity, and deletions that reach as far as a move.
#include <gtest/gtest.h>

#include <string>

#include "framework/ui/text_editor/text_editor.h"

namespace vesk_ui {
namespace {

// A single-line field would turn the tests' newlines into spaces.
EditorConfig lines() {
  EditorConfig config;
  config.multiline = true;
  return config;
}

TEST(CursorMovesTest, MovesLandWhereTheGranularitySays) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t from;
    Direction direction;
    Granularity granularity;
    std::size_t expected;
  };
  using enum Direction;
  using enum Granularity;
  // The "e" takes one byte and each mark two. Behind "a" the cluster fills bytes 1 to 6, so a move
  // by code point would stop at 2 or 4 instead.
  const std::string cluster = "e\u0301\u0323";  // one cluster of 5 bytes
  // Offsets are bytes, and a newline counts as one. Word moves cross a newline only from the
  // line's edge: in "foo\nbar" 3 goes to 4, but in "foo  ,;\nbar" the search from 3 finds no word
  // and stops at the newline, 7. For "abcdef\nab" the second line starts at 7 and has two
  // characters, so column 4 ends at 9.
  const Case cases[] = {
      {"character forward over a cluster", "a" + cluster + "b", 1, Forward, Character, 6},
      {"character backward over a cluster", "a" + cluster + "b", 6, Backward, Character, 1},
      {"character forward at the end", "ab", 2, Forward, Character, 2},
      {"character backward at zero", "ab", 0, Backward, Character, 0},
      {"word forward after a word goes to the end of the next", "foo bar", 3, Forward, Word, 7},
      {"word forward inside a word goes to its end", "foo bar", 1, Forward, Word, 3},
      {"word forward skips punctuation", "foo, bar", 3, Forward, Word, 8},
      {"word forward at a line end goes to the next line", "foo\nbar", 3, Forward, Word, 4},
      {"word forward without a word goes to the line end", "foo  ,;\nbar", 3, Forward, Word, 7},
      {"word backward from a line start goes to the previous line's end", "foo\nbar", 4, Backward, Word, 3},
      {"word backward goes to the start of the word", "foo bar", 6, Backward, Word, 4},
      {"word backward from a word start goes to the previous word", "foo bar", 4, Backward, Word, 0},
      {"word backward keeps apostrophes and underscores in words", "x don't_do", 10, Backward, Word, 2},
      {"word backward without a word goes to the line start", "ab\n  ,x", 5, Backward, Word, 3},
      {"line boundary backward", "ab\ncd", 4, Backward, LineBoundary, 3},
      {"line boundary forward", "ab\ncd", 3, Forward, LineBoundary, 5},
      {"up from the first line goes to zero", "abc\ndef", 2, Backward, Line, 0},
      {"down from the last line goes to the end", "abc\ndef", 5, Forward, Line, 7},
      {"down keeps the column", "abc\ndef", 2, Forward, Line, 6},
      {"up keeps the column", "abc\ndef", 6, Backward, Line, 2},
      {"down into a shorter line stops at its end", "abcdef\nab", 4, Forward, Line, 9},
      {"document backward", "ab\ncd", 4, Backward, Document, 0},
      {"document forward", "ab\ncd", 1, Forward, Document, 5},
  };
  for (const auto& c : cases) {
    // A new editor for each row keeps a goal column or selection from reaching the next one.
    TextEditor editor = text_editor_new(c.text, lines());
    set_selection(editor, c.from, c.from);
    move_cursor(editor, c.direction, c.granularity, false);
    // Comparing both ends also shows that a move without extend leaves no selected range.
    EXPECT_EQ(editor.selection(), (Selection{c.expected, c.expected})) << c.name;
  }
}

// The lines start at 0, 7 and 10. Column 4 does not fit in "ab", so the caret stops at 9, yet the
// column stays 4 for the moves that follow.
TEST(CursorMovesTest, VerticalMovesKeepTheGoalColumnThroughAShortLine) {
  TextEditor editor = text_editor_new("abcdef\nab\nabcdef", lines());
  set_selection(editor, 4, 4);
  EXPECT_TRUE(move_cursor(editor, Direction::Forward, Granularity::Line, false));
  EXPECT_EQ(editor.cursor, 9u);
  EXPECT_TRUE(move_cursor(editor, Direction::Forward, Granularity::Line, false));
  // This is 10 + 4. A column taken anew from the caret at 9 would be 2 and would land on 12.
  EXPECT_EQ(editor.cursor, 14u);
  EXPECT_TRUE(move_cursor(editor, Direction::Backward, Granularity::Line, false));
  EXPECT_TRUE(move_cursor(editor, Direction::Backward, Granularity::Line, false));
  // The way back passes the short line again, so the goal column has to outlive a change of
  // direction too.
  EXPECT_EQ(editor.cursor, 4u);
  // A horizontal move forgets the column.
  move_cursor(editor, Direction::Forward, Granularity::Character, false);
  EXPECT_FALSE(editor.goal_column.has_value());
}

TEST(CursorMovesTest, ExtendingAndCollapsingTheSelection) {
  TextEditor editor = text_editor_new("hello world", {});
  set_selection(editor, 6, 6);
  EXPECT_TRUE(move_cursor(editor, Direction::Forward, Granularity::Word, true));
  // The anchor stays at 6 while the caret runs to the end of "world".
  EXPECT_EQ(editor.selection(), (Selection{6, 11}));
  // A character move without extend collapses to the end in its direction.
  EXPECT_TRUE(move_cursor(editor, Direction::Backward, Granularity::Character, false));
  // The caret was at 11; collapsing puts it on the selection's lower end, 6, and not one character
  // back at 10.
  EXPECT_EQ(editor.selection(), (Selection{6, 6}));
  // The ends are given in reverse, so the forward collapse has to pick the larger offset, 8, and
  // not simply the second end, 2.
  set_selection(editor, 8, 2);
  EXPECT_TRUE(move_cursor(editor, Direction::Forward, Granularity::Character, false));
  EXPECT_EQ(editor.selection(), (Selection{8, 8}));
  // A move that lands where the caret is changes nothing and counts no revision.
  set_selection(editor, 11, 11);
  // Read after `set_selection`, since a changed selection raises the revision by itself.
  const std::uint64_t revision = editor.revision;
  EXPECT_FALSE(move_cursor(editor, Direction::Forward, Granularity::Character, false));
  // Extending is covered as well: the caret is already at the document end, so the selection stays
  // empty.
  EXPECT_FALSE(move_cursor(editor, Direction::Forward, Granularity::Document, true));
  EXPECT_EQ(editor.revision, revision);
}

// Each deletion starts from a bare caret, so the reach comes from the direction and granularity
// and not from a selected range.
TEST(CursorMovesTest, DeletionsReachAsFarAsTheMove) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t at;
    Direction direction;
    Granularity granularity;
    std::string expected;
  };
  // In the first row the accented "e" fills bytes 1 to 4, so a backspace at 4 takes all three. The
  // flag is two code points of four bytes each, and both go in one step. The line boundary row
  // stops before the newline, so "\ncd" remains.
  const Case cases[] = {
      {"backspace removes a whole cluster", "ae\u0301b", 4, Direction::Backward, Granularity::Character, "ab"},
      {"delete forward removes a flag", "a\U0001F1E9\U0001F1EAb", 1, Direction::Forward, Granularity::Character,
       "ab"},
      {"word backward", "foo bar", 7, Direction::Backward, Granularity::Word, "foo "},
      {"line boundary forward", "ab\ncd", 0, Direction::Forward, Granularity::LineBoundary, "\ncd"},
      {"backspace at zero removes nothing", "ab", 0, Direction::Backward, Granularity::Character, "ab"},
  };
  for (const auto& c : cases) {
    TextEditor editor = text_editor_new(c.text, lines());
    set_selection(editor, c.at, c.at);
    const EditChange change = delete_text(editor, c.direction, c.granularity);
    EXPECT_EQ(editor_text(editor), c.expected) << c.name;
    // The row at zero expects its own input back, so it also checks that a deletion without effect
    // reports no text change.
    EXPECT_EQ(change.text_changed, c.expected != c.text) << c.name;
  }
}

}  // namespace
}  // namespace vesk_ui
