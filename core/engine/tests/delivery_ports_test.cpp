/*
 * Checks the two adapters that stand between the engine's ports and the platform's inserter and
 * clipboard, using in-process versions of both. One test maps a table of platform errors to the
 * engine's smaller set of kinds. The other two drive a port through success and refusal in turn,
 * then look at what it remembers or reports. Their steps build on each other, because port and
 * platform object keep their state between calls.
 */
#include <gtest/gtest.h>

#include "core/engine/delivery.h"
#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_inserter.h"

namespace murmel {
namespace {

using vesk_platform::InsertionError;

// Several platform errors share one engine kind: an unknown secure state counts as SecureField,
// just like a known password field, and Elevated joins Unavailable under NotAccepted. The last two
// rows carry their text in Other, so the wording is compared too.
TEST(DeliveryPorts, PlatformErrorsBecomeTheEnginesKinds) {
  const vesk_platform::FocusTarget target{"com.example.app", std::nullopt, 3};
  const std::vector<std::pair<InsertionError, InsertError>> cases = {
      {InsertionError{InsertionError::SecureField{target}}, InsertError{InsertError::SecureField{}}},
      {InsertionError{InsertionError::SecureEventInput{}}, InsertError{InsertError::SecureField{}}},
      {InsertionError{InsertionError::SecureStateUnknown{target}}, InsertError{InsertError::SecureField{}}},
      {InsertionError{InsertionError::NoFocus{}}, InsertError{InsertError::NoFocus{}}},
      {InsertionError{InsertionError::FocusMoved{}}, InsertError{InsertError::NoFocus{}}},
      {InsertionError{InsertionError::Elevated{target}}, InsertError{InsertError::NotAccepted{}}},
      {InsertionError{InsertionError::Unavailable{}}, InsertError{InsertError::NotAccepted{}}},
      {InsertionError{InsertionError::ModifiersHeld{}},
       InsertError{InsertError::Other{"modifier keys are still held; release them and try again"}}},
      {InsertionError{InsertionError::AllFailed{}}, InsertError{InsertError::Other{"every strategy failed: []"}}},
  };
  for (const auto& [platform, engine] : cases) EXPECT_EQ(to_insert_error(platform), engine) << to_string(platform);
}

TEST(DeliveryPorts, TheInsertionPortKeepsTheLastSuccessOnly) {
  auto inserter = std::make_shared<vesk_platform::InProcessTextInserter>();
  PlatformInsertionPort port(inserter);
  // A port that has inserted nothing reports {2, 0}, the same value that take_confirmation()
  // leaves behind below.
  EXPECT_EQ(port.last_insertion(), (LastInsertion{2, 0}));

  vesk_platform::SimulatedField field;
  field.target.app_id = "com.example.notes";
  field.secure = vesk_platform::SecureState::Undetermined;  // pasted, not verified
  inserter->set_focus(field);
  ASSERT_TRUE(port.insert_text("hello").has_value());
  EXPECT_EQ(port.last_insertion(), (LastInsertion{0, 2}));

  field.secure = vesk_platform::SecureState::SecureTextField;
  inserter->set_focus(field);
  auto refused = port.insert_text("secret");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(to_string(refused.error()), "the focused field is a password or secure field");
  // The refusal does not touch the record: it still describes the paste of "hello".
  EXPECT_EQ(port.last_insertion(), (LastInsertion{0, 2}));

  field.secure = vesk_platform::SecureState::Clear;
  inserter->set_focus(field);
  ASSERT_TRUE(port.insert_text("typed").has_value());
  EXPECT_EQ(port.last_insertion(), (LastInsertion{1, 0}));
  // Hands out the first number of {1, 0} and resets the record, so one insertion is not confirmed
  // twice.
  EXPECT_EQ(port.take_confirmation(), 1);
  EXPECT_EQ(port.last_insertion(), (LastInsertion{2, 0}));
}

TEST(DeliveryPorts, TheClipboardPortGivesTheErrorText) {
  auto clipboard = std::make_shared<vesk_platform::InProcessClipboard>();
  PlatformClipboardPort port(clipboard);
  ASSERT_TRUE(port.copy_to_clipboard("kept").has_value());
  EXPECT_EQ(clipboard->text(), "kept");
  // From here on writes fail, and the text copied earlier has to survive the failed one.
  clipboard->refuse_writes(vesk_platform::ClipboardError{vesk_platform::ClipboardError::NotAvailable{}});
  auto refused = port.copy_to_clipboard("other");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "clipboard is not available on this host; install a host adapter that implements it");
  EXPECT_EQ(clipboard->text(), "kept");
}

}  // namespace
}  // namespace murmel
