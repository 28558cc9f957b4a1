#pragma once
// The small desktop services the text inserter is built on: the accessibility tree (the focused
// element and its text), the workspace (which application is in front), the keyboard (modifier
// state, secure keyboard entry, the paste chord) and a pause. Each desktop implements them; the
// in-process ones hold their state in memory.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/platform/focus.h"
#include "framework/platform/insertion_error.h"
#include "framework/platform/text_inserter.h"

namespace vesk_platform {

// A step that could not go on: an error that ends the whole operation, or a reason after which
// the next strategy is tried.
struct StepFailure {
  std::variant<InsertionError, std::string> kind;
  bool operator==(const StepFailure&) const = default;
};

// The focused accessibility element. Counts and ranges are UTF-16 units.
class AccessibleElement {
 public:
  virtual ~AccessibleElement() = default;
  // Whether the element is a password field; nothing when its role could not be read (the
  // application did not answer in time), which is no answer either way.
  virtual std::optional<bool> is_secure_field() = 0;
  virtual bool selected_text_settable() = 0;
  virtual std::optional<std::int64_t> character_count() = 0;
  virtual std::optional<Utf16Range> selected_range() = 0;
  // Replaces the selection with `text`; false when the element refused.
  virtual bool set_selected_text(std::string_view text) = 0;
  // The reads below give nothing when the element does not answer.
  virtual std::optional<std::string> selected_text() = 0;
  // The text of `range`; a position inside a surrogate pair counts as after the pair.
  virtual std::optional<std::string> string_for_range(Utf16Range range) = 0;
  // The element's whole text.
  virtual std::optional<std::string> value() = 0;
  // The title of the element's window; nothing or empty when it names none.
  virtual std::optional<std::string> window_title() = 0;
};

class AccessibilityPort {
 public:
  virtual ~AccessibilityPort() = default;
  // Whether this process may use the accessibility interface at all.
  virtual bool trusted() = 0;
  virtual std::expected<std::unique_ptr<AccessibleElement>, StepFailure> focused_element() = 0;
};

// The application in front. `pid` is negative when unknown.
struct FrontmostApp {
  std::optional<std::string> app_id;  // bundle or class identifier
  std::optional<std::string> name;
  std::int64_t pid = -1;
  bool operator==(const FrontmostApp&) const = default;
};

class WorkspacePort {
 public:
  virtual ~WorkspacePort() = default;
  // Nothing: no application is in front. An error: the session cannot tell (no display, Wayland).
  virtual std::expected<std::optional<FrontmostApp>, InsertionError> frontmost() = 0;
  // The title of the window in front; nothing when there is none or it cannot be read.
  virtual std::optional<std::string> active_window_title() = 0;
};

class KeyboardPort {
 public:
  virtual ~KeyboardPort() = default;
  // Shift, Control, Option/Alt or Command/Super held.
  virtual bool modifiers_down() = 0;
  // Another program holds the keyboard for secure entry.
  virtual bool secure_keyboard_entry() = 0;
  // The paste (or, with `copy`, the copy) chord for `target`, as the application's own events.
  virtual std::expected<void, StepFailure> post_paste_chord(bool copy, const FocusTarget& target) = 0;
};

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
};

class ThreadSleeper final : public Sleeper {
 public:
  void sleep_for(std::chrono::nanoseconds duration) override;
};

// The requests for clipboard data that other processes made, by process, as the clipboard's
// request hook reports them. Requests for the list of types or other bookkeeping targets do not
// count: only a request for the data itself means the paste has been read. Thread-safe.
class PasteRequestLog {
 public:
  void record(std::optional<std::int64_t> pid, std::string_view target);
  std::uint64_t requests_from(std::int64_t pid) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::int64_t, std::uint64_t>> counts_;
};

}  // namespace vesk_platform
