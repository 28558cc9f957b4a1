#pragma once
// A TextInserter over a field held in memory: the focus, the secure state, the field's text and
// its selection are set by the caller. Used where no real desktop is at hand (tests, headless
// runs). Thread-safe.
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform/text_inserter.h"
#include "framework/platform/utf16_text.h"

namespace vesk_platform {

// The focused field. Selection and caret are character positions into `text`.
struct SimulatedField {
  FocusTarget target;
  SecureState secure = SecureState::Clear;
  std::string text;
  std::size_t selection_start = 0;  // the caret when selection_length is 0
  std::size_t selection_length = 0;
  std::optional<std::string> window_title;
  // False: the element refuses text set through the accessibility interface; a paste then
  // "succeeds" without changing it, as a real paste into such an application does.
  bool accepts_text = true;
  // False: the element has no readable text (the read-back gives no text).
  bool text_readable = true;
};

class InProcessTextInserter final : public TextInserter {
 public:
  explicit InProcessTextInserter(std::vector<InsertionStrategy> strategies = {InsertionStrategy::Accessibility,
                                                                             InsertionStrategy::ClipboardPaste});

  // Focuses `field`; nothing clears the focus.
  void set_focus(std::optional<SimulatedField> field);
  std::optional<SimulatedField> field() const;
  // Every text an insert put into a field, in order.
  std::vector<std::string> inserted() const;

  std::expected<FocusTarget, InsertionError> focus_target() override;
  std::expected<InsertionOutcome, InsertionError> insert(std::string_view text) override;
  std::expected<SelectionCapture, InsertionError> capture_selection() override;
  std::expected<FieldContext, InsertionError> read_field_context(const ContextRequest& request) override;

 private:
  // The focused field when it may be read; the errors of a field that must not be.
  std::expected<const SimulatedField*, InsertionError> readable_field() const;

  const std::vector<InsertionStrategy> strategies_;
  mutable std::mutex mutex_;
  std::optional<SimulatedField> field_;
  std::vector<std::string> inserted_;
};

}  // namespace vesk_platform
