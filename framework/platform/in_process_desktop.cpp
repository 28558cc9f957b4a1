#include "framework/platform/in_process_desktop.h"

#include "framework/platform/in_process_inserter.h"

namespace vesk_platform {

namespace {

class ElementView final : public AccessibleElement {
 public:
  ElementView(InProcessDesktop& desktop) : desktop_(desktop) {}

  bool is_secure_field() override { return e().secure; }
  bool selected_text_settable() override { return e().settable; }
  std::optional<std::int64_t> character_count() override {
    return e().reports_count ? std::optional(e().character_count) : std::nullopt;
  }
  std::optional<Utf16Range> selected_range() override {
    return e().reports_selection ? std::optional(e().selection) : std::nullopt;
  }
  bool set_selected_text(std::string_view text) override {
    desktop_.set_texts.emplace_back(text);
    if (e().accepts) desktop_.paste_units(utf16_length(text));
    return true;
  }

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
  if (chord_failure) return std::unexpected(*chord_failure);
  ++chords;
  if (on_chord) on_chord(copy);
  return {};
}

void InProcessDesktop::sleep_for(std::chrono::nanoseconds) {
  ++pauses;
  if (on_pause) on_pause(pauses);
}

void InProcessDesktop::paste_units(std::int64_t units) {
  if (!element) return;
  auto& e = *element;
  e.character_count = e.character_count - e.selection.second + units;
  e.selection = Utf16Range{e.selection.first + units, 0};
}

}  // namespace vesk_platform
