/*
 * These tests pin the exact wording that to_string gives for insertion and clipboard errors, and
 * the size check that guards clipboard images. Errors are built directly from their kinds, so no
 * inserter or clipboard is involved. Because whole strings are compared, a change to any of these
 * messages has to be made here too.
 */
#include <gtest/gtest.h>

#include "framework/platform/clipboard.h"
#include "framework/platform/insertion_error.h"

namespace vesk_platform {
namespace {

const FocusTarget kSecureFieldTarget{"com.example.notes", "Notes", 42};

TEST(InsertionErrorText, EachKindShowsItsFixedText) {
  using E = InsertionError;
  // Messages about a field name it by its application id alone; the display name "Notes" does not
  // appear. A list of attempts that is empty still prints its brackets.
  const std::vector<std::pair<E, std::string>> cases = {
      {E{E::NoFocus{}}, "no application or text element has keyboard focus"},
      {E{E::SecureField{kSecureFieldTarget}},
       "the focused field in com.example.notes is a password or secure input field; text is not inserted there"},
      {E{E::SecureStateUnknown{FocusTarget{"pid:77", {}, 77}}},
       "whether the focused field in pid:77 is a password field could not be determined, so it is not read"},
      {E{E::PermissionMissing{Permission::Accessibility}},
       "the Accessibility permission is not granted; turn on assistive technologies in the desktop's accessibility "
       "settings (the AT-SPI accessibility bus must be running)"},
      {E{E::PermissionMissing{Permission::InputMonitoring}},
       "the Input Monitoring permission is not granted; grant it in the desktop's settings"},
      {E{E::SecureEventInput{}},
       "secure keyboard entry is on (another program, such as a password prompt or a screen locker, holds the "
       "keyboard); close it to insert text"},
      {E{E::Unavailable{SessionKind::Wayland}}, "text insertion is unavailable in this session (Wayland)"},
      {E{E::EmptyText{}}, "the text to insert is empty"},
      {E{E::AllFailed{}}, "every strategy failed: []"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(to_string(error), text);
}

TEST(InsertionErrorText, AttemptsUseTheRecordNotationWithEscapedReasons) {
  InsertionError error{InsertionError::AllFailed{{
      {InsertionStrategy::Accessibility, "the focused element's selected text is not settable"},
      {InsertionStrategy::ClipboardPaste, "clipboard: say \"no\"\\\n\x1b"},
      {SelectionStrategy::ClipboardCopy, "x"},
  }}};
  EXPECT_EQ(to_string(error),
            "every strategy failed: [StrategyAttempt { strategy: Insert(Accessibility), reason: \"the focused "
            "element's selected text is not settable\" }, StrategyAttempt { strategy: Insert(ClipboardPaste), reason: "
            "\"clipboard: say \\\"no\\\"\\\\\\n\\u{1b}\" }, StrategyAttempt { strategy: Select(ClipboardCopy), "
            "reason: \"x\" }]");
}

TEST(ClipboardErrorText, KindsAndImageSizeCheck) {
  EXPECT_EQ(to_string(ClipboardError{ClipboardError::NotAvailable{}}),
            "clipboard is not available on this host; install a host adapter that implements it");
  EXPECT_EQ(to_string(ClipboardError{ClipboardError::PermissionDenied{"reading", "denied by policy"}}),
            "clipboard permission denied for reading: denied by policy");
  // The first argument, "failed", is not part of the message; only the second one is shown.
  EXPECT_EQ(to_string(ClipboardError::platform("failed", "the pasteboard rejected the text")),
            "clipboard: the pasteboard rejected the text");

  // 2 x 3 pixels at four bytes each need exactly 24 bytes.
  EXPECT_TRUE(ClipboardImage::make(std::vector<std::uint8_t>(2 * 3 * 4), 2, 3).has_value());
  // Each row must be refused. In the 0x5 row the byte count matches the needed 0, so a zero side
  // is refused in its own right. In the last row the true size is near 2^66, beyond 64 bits; it is
  // reported as the largest 64-bit value, so the product must saturate and not wrap round to a
  // small number that a short buffer could satisfy.
  const struct {
    std::size_t bytes;
    std::uint32_t w, h;
    const char* text;
  } bad[] = {
      {23, 2, 3, "clipboard: a 2x3 image needs 24 RGBA bytes, got 23"},
      {15, 2, 2, "clipboard: a 2x2 image needs 16 RGBA bytes, got 15"},
      {0, 0, 5, "clipboard: a 0x5 image needs 0 RGBA bytes, got 0"},
      {4, 0xFFFFFFFF, 0xFFFFFFFF, "clipboard: a 4294967295x4294967295 image needs 18446744073709551615 RGBA bytes, got 4"},
  };
  for (const auto& c : bad) {
    auto image = ClipboardImage::make(std::vector<std::uint8_t>(c.bytes), c.w, c.h);
    ASSERT_FALSE(image.has_value());
    EXPECT_EQ(to_string(image.error()), c.text);
  }
}

}  // namespace
}  // namespace vesk_platform
