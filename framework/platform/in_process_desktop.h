#pragma once
// The desktop ports held in memory, for tests and headless runs: the application in front, one
// focused element whose text is counted in UTF-16 units, the modifier keys, and a pause that does
// not sleep but counts and lets the caller act at each step (release a key, switch application,
// have another program write to the clipboard). Single-threaded, like the inserter's caller.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform/insertion_ports.h"

namespace vesk_platform {

struct InProcessElement {
  bool secure = false;
  bool role_unanswered = false;     // true: the role read fails, so `secure` is not known
  bool settable = true;
  bool accepts = true;              // false: set_selected_text reports success and changes nothing
  bool reports_count = true;
  bool reports_selection = true;
  std::int64_t character_count = 0;  // UTF-16 units
  Utf16Range selection{0, 0};
  // What the text reads answer; nothing: the element does not give it.
  std::optional<std::string> text;           // the whole text and its ranges
  std::optional<std::string> selected_text;
  std::optional<std::string> window_title;   // nothing: the element names no window
  bool reads_value = true;
  std::function<bool(Utf16Range)> refuses_range;  // true: the read of that range fails

  // The text the element holds, counted as it reports it.
  void set_text(std::string value);
};

class InProcessDesktop final : public AccessibilityPort, public WorkspacePort, public KeyboardPort, public Sleeper {
 public:
  bool trusted_ = true;
  std::optional<InsertionError> session_error;  // what frontmost() reports instead of an application
  std::optional<FrontmostApp> front;
  std::optional<std::string> front_title;      // the title of the window in front
  std::optional<StepFailure> focused_failure;  // set: focused_element() fails with it
  std::optional<InProcessElement> element;     // nothing and no failure: no focused element
  bool modifiers = false;
  bool secure_entry = false;
  std::optional<StepFailure> chord_failure;
  // Called on each posted chord (the target pasting), and with the number of pauses so far on each pause.
  std::function<void(bool copy)> on_chord;
  std::function<void(int pauses)> on_pause;

  int pauses = 0;
  int chords = 0;
  int focus_reads = 0;  // frontmost() calls
  std::vector<std::string> set_texts;
  std::vector<Utf16Range> range_reads;

  bool trusted() override { return trusted_; }
  std::expected<std::unique_ptr<AccessibleElement>, StepFailure> focused_element() override;
  std::expected<std::optional<FrontmostApp>, InsertionError> frontmost() override;
  std::optional<std::string> active_window_title() override { return front_title; }
  bool modifiers_down() override { return modifiers; }
  bool secure_keyboard_entry() override { return secure_entry; }
  std::expected<void, StepFailure> post_paste_chord(bool copy, const FocusTarget& target) override;
  void sleep_for(std::chrono::nanoseconds duration) override;

  // The element pasted into: the selection replaced by `units` UTF-16 units, caret after them.
  void paste_units(std::int64_t units);
};

}  // namespace vesk_platform
