/*
 * Checks when a permission row shows the service's advice in place of its usual subtitle, and that
 * the permission key changes with that advice. The advice lives in the permissions state, one
 * optional text per permission, and both the row and the key are worked out from the state alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ui/settings/general_blocks.h"
#include "app/ui/settings/permission_row.h"
#include "app/ui/widgets/tests/view_fixture.h"

namespace murmel_app::ui::settings {
namespace {

using state::MicCheck;
using state::UiState;
using widgets::testing::texts_of;

constexpr std::string_view COMMAND = "Run: gsettings set org.gnome.desktop.interface toolkit-accessibility true";
constexpr std::string_view INSTALL = "Install pavucontrol (PulseAudio Volume Control) to allow the microphone";

// What a row shows once the service has told it what to do by hand: the advice takes the
// subtitle's place while the permission is missing, and goes once it is allowed.
TEST(PermissionHelp, TakesTheSubtitlesPlaceUntilThePermissionIsAllowed) {
  struct Case {
    const char* name;
    PermissionKind kind;
    state::Permissions permissions;
    bool test_running;
    std::vector<std::string> texts;
  };
  state::Permissions accessibility_off{false, true, MicCheck::Working, {}};
  // `help` is indexed by permission kind: 1 is Accessibility, and 0, used below, is the
  // Microphone.
  accessibility_off.help[1] = std::string(COMMAND);
  // The copy keeps its help text, so the case built from it shows that an allowed row ignores the
  // advice even when it is still there.
  state::Permissions accessibility_on = accessibility_off;
  accessibility_on.accessibility = true;
  state::Permissions silent{true, true, MicCheck::SilenceSeen, {}};
  silent.help[0] = std::string(INSTALL);
  state::Permissions working = silent;
  working.microphone = MicCheck::Working;
  // Advice also gives way while a microphone test runs: the same silent state shows the install
  // text when idle and the usual subtitle when listening.
  const std::vector<Case> cases = {
      {"accessibility still off", PermissionKind::Accessibility, accessibility_off, false,
       {"Accessibility", std::string(COMMAND), "Allow"}},
      {"accessibility turned on", PermissionKind::Accessibility, accessibility_on, false,
       {"Accessibility", "Types the text where your cursor is.", "Allowed"}},
      {"microphone silent, no sound settings", PermissionKind::Microphone, silent, false,
       {"Microphone", std::string(INSTALL), "Test again"}},
      {"microphone test under way", PermissionKind::Microphone, silent, true,
       {"Microphone", "Hears you only while you hold your shortcut.", "Listening…"}},
      {"microphone heard since", PermissionKind::Microphone, working, false,
       {"Microphone", "Hears you only while you hold your shortcut.", "Allowed"}},
  };
  // Left without a sender, since the rows are only read here and nothing is pressed.
  UiHandle handle;
  for (const Case& c : cases) {
    // Adds the case's name to any failure reported within this pass of the loop.
    SCOPED_TRACE(c.name);
    UiState shown;
    shown.permissions = c.permissions;
    shown.microphone_test_running = c.test_running;
    EXPECT_EQ(texts_of(permission_row(shown, c.kind, 0, view::LIGHT_PALETTE, handle)), c.texts);
  }
}

TEST(PermissionHelp, ANewTextRedrawsTheRows) {
  UiState shown;
  const std::string plain = permission_key(shown);
  shown.permissions.help[1] = std::string(COMMAND);
  const std::string with_command = permission_key(shown);
  // Moves the text from slot 1 to slot 0. A key that merely joined the texts would come out the
  // same for both, and the rows would not be redrawn.
  shown.permissions.help[1].reset();
  shown.permissions.help[0] = std::string(COMMAND);
  EXPECT_NE(with_command, plain);
  EXPECT_NE(permission_key(shown), with_command) << "the same text on another row";
}

}  // namespace
}  // namespace murmel_app::ui::settings
