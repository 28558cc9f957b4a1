#pragma once
// The text of one field while it is edited: UTF-8 with a gap at the last edit, so that typing and
// deleting near the caret move only the bytes between the old and the new edit point. Positions
// are byte offsets into the logical text (the text as it reads without the gap) and lie on
// character boundaries; a caller that breaks this is a programming error and stops the program.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/text/unicode/grapheme.h"

namespace vesk_ui {

// Invariants: gap_start ≤ gap_end ≤ storage.size(); storage[0, gap_start) and
// storage[gap_end, storage.size()) are each valid UTF-8; bytes inside the gap mean nothing.
struct GapBuffer {
  std::vector<char> storage;
  std::size_t gap_start = 0;
  std::size_t gap_end = 0;
};

// The text followed by a 64-byte zero-filled gap.
GapBuffer gap_buffer_from_text(std::string_view text);

// The two halves around the gap, each checked as UTF-8; a broken half stops the program.
std::pair<std::string_view, std::string_view> gap_buffer_halves(const GapBuffer& buffer);

// The halves as one text in two pieces, unchecked: what the boundary queries read.
vesk_text::SplitText gap_buffer_split(const GapBuffer& buffer);

std::string gap_buffer_to_string(const GapBuffer& buffer);

// The text in [start, end); empty when end < start. A range past the text or one that cuts a
// character stops the program.
std::string gap_buffer_slice(const GapBuffer& buffer, std::size_t start, std::size_t end);

// Replaces [start, end) by `text` (valid UTF-8); an end below the start removes nothing.
void gap_buffer_replace(GapBuffer& buffer, std::size_t start, std::size_t end, std::string_view text);

// The logical byte at `index`, which must lie below the text length.
char gap_buffer_byte_at(const GapBuffer& buffer, std::size_t index);

std::size_t gap_buffer_len(const GapBuffer& buffer);

// Extended grapheme cluster boundaries, found over the two halves without joining them.
std::size_t next_grapheme_boundary(const GapBuffer& buffer, std::size_t pos);
std::size_t prev_grapheme_boundary(const GapBuffer& buffer, std::size_t pos);

// The first byte of the cluster that holds `pos`; 0 and positions at or past the end give
// min(pos, length). A position inside a character first moves back to its start.
std::size_t snap_to_grapheme(const GapBuffer& buffer, std::size_t pos);

// The number of clusters in [start, end), both on cluster boundaries.
std::size_t grapheme_count(const GapBuffer& buffer, std::size_t start, std::size_t end);

// Lines end at "\n" alone; a carriage return is an ordinary character.
std::size_t line_start(const GapBuffer& buffer, std::size_t pos);
std::size_t line_end(const GapBuffer& buffer, std::size_t pos);

// The position `column` clusters into the line that starts at `start`, never past its end.
std::size_t column_position(const GapBuffer& buffer, std::size_t start, std::size_t column);

// The line that holds `pos`, without its newline, and the offset where it starts.
std::pair<std::string, std::size_t> line_text(const GapBuffer& buffer, std::size_t pos);

}  // namespace vesk_ui
