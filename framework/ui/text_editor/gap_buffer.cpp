/*
 * Edits text held in one byte vector as two halves around a gap: `gap_buffer_replace` makes the
 * changes after construction, and the queries read the halves that `gap_buffer_split` hands out.
 * The halves are views into the storage, so they hold only until the next replace. Logical
 * positions below `gap_start` equal storage positions; later ones lie further on by the gap's
 * length. An edit or slice at a position past the text or inside a character ends in
 * `vesk::fatal`, while the line queries clamp theirs to the text length.
 */
#include "framework/ui/text_editor/gap_buffer.h"

#include <algorithm>
#include <cstring>

#include "framework/base/fatal.h"
#include "framework/base/utf8.h"
#include "framework/ui/text_editor/utf8_bytes.h"

namespace vesk_ui {
namespace {

constexpr std::size_t initial_gap = 64;
constexpr std::string_view broken_halves = "gap buffer halves stay on char boundaries";

std::size_t gap_length(const GapBuffer& buffer) { return buffer.gap_end - buffer.gap_start; }

// Every copy inside the storage goes through here. The source is checked as well as the
// destination: a range that runs past the text would otherwise read past the storage.
void move_bytes(std::vector<char>& storage, std::size_t to, std::size_t from, std::size_t count) {
  const std::size_t size = storage.size();
  // Each test subtracts from `size` after checking that the subtraction cannot wrap; a sum such as
  // `to + count` could overflow and pass.
  if (to > size || count > size - to || from > size || count > size - from) vesk::fatal("dest is out of bounds");
  // The ranges overlap when more bytes move than the gap is long, which `memmove` allows and
  // `memcpy` does not.
  if (count > 0) std::memmove(storage.data() + to, storage.data() + from, count);
}

// The text end is a boundary and must be tested first, because `gap_buffer_byte_at` stops the
// program at an index equal to the length.
bool is_buffer_char_boundary(const GapBuffer& buffer, std::size_t pos) {
  return pos == gap_buffer_len(buffer) || !is_utf8_continuation(gap_buffer_byte_at(buffer, pos));
}

// Moves `pos` (at most the text length) back to the start of the character that holds it.
std::size_t buffer_char_start_at_or_before(const GapBuffer& buffer, std::size_t pos) {
  while (pos > 0 && !is_buffer_char_boundary(buffer, pos)) --pos;
  return pos;
}

}  // namespace

// "abc" gives 67 bytes of storage, a gap from 3 to 67 and a text length of 3. The text is not
// checked here, so it must already be valid UTF-8.
GapBuffer gap_buffer_from_text(std::string_view text) {
  GapBuffer buffer;
  buffer.storage.assign(text.size() + initial_gap, '\0');
  std::copy(text.begin(), text.end(), buffer.storage.begin());
  buffer.gap_start = text.size();
  buffer.gap_end = text.size() + initial_gap;
  return buffer;
}

std::pair<std::string_view, std::string_view> gap_buffer_halves(const GapBuffer& buffer) {
  const vesk_text::SplitText split = gap_buffer_split(buffer);
  if (!vesk::is_valid_utf8(split.first) || !vesk::is_valid_utf8(split.second)) vesk::fatal(broken_halves);
  return {split.first, split.second};
}

vesk_text::SplitText gap_buffer_split(const GapBuffer& buffer) {
  const char* data = buffer.storage.data();
  return {std::string_view(data, buffer.gap_start),
          std::string_view(data + buffer.gap_end, buffer.storage.size() - buffer.gap_end)};
}

std::string gap_buffer_to_string(const GapBuffer& buffer) {
  const auto [first, second] = gap_buffer_halves(buffer);
  std::string text;
  text.reserve(first.size() + second.size());
  text.append(first).append(second);
  return text;
}

std::string gap_buffer_slice(const GapBuffer& buffer, std::size_t start, std::size_t end) {
  if (end < start) return {};
  // `start` is at most `end` here, so the bound on `end` covers both, and it must come before the
  // boundary tests, which read bytes.
  if (end > gap_buffer_len(buffer) || !is_buffer_char_boundary(buffer, start) || !is_buffer_char_boundary(buffer, end)) {
    vesk::fatal("gap buffer slice is out of bounds or cuts a character");
  }
  const vesk_text::SplitText split = gap_buffer_split(buffer);
  std::string text;
  text.reserve(end - start);
  // With "hello world" and the gap at 6, the slice from 4 to 8 takes "o " from the first half and
  // "wo" from the second.
  if (start < split.first.size()) text.append(split.first.substr(start, std::min(end, split.first.size()) - start));
  if (end > split.first.size()) {
    const std::size_t from = std::max(start, split.first.size()) - split.first.size();
    text.append(split.second.substr(from, end - split.first.size() - from));
  }
  return text;
}

// `text` must not point into this buffer: the gap moves and the storage may be reallocated before
// `text` is copied in.
void gap_buffer_replace(GapBuffer& buffer, std::size_t start, std::size_t end, std::string_view text) {
  // A range that cuts a character, or text that is not UTF-8, would leave a half that is not
  // UTF-8; stop here rather than at the next reader. Positions past the text are caught by the
  // copies below.
  const std::size_t length = gap_buffer_len(buffer);
  if ((start <= length && !is_buffer_char_boundary(buffer, start)) ||
      (end >= start && end <= length && !is_buffer_char_boundary(buffer, end)) || !vesk::is_valid_utf8(text)) {
    vesk::fatal(broken_halves);
  }
  auto& storage = buffer.storage;
  // 1. Move the gap to `start`.
  if (start < buffer.gap_start) {
    const std::size_t n = buffer.gap_start - start;
    // The `n` bytes before the gap go to its far end. For "abcdef" with the gap from 4 to 68, a
    // start of 1 moves "bcd" to 65, and the gap becomes 1 to 65.
    move_bytes(storage, buffer.gap_end - n, start, n);
    buffer.gap_end -= n;
    buffer.gap_start = start;
  } else if (start > buffer.gap_start) {
    const std::size_t n = start - buffer.gap_start;
    // A start past the text asks for more bytes than the second half has, so the copy stops the
    // program.
    move_bytes(storage, buffer.gap_start, buffer.gap_end, n);
    buffer.gap_end += n;
    buffer.gap_start = start;
  }
  // 2. Widen the gap over the removed text, which must lie inside the storage.
  if (end >= start) {
    // The gap now begins at `start`, so the removed text is the first part of the second half.
    // Nothing is erased; the bytes just become part of the gap.
    const std::size_t removed = end - start;
    if (removed > storage.size() - buffer.gap_end) vesk::fatal("dest is out of bounds");
    buffer.gap_end += removed;
  }
  // 3. Grow by at least 64 bytes and at least half the storage, so reallocations stay
  //    logarithmic in the text length.
  if (gap_length(buffer) < text.size()) {
    const std::size_t old_size = storage.size();
    // With 67 bytes of storage and a gap of 64, inserting 200 bytes takes the largest of 64, 33
    // and 136, so the text exactly fills the gap.
    const std::size_t extra = std::max({initial_gap, old_size / 2, text.size() - gap_length(buffer)});
    storage.resize(old_size + extra, '\0');
    // The second half has to end where the storage ends, so it moves up by the added size before
    // `gap_end` follows it.
    move_bytes(storage, buffer.gap_end + extra, buffer.gap_end, old_size - buffer.gap_end);
    buffer.gap_end += extra;
  }
  // 4. Write the text at the front of the gap.
  if (buffer.gap_start > storage.size() || text.size() > storage.size() - buffer.gap_start) {
    vesk::fatal("dest is out of bounds");
  }
  std::copy(text.begin(), text.end(), storage.begin() + static_cast<std::ptrdiff_t>(buffer.gap_start));
  // The gap now starts right after the inserted text, so typing on from there moves no old bytes.
  buffer.gap_start += text.size();
}

char gap_buffer_byte_at(const GapBuffer& buffer, std::size_t index) {
  if (index >= gap_buffer_len(buffer)) vesk::fatal("gap buffer byte index is out of bounds");
  return index < buffer.gap_start ? buffer.storage[index] : buffer.storage[index + gap_length(buffer)];
}

std::size_t gap_buffer_len(const GapBuffer& buffer) { return buffer.storage.size() - gap_length(buffer); }

std::size_t next_grapheme_boundary(const GapBuffer& buffer, std::size_t pos) {
  return vesk_text::next_grapheme_boundary(gap_buffer_split(buffer), pos);
}

std::size_t prev_grapheme_boundary(const GapBuffer& buffer, std::size_t pos) {
  return vesk_text::prev_grapheme_boundary(gap_buffer_split(buffer), pos);
}

std::size_t snap_to_grapheme(const GapBuffer& buffer, std::size_t pos) {
  const std::size_t length = gap_buffer_len(buffer);
  if (pos == 0 || pos >= length) return std::min(pos, length);
  pos = buffer_char_start_at_or_before(buffer, pos);
  if (pos == 0) return 0;
  const std::size_t next = next_grapheme_boundary(buffer, pos);
  // Going to the next boundary and back finds the cluster around `pos`: inside a cluster of bytes
  // 0 to 5, position 3 goes to 5 and then to 0. Should the way back end after `pos`, the boundary
  // before `pos` is used instead.
  const std::size_t start = prev_grapheme_boundary(buffer, next);
  return start <= pos ? start : prev_grapheme_boundary(buffer, pos);
}

std::size_t grapheme_count(const GapBuffer& buffer, std::size_t start, std::size_t end) {
  std::size_t count = 0;
  // An `end` inside a cluster still counts that cluster, and a start at or past `end` gives 0.
  for (std::size_t pos = start; pos < end; pos = next_grapheme_boundary(buffer, pos)) ++count;
  return count;
}

std::size_t line_start(const GapBuffer& buffer, std::size_t pos) {
  pos = std::min(pos, gap_buffer_len(buffer));
  const vesk_text::SplitText split = gap_buffer_split(buffer);
  if (pos > split.first.size()) {
    // Only bytes before `pos` are searched, so a position on a newline belongs to the line it
    // ends: in "ab\ncd", 2 gives 0 and 3 gives 3. The second half comes first because its newlines
    // are nearer to `pos`.
    const std::size_t found = split.second.substr(0, pos - split.first.size()).rfind('\n');
    if (found != std::string_view::npos) return split.first.size() + found + 1;
    pos = split.first.size();
  }
  const std::size_t found = split.first.substr(0, pos).rfind('\n');
  return found == std::string_view::npos ? 0 : found + 1;
}

std::size_t line_end(const GapBuffer& buffer, std::size_t pos) {
  pos = std::min(pos, gap_buffer_len(buffer));
  const vesk_text::SplitText split = gap_buffer_split(buffer);
  if (pos < split.first.size()) {
    const std::size_t found = split.first.find('\n', pos);
    if (found != std::string_view::npos) return found;
    // Moving to the seam keeps the subtraction below from wrapping and starts the search at the
    // second half's first byte.
    pos = split.first.size();
  }
  const std::size_t found = split.second.find('\n', pos - split.first.size());
  return found == std::string_view::npos ? split.size() : split.first.size() + found;
}

std::size_t column_position(const GapBuffer& buffer, std::size_t start, std::size_t column) {
  const std::size_t end = line_end(buffer, start);
  std::size_t pos = start;
  for (std::size_t step = 0; step < column && pos < end; ++step) pos = next_grapheme_boundary(buffer, pos);
  // A step can jump over the line end, because "\r\n" is one cluster: in "ab\r\n" the step from 2
  // reaches 4, and this brings it back to 3.
  return std::min(pos, end);
}

std::pair<std::string, std::size_t> line_text(const GapBuffer& buffer, std::size_t pos) {
  const std::size_t start = line_start(buffer, pos);
  // A newline byte never occurs inside a multi-byte UTF-8 character, so line ends from the
  // searches cannot cut one and trip the slice's checks.
  return {gap_buffer_slice(buffer, start, line_end(buffer, pos)), start};
}

}  // namespace vesk_ui
