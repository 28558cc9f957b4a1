#pragma once
// Text insertion into whatever field of whatever application has the keyboard focus, and the
// reads around it (the focus probe, the selection, the text of the focused field).
//
// Every operation blocks the calling thread until it is done and keeps no state between calls;
// callers share one inserter under a lock.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "framework/platform/focus.h"
#include "framework/platform/insertion_error.h"

namespace vesk_platform {

// What happened to the user's pasteboard during an insertion.
struct ClipboardRestore {
  struct NotUsed {
    bool operator==(const NotUsed&) const = default;
  };
  struct Restored {
    bool operator==(const Restored&) const = default;
  };
  // Someone else wrote to the pasteboard meanwhile; the saved contents were dropped.
  struct LeftAlone {
    bool operator==(const LeftAlone&) const = default;
  };
  struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
  };
  std::variant<NotUsed, Restored, LeftAlone, Failed> kind;
  bool operator==(const ClipboardRestore&) const = default;
};

// A range of the field's text in UTF-16 units: (location, length).
using Utf16Range = std::pair<std::int64_t, std::int64_t>;

struct InsertionOutcome {
  std::optional<Utf16Range> inserted_range;  // only when verified and the selection was known
  FocusTarget target;
  ClipboardRestore clipboard_restore;
  bool verified = false;
  bool secure_state_unknown = false;
  InsertionStrategy strategy = InsertionStrategy::Accessibility;
  bool operator==(const InsertionOutcome&) const = default;
};

struct SelectionCapture {
  std::string text;  // never empty
  FocusTarget target;
  SelectionStrategy strategy = SelectionStrategy::Accessibility;
  bool operator==(const SelectionCapture&) const = default;
};

// What to read of the focused field. Counts are characters (Unicode scalar values).
struct ContextRequest {
  std::optional<Utf16Range> range;
  std::size_t chars_before = 0;
  std::size_t chars_leading = 0;

  // The request of the learning step: the first 4000 characters of the field.
  static ContextRequest leading(std::size_t chars) { return ContextRequest{std::nullopt, 0, chars}; }
  bool operator==(const ContextRequest&) const = default;
};

struct FieldContext {
  FocusTarget target;
  std::optional<std::string> window_title;  // absent when unknown or empty
  std::optional<std::string> text_before;   // at most chars_before characters ending at the caret
  bool before_truncated = false;
  std::optional<std::string> leading_text;  // at most chars_leading characters from the start
  bool leading_truncated = false;
  std::optional<std::string> range_text;
  bool range_truncated = false;
  bool operator==(const FieldContext&) const = default;
};

class TextInserter {
 public:
  virtual ~TextInserter() = default;

  // The application that has the keyboard focus.
  virtual std::expected<FocusTarget, InsertionError> focus_target() = 0;
  // Puts `text` into the focused field by the configured strategies, in order.
  virtual std::expected<InsertionOutcome, InsertionError> insert(std::string_view text) = 0;
  // The text selected in the focused field. A secure or undetermined field is never read.
  virtual std::expected<SelectionCapture, InsertionError> capture_selection() = 0;
  // Text of the focused field. A secure or undetermined field is never read.
  virtual std::expected<FieldContext, InsertionError> read_field_context(const ContextRequest& request) = 0;
};

}  // namespace vesk_platform
