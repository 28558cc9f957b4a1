#pragma once
// The desktop TextInserter: the focus and secure-input probe, insertion by the configured
// strategies with verification, and the reads of the selection and of the text around the caret,
// over the ports of insertion_ports.h and the pasteboard primitives. It holds only its
// configuration and its ports.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/platform/insertion_config.h"
#include "framework/platform/insertion_ports.h"
#include "framework/platform/pasteboard.h"
#include "framework/platform/text_inserter.h"

namespace vesk_platform {

struct FocusProbe {
  FocusTarget target;
  SecureState secure = SecureState::Undetermined;
  bool elevated = false;
  bool operator==(const FocusProbe&) const = default;
};

// The focused element's text as an insertion is verified against. UTF-16 units.
struct TextState {
  bool selection_known = false;
  std::int64_t selection_location = 0;
  std::int64_t character_count = 0;
  std::int64_t selection_length = 0;
  bool operator==(const TextState&) const = default;
};

struct CheckedTarget {
  FocusTarget target;
  bool secure_state_unknown = false;
  bool readable = true;
};

struct InserterPorts {
  std::shared_ptr<AccessibilityPort> accessibility;
  std::shared_ptr<WorkspacePort> workspace;
  std::shared_ptr<KeyboardPort> keyboard;
  std::shared_ptr<Pasteboard> pasteboard;
  // Fed by the clipboard's request hook; without it every paste keeps the fixed settle time.
  std::shared_ptr<PasteRequestLog> paste_requests;
  std::shared_ptr<Sleeper> sleeper = std::make_shared<ThreadSleeper>();
};

class PortTextInserter final : public TextInserter {
 public:
  PortTextInserter(InsertionConfig config, InserterPorts ports);

  std::expected<FocusTarget, InsertionError> focus_target() override;
  std::expected<InsertionOutcome, InsertionError> insert(std::string_view text) override;
  std::expected<SelectionCapture, InsertionError> capture_selection() override;
  std::expected<FieldContext, InsertionError> read_field_context(const ContextRequest& request) override;

  std::expected<FocusProbe, InsertionError> probe_focus();
  std::expected<CheckedTarget, InsertionError> check_insertion_target();
  std::expected<CheckedTarget, InsertionError> check_read_target();
  std::optional<TextState> text_state_snapshot();
  std::expected<void, InsertionError> wait_for_quiet_keyboard(std::chrono::nanoseconds timeout,
                                                              std::optional<std::int32_t> expected_pid);
  std::expected<void, StepFailure> post_paste_keystroke(bool copy, const FocusTarget& target);

 private:
  struct Success {
    ClipboardRestore restore;
    bool may_verify = true;  // false: the target never took the paste, so nothing can show it
  };
  using StepResult = std::expected<Success, StepFailure>;

  using SelectResult = std::expected<std::string, StepFailure>;

  SelectResult select_by_accessibility();
  SelectResult select_by_copy(const CheckedTarget& checked);
  void read_texts(AccessibleElement& element, const ContextRequest& request, FieldContext& out);
  StepResult by_accessibility(std::string_view text, const CheckedTarget& checked);
  StepResult by_keystrokes(std::string_view text, const CheckedTarget& checked);
  StepResult by_paste(std::string_view text, const CheckedTarget& checked);
  bool wait_for_paste_request(std::int64_t pid, std::uint64_t before);
  bool wait_for_count(std::int64_t expected);

  const InsertionConfig config_;
  const InserterPorts ports_;
};

}  // namespace vesk_platform
