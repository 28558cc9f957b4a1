// Selection capture and field context on a real GTK 3 window, on a private X server and session
// bus with the AT-SPI bus.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "framework/platform/linux/atspi_accessibility.h"
#include "framework/platform/linux/tests/gtk_fields_window.h"
#include "framework/platform/linux/x11_clipboard.h"
#include "framework/platform/linux/x11_desktop.h"
#include "framework/platform/port_text_inserter.h"

namespace vesk_platform {
namespace {

// The desktop's keyboard, counting the chords it is asked to post.
class CountingKeyboard final : public KeyboardPort {
 public:
  explicit CountingKeyboard(std::shared_ptr<KeyboardPort> inner) : inner_(std::move(inner)) {}
  bool modifiers_down() override { return inner_->modifiers_down(); }
  bool secure_keyboard_entry() override { return inner_->secure_keyboard_entry(); }
  std::expected<void, StepFailure> post_paste_chord(bool copy, const FocusTarget& target) override {
    ++(copy ? copies : pastes);
    return inner_->post_paste_chord(copy, target);
  }

  std::atomic<int> copies{0};
  std::atomic<int> pastes{0};

 private:
  std::shared_ptr<KeyboardPort> inner_;
};

using GtkSelection = GtkFieldsTest;

TEST_F(GtkSelection, TheSelectionAndTheFieldAreReadAndAPasswordIsNot) {
  const std::string display = this->display();
  auto clipboard = clipboard_;
  auto desktop = X11Desktop::open(desktop_session());
  auto accessibility = accessibility_of(desktop);
  auto keyboard = std::make_shared<CountingKeyboard>(desktop);
  auto inserter_with = [&](std::vector<SelectionStrategy> strategies) {
    InsertionConfig config;
    config.select_strategies = std::move(strategies);
    // A loaded machine may answer the copy late; the wait ends as soon as it does.
    config.copy_timeout = std::chrono::seconds(10);
    return PortTextInserter(config, InserterPorts{accessibility, desktop, keyboard, clipboard, nullptr,
                                                  std::make_shared<ThreadSleeper>()});
  };
  const std::string selected = "w\xF0\x9F\x98\x80rld";  // 5 characters, 6 UTF-16 units

  {
    user_copies("the user's own");
    Fields fields(display, bus_address(), "selected", "now");
    ASSERT_TRUE(fields.wait_for("ready")) << fields.last();
    ASSERT_TRUE(accessibility_sees_focus(false)) << "the accessibility bus never showed the focused entry";
    auto inserter = inserter_with({SelectionStrategy::Accessibility, SelectionStrategy::ClipboardCopy});
    auto capture = inserter.capture_selection();
    ASSERT_TRUE(capture.has_value()) << to_string(capture.error());
    EXPECT_EQ(capture->text, selected);
    EXPECT_EQ(capture->strategy, SelectionStrategy::Accessibility);
    EXPECT_EQ(capture->target.pid, fields.pid());
    EXPECT_EQ(keyboard->copies, 0);

    auto context = inserter.read_field_context(ContextRequest{Utf16Range{6, 6}, 3, 4000});
    // As for the copy below: a loaded machine can hide the entry from the bus for a moment, and a
    // field not known to be no password field is not read.
    for (int tries = 0; tries < 20 && !context && context.error().is<InsertionError::SecureStateUnknown>(); ++tries) {
      ASSERT_TRUE(accessibility_sees_focus(false)) << "the accessibility bus lost the focused entry";
      context = inserter.read_field_context(ContextRequest{Utf16Range{6, 6}, 3, 4000});
    }
    ASSERT_TRUE(context.has_value()) << to_string(context.error());
    EXPECT_EQ(*context, (FieldContext{capture->target, "fields", "lo ", true, "Hello " + selected, false, selected, false}));

    // Ctrl+C into the entry, and the user's clipboard back afterwards. The copy asks the bus first
    // whether the field is a password field; a loaded machine can hide the entry for a moment, and
    // an unknown field is neither copied from nor read.
    auto copied = inserter_with({SelectionStrategy::ClipboardCopy}).capture_selection();
    for (int tries = 0; tries < 20 && !copied && copied.error().is<InsertionError::SecureStateUnknown>(); ++tries) {
      ASSERT_TRUE(accessibility_sees_focus(false)) << "the accessibility bus lost the focused entry";
      copied = inserter_with({SelectionStrategy::ClipboardCopy}).capture_selection();
    }
    ASSERT_TRUE(copied.has_value()) << to_string(copied.error());
    EXPECT_EQ(copied->text, selected);
    EXPECT_EQ(copied->strategy, SelectionStrategy::ClipboardCopy);
    EXPECT_EQ(keyboard->copies, 1);
    EXPECT_EQ(user_clipboard(), "the user's own");
  }
  {
    user_copies("the user's own");
    Fields fields(display, bus_address(), "password", "now");
    ASSERT_TRUE(fields.wait_for("ready")) << fields.last();
    ASSERT_TRUE(accessibility_sees_focus(true)) << "the accessibility bus never showed the focused password entry";
    const long count = clipboard->pasteboard_change_count();
    const int copies = keyboard->copies;
    auto inserter = inserter_with({SelectionStrategy::Accessibility, SelectionStrategy::ClipboardCopy});
    auto capture = inserter.capture_selection();
    // As for the field above: a loaded machine can hide the entry from the bus for a moment, and
    // the answer once the bus shows it again is the password.
    for (int tries = 0; tries < 20 && !capture && capture.error().is<InsertionError::SecureStateUnknown>(); ++tries) {
      ASSERT_TRUE(accessibility_sees_focus(true)) << "the accessibility bus lost the focused password entry";
      capture = inserter.capture_selection();
    }
    ASSERT_FALSE(capture.has_value());
    EXPECT_TRUE(capture.error().is<InsertionError::SecureField>()) << to_string(capture.error());
    auto context = inserter.read_field_context(ContextRequest{std::nullopt, 100, 100});
    // On a loaded machine the bus may lose sight of the focused entry for a moment; an unknown
    // field is not read either, and once the bus shows the entry again the answer is the password.
    for (int tries = 0; tries < 20 && !context && context.error().is<InsertionError::SecureStateUnknown>(); ++tries) {
      ASSERT_TRUE(accessibility_sees_focus(true)) << "the accessibility bus lost the focused password entry";
      context = inserter.read_field_context(ContextRequest{std::nullopt, 100, 100});
    }
    ASSERT_FALSE(context.has_value());
    EXPECT_TRUE(context.error().is<InsertionError::SecureField>()) << to_string(context.error());
    EXPECT_EQ(keyboard->copies, copies);
    EXPECT_EQ(clipboard->pasteboard_change_count(), count);
    EXPECT_EQ(user_clipboard(), "the user's own");
  }
}

}  // namespace
}  // namespace vesk_platform
