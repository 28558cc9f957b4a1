/*
 * Plays a text field: insert() walks the configured strategies over the stored field until one
 * yields an outcome, and the two reads return slices of the same text. Positions in the field
 * count characters, std::string works in bytes and reported ranges count UTF-16 units, so slices
 * and edits convert first. readable_field() is the gate both reads share; insert() makes its own
 * checks, since a paste is allowed where a read is not. The mutex guards the field and the list of
 * inserted texts.
 */
#include "framework/platform/in_process_inserter.h"

#include <algorithm>

#include "framework/base/utf8.h"

namespace vesk_platform {

namespace {

// Byte offset of character `n` of valid UTF-8 `text` (its size when it is shorter).
std::size_t byte_offset(std::string_view text, std::size_t n) {
  // For "héllo" and n = 2 the result is 3: one byte for h, two for é.
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < text.size(); ++i) vesk::next_char(text, pos);
  return pos;
}

// The characters [from, from + count) of `text`, clamped to its end.
std::string char_slice(std::string_view text, std::size_t from, std::size_t count) {
  const std::size_t begin = byte_offset(text, from);
  const std::size_t end = begin + byte_offset(text.substr(begin), count);
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

InProcessTextInserter::InProcessTextInserter(std::vector<InsertionStrategy> strategies)
    : strategies_(std::move(strategies)) {}

void InProcessTextInserter::set_focus(std::optional<SimulatedField> field) {
  std::lock_guard lock(mutex_);
  field_ = std::move(field);
}

std::optional<SimulatedField> InProcessTextInserter::field() const {
  std::lock_guard lock(mutex_);
  return field_;
}

std::vector<std::string> InProcessTextInserter::inserted() const {
  std::lock_guard lock(mutex_);
  return inserted_;
}

// Gives the target whatever the secure state is; insert() and the reads are what check that.
std::expected<FocusTarget, InsertionError> InProcessTextInserter::focus_target() {
  std::lock_guard lock(mutex_);
  if (!field_) return std::unexpected(InsertionError{InsertionError::NoFocus{}});
  return field_->target;
}

std::expected<InsertionOutcome, InsertionError> InProcessTextInserter::insert(std::string_view text) {
  if (text.empty()) return std::unexpected(InsertionError{InsertionError::EmptyText{}});
  std::lock_guard lock(mutex_);
  if (!field_) return std::unexpected(InsertionError{InsertionError::NoFocus{}});
  SimulatedField& f = *field_;
  if (f.secure == SecureState::SecureTextField) {
    return std::unexpected(InsertionError{InsertionError::SecureField{f.target}});
  }
  if (f.secure == SecureState::SecureInputOn) return std::unexpected(InsertionError{InsertionError::SecureEventInput{}});
  // An undetermined state does not stop the insert: it rules out the Accessibility strategy but
  // leaves the paste, whose result then stays unverified.
  const bool unknown = f.secure == SecureState::Undetermined;

  // Taken before any replacement, which moves selection_start. With the two characters "a😀" ahead
  // of the selection this is 3, since the emoji takes two UTF-16 units.
  const std::int64_t start_units = utf16_length(char_slice(f.text, 0, f.selection_start));
  // In "hello world" with start 6 and length 5, inserting "you" gives "hello you" and a caret at
  // 9. Both byte offsets must be found before the text changes.
  auto replace_selection = [&] {
    const std::size_t begin = byte_offset(f.text, f.selection_start);
    const std::size_t end = begin + byte_offset(std::string_view(f.text).substr(begin), f.selection_length);
    f.text.replace(begin, end - begin, text);
    f.selection_start += vesk::char_count(text);
    f.selection_length = 0;
    inserted_.emplace_back(text);
  };

  std::vector<StrategyAttempt> attempts;
  for (InsertionStrategy strategy : strategies_) {
    switch (strategy) {
      case InsertionStrategy::Accessibility:
        if (unknown) {
          attempts.push_back({strategy, "the focused field may be a password field, so it is not read"});
          continue;
        }
        if (!f.accepts_text) {
          attempts.push_back({strategy, "the focused element's selected text is not settable"});
          continue;
        }
        replace_selection();
        return InsertionOutcome{Utf16Range{start_units, utf16_length(text)}, f.target,
                                ClipboardRestore{ClipboardRestore::NotUsed{}}, true, false, strategy};
      case InsertionStrategy::UnicodeKeystrokes:
        attempts.push_back({strategy, "keystroke synthesis is not available on this platform"});
        continue;
      // A strategy not named above is treated as a paste. It ends the loop with an outcome even if
      // the text did not arrive, so strategies listed after it are not tried.
      default: {
        // A paste cannot be refused; only the check afterwards tells whether the text arrived.
        const bool arrived = f.accepts_text;
        if (arrived) replace_selection();
        const bool verified = arrived && !unknown;
        std::optional<Utf16Range> range;
        // Unverified, the range stays empty, although on an undetermined field that accepts text
        // the text did go in and is listed by inserted().
        if (verified) range = Utf16Range{start_units, utf16_length(text)};
        return InsertionOutcome{range, f.target, ClipboardRestore{ClipboardRestore::Restored{}}, verified, unknown,
                                InsertionStrategy::ClipboardPaste};
      }
    }
  }
  // Reached when every strategy was skipped, or with no attempts at all when the strategy list is
  // empty.
  return std::unexpected(InsertionError{InsertionError::AllFailed{std::move(attempts)}});
}

// Call with mutex_ held, and keep holding it while using the result, which points into field_.
std::expected<const SimulatedField*, InsertionError> InProcessTextInserter::readable_field() const {
  if (!field_) return std::unexpected(InsertionError{InsertionError::NoFocus{}});
  switch (field_->secure) {
    case SecureState::Clear:
      return &*field_;
    case SecureState::SecureTextField:
      return std::unexpected(InsertionError{InsertionError::SecureField{field_->target}});
    case SecureState::SecureInputOn:
      return std::unexpected(InsertionError{InsertionError::SecureEventInput{}});
    case SecureState::Undetermined:
      break;
  }
  return std::unexpected(InsertionError{InsertionError::SecureStateUnknown{field_->target}});
}

std::expected<SelectionCapture, InsertionError> InProcessTextInserter::capture_selection() {
  std::lock_guard lock(mutex_);
  auto field = readable_field();
  if (!field) return std::unexpected(field.error());
  const SimulatedField& f = **field;
  std::string selected = char_slice(f.text, f.selection_start, f.selection_length);
  // Covers a bare caret as well as a selection that starts at the end of the text.
  if (selected.empty()) return std::unexpected(InsertionError{InsertionError::NothingSelected{}});
  return SelectionCapture{std::move(selected), f.target, SelectionStrategy::Accessibility};
}

std::expected<FieldContext, InsertionError> InProcessTextInserter::read_field_context(const ContextRequest& request) {
  std::lock_guard lock(mutex_);
  auto field = readable_field();
  if (!field) return std::unexpected(field.error());
  const SimulatedField& f = **field;
  FieldContext out;
  out.target = f.target;
  if (f.window_title && !f.window_title->empty()) out.window_title = f.window_title;
  // A field without readable text is no error: the target and title are still returned.
  if (!f.text_readable) return out;

  const std::size_t total = vesk::char_count(f.text);
  if (request.chars_leading > 0) {
    out.leading_text = char_slice(f.text, 0, request.chars_leading);
    out.leading_truncated = total > request.chars_leading;
  }
  if (request.chars_before > 0) {
    // The caret is the start of the selection, so selected text is not part of text_before. In a
    // text of 10 characters with the caret at 7, a request for 5 starts at 2 and sets
    // before_truncated; with the caret at 5 it starts at 0 and nothing is cut.
    const std::size_t caret = std::min(f.selection_start, total);
    const std::size_t from = caret > request.chars_before ? caret - request.chars_before : 0;
    out.text_before = char_slice(f.text, from, caret - from);
    out.before_truncated = from > 0;
  }
  if (request.range) {
    const auto [location, length] = *request.range;
    const std::int64_t text_units = utf16_length(f.text);
    // The requested range is in UTF-16 units and may reach outside the text. In a text of 10
    // units, {8, 5} gives begin 8 and end 10, and 13 > 10 marks it truncated. A negative length
    // gives an empty range.
    const std::int64_t begin_units = std::clamp<std::int64_t>(location, 0, text_units);
    const std::int64_t end_units = std::clamp<std::int64_t>(location + std::max<std::int64_t>(length, 0), begin_units,
                                                            text_units);
    const std::size_t begin = utf16_prefix_bytes(f.text, begin_units);
    const std::size_t end = utf16_prefix_bytes(f.text, end_units);
    out.range_text = f.text.substr(begin, end - begin);
    out.range_truncated = location + length > text_units;
  }
  return out;
}

}  // namespace vesk_platform
