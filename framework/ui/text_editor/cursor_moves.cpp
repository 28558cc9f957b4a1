// Where a caret move lands, by granularity. Word moves segment only the line that holds the caret.
#include <string_view>

#include "framework/text/unicode/word_bounds.h"
#include "framework/ui/text_editor/text_editor.h"

namespace vesk_ui {
namespace {

// The word pieces are walked in order, and the start of the last word piece lying before the caret
// wins. In "foo bar" a caret at 7 gives 4, and one at 4 gives 0. If only spaces or punctuation
// precede the caret, the result is the line start.
std::size_t word_backward(const GapBuffer& buffer, std::size_t from) {
  if (from == 0) return 0;
  const auto [line, start] = line_text(buffer, from);
  if (from == start) return from - 1;  // the end of the previous line
  std::size_t target = start;
  for (const std::string_view piece : vesk_text::word_bounds(line)) {
    const std::size_t piece_start = start + static_cast<std::size_t>(piece.data() - line.data());
    // The test includes equality, so a caret already at a word's start moves on to the word before
    // it instead of staying put.
    if (piece_start >= from) break;
    if (vesk_text::is_word_piece(piece)) target = piece_start;
  }
  return target;
}

std::size_t word_forward(const GapBuffer& buffer, std::size_t from) {
  if (from >= gap_buffer_len(buffer)) return gap_buffer_len(buffer);
  const auto [line, start] = line_text(buffer, from);
  const std::size_t end = start + line.size();
  if (from == end) return from + 1;  // the start of the next line
  for (const std::string_view piece : vesk_text::word_bounds(line)) {
    const std::size_t piece_end = start + static_cast<std::size_t>(piece.data() - line.data()) + piece.size();
    // Requiring the end to lie beyond the caret skips the word just passed: in "foo bar" a caret
    // at 3 gives 7, not 3. With no word left on the line the move ends at the line's end.
    if (piece_end > from && vesk_text::is_word_piece(piece)) return piece_end;
  }
  return end;
}

// The column is a count of grapheme clusters from the line start, taken from the editor's goal
// column when one is set. It is returned with the position on every path, even at the first or
// last line, so that a run of vertical moves can keep aiming for the same column.
MoveTarget line_move(const TextEditor& editor, std::size_t from, Direction direction) {
  const GapBuffer& buffer = editor.buffer;
  const std::size_t column = editor.goal_column ? *editor.goal_column
                                                : grapheme_count(buffer, line_start(buffer, from), from);
  if (direction == Direction::Backward) {
    const std::size_t start = line_start(buffer, from);
    if (start == 0) return {0, column};
    // Byte start - 1 is the line break that ends the previous line, so line_start from there finds
    // that line's beginning.
    return {column_position(buffer, line_start(buffer, start - 1), column), column};
  }
  const std::size_t end = line_end(buffer, from);
  if (end >= gap_buffer_len(buffer)) return {gap_buffer_len(buffer), column};
  return {column_position(buffer, end + 1, column), column};
}

}  // namespace

// Only line moves return a column; the other granularities leave it empty. Document breaks out of
// the switch to the shared return at the bottom.
MoveTarget move_target(const TextEditor& editor, std::size_t from, Direction direction, Granularity granularity) {
  const GapBuffer& buffer = editor.buffer;
  const bool forward = direction == Direction::Forward;
  switch (granularity) {
    case Granularity::Character:
      return {forward ? next_grapheme_boundary(buffer, from) : prev_grapheme_boundary(buffer, from), {}};
    case Granularity::Word:
      return {forward ? word_forward(buffer, from) : word_backward(buffer, from), {}};
    case Granularity::LineBoundary:
      return {forward ? line_end(buffer, from) : line_start(buffer, from), {}};
    case Granularity::Line:
      return line_move(editor, from, direction);
    case Granularity::Document:
      break;
  }
  return {forward ? gap_buffer_len(buffer) : 0, {}};
}

}  // namespace vesk_ui
