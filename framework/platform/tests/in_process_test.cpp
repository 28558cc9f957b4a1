/*
 * These tests drive the in-process text inserter and the in-process clipboard, both of which hold
 * their state in memory. A test builds a simulated field, hands it over with set_focus and then
 * calls insert, read_field_context or capture_selection, and checks the outcome together with the
 * text left in the field. The field's secure state decides how far a call gets: a secure field
 * refuses everything, while an undetermined one refuses reads but still takes a paste. Field
 * offsets count characters, whereas reported ranges count UTF-16 units, so texts with an emoji
 * tell the two apart.
 */
#include <gtest/gtest.h>

#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_inserter.h"

namespace vesk_platform {
namespace {

const FocusTarget kFieldTarget{"com.example.notes", "Notes", 42};

// The caret is a character offset, not a UTF-16 one. The selection length keeps its default, so
// the field has a bare caret until a test sets a length.
SimulatedField field_with(std::string text, std::size_t caret, SecureState secure = SecureState::Clear) {
  SimulatedField f;
  f.target = kFieldTarget;
  f.secure = secure;
  f.text = std::move(text);
  f.selection_start = caret;
  f.window_title = "Draft";
  return f;
}

TEST(InProcessInserter, ReplacesTheSelectionAndReportsTheRangeInUtf16Units) {
  InProcessTextInserter inserter;
  auto f = field_with("a😀 old end", 3);  // the emoji is two UTF-16 units
  f.selection_length = 3;
  inserter.set_focus(f);

  auto outcome = inserter.insert("new");
  ASSERT_TRUE(outcome.has_value()) << to_string(outcome.error());
  EXPECT_EQ(outcome->strategy, InsertionStrategy::Accessibility);
  EXPECT_TRUE(outcome->verified);
  // The selection starts at character 3, after 'a', the emoji and a space. Those take 1 + 2 + 1 =
  // 4 UTF-16 units, so the range starts at 4; its length 3 is that of "new", not of the replaced
  // "old".
  EXPECT_EQ(outcome->inserted_range, (Utf16Range{4, 3}));
  EXPECT_EQ(outcome->target, kFieldTarget);
  EXPECT_EQ(inserter.field()->text, "a😀 new end");
  EXPECT_EQ(inserter.inserted(), std::vector<std::string>{"new"});
}

TEST(InProcessInserter, RefusalsAndStrategyFallThrough) {
  {
    InProcessTextInserter inserter;
    EXPECT_EQ(inserter.insert("x").error(), InsertionError{InsertionError::NoFocus{}});
    EXPECT_EQ(inserter.focus_target().error(), InsertionError{InsertionError::NoFocus{}});
    inserter.set_focus(field_with("", 0));
    // The refusal concerns the text to insert; that the field itself is empty plays no part. Focus
    // is set first so that NoFocus cannot be the answer.
    EXPECT_EQ(inserter.insert("").error(), InsertionError{InsertionError::EmptyText{}});
  }
  {
    InProcessTextInserter inserter;
    inserter.set_focus(field_with("secret", 0, SecureState::SecureTextField));
    EXPECT_EQ(inserter.insert("x").error(), InsertionError{InsertionError::SecureField{kFieldTarget}});
    // Secure input is a state of the keyboard rather than of one field, so its error carries no
    // target, unlike the SecureField error above.
    inserter.set_focus(field_with("", 0, SecureState::SecureInputOn));
    EXPECT_EQ(inserter.insert("x").error(), InsertionError{InsertionError::SecureEventInput{}});
    // Refused texts must not show up in the record of inserted ones.
    EXPECT_TRUE(inserter.inserted().empty());
  }
  {
    // An undetermined field is never touched through the accessibility interface; the paste goes
    // in but cannot be verified.
    InProcessTextInserter inserter;
    inserter.set_focus(field_with("", 0, SecureState::Undetermined));
    auto outcome = inserter.insert("hi");
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->strategy, InsertionStrategy::ClipboardPaste);
    EXPECT_FALSE(outcome->verified);
    EXPECT_TRUE(outcome->secure_state_unknown);
    EXPECT_FALSE(outcome->inserted_range.has_value());
  }
  {
    // The paste strategy is left out of the list, because it would succeed and hide the reasons of
    // the other two. The error lists the attempts in the order they were tried.
    InProcessTextInserter inserter({InsertionStrategy::Accessibility, InsertionStrategy::UnicodeKeystrokes});
    auto f = field_with("", 0);
    f.accepts_text = false;
    inserter.set_focus(f);
    auto error = inserter.insert("hi");
    ASSERT_FALSE(error.has_value());
    EXPECT_EQ(error.error(),
              (InsertionError{InsertionError::AllFailed{{
                  {InsertionStrategy::Accessibility, "the focused element's selected text is not settable"},
                  {InsertionStrategy::UnicodeKeystrokes, "keystroke synthesis is not available on this platform"},
              }}}));
  }
}

TEST(InProcessInserter, ReadBackNeverReadsASecureOrUndeterminedField) {
  InProcessTextInserter inserter;
  const auto request = ContextRequest::leading(4000);
  const std::vector<std::pair<SecureState, InsertionError>> refused = {
      {SecureState::SecureTextField, InsertionError{InsertionError::SecureField{kFieldTarget}}},
      {SecureState::SecureInputOn, InsertionError{InsertionError::SecureEventInput{}}},
      {SecureState::Undetermined, InsertionError{InsertionError::SecureStateUnknown{kFieldTarget}}},
  };
  for (const auto& [state, error] : refused) {
    auto f = field_with("password1", 0, state);
    // Four characters are selected so that capture_selection has something to return. With a bare
    // caret a NothingSelected error could mask a secure check that was skipped.
    f.selection_length = 4;
    inserter.set_focus(f);
    EXPECT_EQ(inserter.read_field_context(request).error(), error);
    EXPECT_EQ(inserter.capture_selection().error(), error);
  }
  inserter.set_focus(std::nullopt);
  EXPECT_EQ(inserter.read_field_context(request).error(), InsertionError{InsertionError::NoFocus{}});
}

TEST(InProcessInserter, ReadBackCutsByCharacters) {
  InProcessTextInserter inserter;
  inserter.set_focus(field_with("我們寫了 text", 2));

  auto whole = inserter.read_field_context(ContextRequest::leading(4000));
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->target.app_id, "com.example.notes");
  EXPECT_EQ(whole->window_title, "Draft");
  EXPECT_EQ(whole->leading_text, "我們寫了 text");
  EXPECT_FALSE(whole->leading_truncated);
  // A leading-only request leaves the text before the caret unset, rather than empty.
  EXPECT_FALSE(whole->text_before.has_value());

  // The range asks for units 1 and 2, the 5 caps the text before the caret and the 3 caps the
  // leading text. The leading text is cut to three characters and flagged. The text before the
  // caret at 2 is only two characters, within its cap, and it follows the caret, not the start of
  // the range, which would give one character.
  ContextRequest request{Utf16Range{1, 2}, 5, 3};
  auto cut = inserter.read_field_context(request);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->leading_text, "我們寫");
  EXPECT_TRUE(cut->leading_truncated);
  EXPECT_EQ(cut->text_before, "我們");
  EXPECT_FALSE(cut->before_truncated);
  EXPECT_EQ(cut->range_text, "們寫");
  EXPECT_FALSE(cut->range_truncated);

  auto f = field_with("abc", 0);
  // An unreadable text does not fail the call: the context comes back with its leading text unset,
  // which a caller can tell from an empty field.
  f.text_readable = false;
  inserter.set_focus(f);
  auto no_text = inserter.read_field_context(ContextRequest::leading(4000));
  ASSERT_TRUE(no_text.has_value());
  EXPECT_FALSE(no_text->leading_text.has_value());
}

TEST(InProcessInserter, SelectionCapture) {
  InProcessTextInserter inserter;
  auto f = field_with("hello world", 6);
  inserter.set_focus(f);
  EXPECT_EQ(inserter.capture_selection().error(), InsertionError{InsertionError::NothingSelected{}});
  // The same caret with a length of 5 covers characters 6 to 10, "world"; with no length the
  // capture was refused.
  f.selection_length = 5;
  inserter.set_focus(f);
  auto capture = inserter.capture_selection();
  ASSERT_TRUE(capture.has_value());
  EXPECT_EQ(capture->text, "world");
}

TEST(InProcessClipboard, WritesReplaceAndRefusalsLeaveTheContents) {
  InProcessClipboard clipboard;
  EXPECT_EQ(clipboard.read_text().error(), ClipboardError{ClipboardError::Empty{}});
  ASSERT_TRUE(clipboard.write_text("one").has_value());
  EXPECT_EQ(clipboard.read_text().value(), "one");

  // The refusal stays in force until it is cleared with nullopt below, and a refused write must
  // keep the earlier text.
  clipboard.refuse_writes(ClipboardError::platform("failed", "the pasteboard rejected the text"));
  auto refused = clipboard.write_text("two");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(to_string(refused.error()), "clipboard: the pasteboard rejected the text");
  EXPECT_EQ(clipboard.text(), "one");

  clipboard.refuse_writes(std::nullopt);
  // One RGBA pixel takes four bytes, so this is the smallest image that make accepts.
  auto image = ClipboardImage::make(std::vector<std::uint8_t>(4, 255), 1, 1).value();
  ASSERT_TRUE(clipboard.write_image(image).has_value());
  EXPECT_EQ(clipboard.read_image().value(), image);
  // Writing an image replaces the whole contents, so the earlier text is gone rather than kept
  // beside it.
  EXPECT_FALSE(clipboard.text().has_value());
}

}  // namespace
}  // namespace vesk_platform
