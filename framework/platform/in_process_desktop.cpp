/*
 * Hands out views onto the one element the caller has set, and logs the writes, range reads,
 * chords and pauses made through the ports. A view keeps no state of its own: its calls read the
 * desktop's current element, so a change made in on_chord or on_pause shows through a view
 * obtained earlier. Pasting moves only the character count and the selection; the stored text
 * stays as it was.
 */
#include "framework/platform/in_process_desktop.h"

#include "framework/platform/in_process_inserter.h"

namespace vesk_platform {

namespace {

// Holds a reference, so the desktop must outlive the view, and its element must stay set while the
// view is in use, because e() dereferences it.
class ElementView final : public AccessibleElement {
 public:
  ElementView(InProcessDesktop& desktop) : desktop_(desktop) {}

  std::optional<bool> is_secure_field() override {
    if (e().role_unanswered) return std::nullopt;
    return e().secure;
  }
  bool selected_text_settable() override { return e().settable; }
  std::optional<std::int64_t> character_count() override {
    return e().reports_count ? std::optional(e().character_count) : std::nullopt;
  }
  std::optional<Utf16Range> selected_range() override {
    return e().reports_selection ? std::optional(e().selection) : std::nullopt;
  }
  bool set_selected_text(std::string_view text) override {
    // Logged even when `accepts` is false, so set_texts holds attempts, not arrivals.
    desktop_.set_texts.emplace_back(text);
    if (e().accepts) desktop_.paste_units(utf16_length(text));
    return true;
  }
  std::optional<std::string> selected_text() override { return e().selected_text; }
  std::optional<std::string> string_for_range(Utf16Range range) override {
    // Logged before the checks, so refused and unanswerable reads appear in range_reads too.
    desktop_.range_reads.push_back(range);
    if (!e().text || range.first < 0 || range.second < 0 || (e().refuses_range && e().refuses_range(range))) {
      return std::nullopt;
    }
    return utf16_slice(*e().text, range.first, range.second);
  }
  std::optional<std::string> value() override { return e().reads_value ? e().text : std::nullopt; }
  std::optional<std::string> window_title() override { return e().window_title; }

 private:
  InProcessElement& e() { return *desktop_.element; }
  InProcessDesktop& desktop_;
};

}  // namespace

std::expected<std::unique_ptr<AccessibleElement>, StepFailure> InProcessDesktop::focused_element() {
  if (focused_failure) return std::unexpected(*focused_failure);
  if (!element) return std::unexpected(StepFailure{std::string("the application exposes no focused accessibility element")});
  return std::make_unique<ElementView>(*this);
}

std::expected<std::optional<FrontmostApp>, InsertionError> InProcessDesktop::frontmost() {
  ++focus_reads;
  if (session_error) return std::unexpected(*session_error);
  return front;
}

std::expected<void, StepFailure> InProcessDesktop::post_paste_chord(bool copy, const FocusTarget&) {
  // A chord that fails is neither counted nor passed to on_chord.
  if (chord_failure) return std::unexpected(*chord_failure);
  ++chords;
  if (on_chord) on_chord(copy);
  return {};
}

void InProcessDesktop::sleep_for(std::chrono::nanoseconds) {
  ++pauses;
  if (on_pause) on_pause(pauses);
}

void InProcessElement::set_text(std::string value) {
  character_count = utf16_length(value);
  text = std::move(value);
}

void InProcessDesktop::paste_units(std::int64_t units) {
  if (!element) return;
  auto& e = *element;
  // With a count of 10 and a selection of {4, 3}, 5 pasted units give 10 - 3 + 5 = 12 and a caret
  // at {9, 0}.
  e.character_count = e.character_count - e.selection.second + units;
  e.selection = Utf16Range{e.selection.first + units, 0};
}

}  // namespace vesk_platform
