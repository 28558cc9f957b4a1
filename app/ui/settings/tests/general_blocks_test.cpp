/*
 * Checks the blocks of the general settings page from two sides: the string keys derived from the
 * UI state, and the elements built from those keys or from the state itself. Because the keys are
 * plain text, a block can be tested with a literal such as "usb\tUSB Mic\n" and no state behind
 * it. Where only the texts matter, the built tree is read directly; where a later Signal change or
 * the host's styling matters, the element is mounted and frames are run. Button presses are
 * checked at the far end, by draining the service inbox.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "app/service/service_event.h"
#include "app/ui/settings/general_blocks.h"
#include "app/ui/settings/permission_row.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/view/level_bars.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/text_widgets.h"
#include "app/ui/widgets/tests/view_fixture.h"

namespace murmel_app::ui::settings {
namespace {

using state::MicCheck;
using state::UiState;
using vesk_ui::Element;
using widgets::testing::Layout;
using widgets::testing::texts_of;

// The language index handed to the blocks; 0 selects the English strings that the expectations
// spell out.
constexpr std::uint8_t ENGLISH = 0;

// The key is ten times the level, rounded to nearest with halves going up: 0.04 gives 0.4 and so
// 0, 0.06 gives 0.6 and so 1, 0.25 gives 2.5 and so 3. Negative levels and NaN become 0, and 1e12
// stops at the largest 32-bit unsigned value. The range has to be settled before any conversion,
// since casting NaN or an out-of-range float to an integer is undefined in C++.
TEST(GeneralKeys, LevelKeyIsTheRoundedTenthHeldToItsRange) {
  struct Case {
    float level;
    const char* key;
  };
  for (const Case& c : {Case{0.04f, "0"}, Case{0.06f, "1"}, Case{0.25f, "3"}, Case{-0.3f, "0"},
                        Case{std::numeric_limits<float>::quiet_NaN(), "0"}, Case{1e12f, "4294967295"}}) {
    EXPECT_EQ(level_key(c.level), c.key) << c.level;
  }
}

TEST(GeneralKeys, EachKeyFollowsOnlyItsOwnFields) {
  const vesk_ui::Signal<UiState> ui_state{UiState{}};
  const GeneralKeys keys = general_keys(ui_state);
  const std::string permissions = keys.permissions.get_untracked();
  EXPECT_EQ(keys.microphones.get_untracked(), "");
  // Edits are made on a copy and reach the keys only when the whole state is set again.
  UiState changed = ui_state.get_untracked();
  changed.microphone_test_running = true;
  changed.microphones = {{"usb", "USB Mic", false}, {"hdmi", "HDMI", true}};
  changed.notices = {"newest", "older"};
  ui_state.set(changed);
  EXPECT_NE(keys.permissions.get_untracked(), permissions);
  // The device key holds an id, a tab, a name and a newline per device. The third value of a
  // device is left out: it differs between these two, yet nothing in the text shows it.
  EXPECT_EQ(keys.microphones.get_untracked(), "usb\tUSB Mic\nhdmi\tHDMI\n");
  EXPECT_EQ(keys.notices.get_untracked(), "newest\nolder");
  // The level was not touched, so its key stays put while the other three move.
  EXPECT_EQ(keys.level.get_untracked(), "0");

  changed.permissions.input_monitoring = true;
  // Read again after the first change was set, so that input_monitoring is the only difference
  // between the two keys compared.
  const std::string before = keys.permissions.get_untracked();
  ui_state.set(changed);
  EXPECT_NE(keys.permissions.get_untracked(), before);
}

// An empty device key still yields one option, the system default, whose value is the empty
// string.
TEST(MicrophoneBlock, ListsSystemDefaultThenTheDevicesAndShowsTheChosenOne) {
  EXPECT_EQ(microphone_options("", ENGLISH).size(), 1U);
  EXPECT_EQ(microphone_options("", ENGLISH)[0].label, "System default");
  EXPECT_EQ(microphone_options("", ENGLISH)[0].value, "");

  // Lines without a tab and empty lines are skipped: of the four lines here two are devices, which
  // with the default in front makes three options.
  const std::vector<SelectOption> options = microphone_options("usb\tUSB Mic\nno tab here\n\nhdmi\tHDMI\n", ENGLISH);
  ASSERT_EQ(options.size(), 3U);
  EXPECT_EQ(options[1].value, "usb");
  EXPECT_EQ(options[2].label, "HDMI");
  EXPECT_EQ(chosen_label(options, "usb"), "USB Mic");
  EXPECT_EQ(chosen_label(options, ""), "System default");
  EXPECT_EQ(chosen_label(options, "unplugged"), "") << "a saved device that is gone shows no label";
}

// The options are fixed when the select is built; only the value Signal is written, from outside
// the control, and the label has to follow after a frame.
TEST(MicrophoneBlock, TheShownLabelFollowsOutsideChangesOfTheValue) {
  const vesk_ui::Signal<std::string> value{std::string("usb")};
  widgets::testing::MountedView view(
      view::LIGHT_PALETTE,
      popup_select("mic", "Microphone", microphone_options("usb\tUSB Mic\n", ENGLISH), value, std::nullopt, view::LIGHT_PALETTE));
  // Looks the element up anew on each call, so it reads the tree as the latest frame left it.
  const auto shown = [&] { return texts_of(view.element("mic")); };
  EXPECT_EQ(shown(), std::vector<std::string>{"USB Mic"});
  value.set("");
  view.frame();
  EXPECT_EQ(shown(), std::vector<std::string>{"System default"});
  value.set("unplugged");
  view.frame();
  // An unknown value leaves the label element in place with empty text, hence one empty string and
  // not an empty list.
  EXPECT_EQ(shown(), std::vector<std::string>{""});
}

// The first Text element of the tree reading `text`, depth first; none when there is none.
const Element* text_element(const Element& tree, std::string_view text) {
  // A node is tested before its children. The result points into `tree`, so it may be used only
  // while that tree is alive and unchanged.
  if (const auto* shown = std::get_if<vesk_ui::ElementKind::Text>(&tree.kind.value); shown && shown->value == text) return &tree;
  for (const Element& child : tree.children) {
    if (const Element* found = text_element(child, text)) return found;
  }
  return nullptr;
}

// Mounted as the window mounts them, where the host writes a theme role's type-scale size over an
// element's own every frame: a control's text keeps the size its control gives it.
TEST(ControlTextSizes, EachControlPaintsItsTextAtItsOwnSize) {
  const view::WindowPalette& palette = view::LIGHT_PALETTE;
  const vesk_ui::Signal<std::string> value{std::string()};
  struct Case {
    const char* what;
    Element control;
    const char* text;
    float size;
  };
  Case cases[] = {
      {"picker", popup_select("mic", "Microphone", microphone_options("", ENGLISH), value, std::nullopt, palette),
       "System default", 13.0f},
      {"button", widgets::button("Test again", std::nullopt, widgets::press_action([] {}), widgets::ButtonColouring::Quiet,
                                 palette),
       "Test again", 13.0f},
      {"bound caption", widgets::bound_text(vesk_ui::Signal<std::string>{std::string("3 words")}, view::CAPTION_TEXT,
                                            palette.text_muted),
       "3 words", 11.0f},
  };
  // Taken by mutable reference because each control is moved into its view, which leaves the
  // case's element spent after one use.
  for (Case& c : cases) {
    widgets::testing::MountedView view(palette, std::move(c.control));
    // Run before the size is read, so that the host's per-frame size writes have had their chance
    // to override it.
    view.frame();
    const Element* shown = text_element(view.tree(), c.text);
    ASSERT_NE(shown, nullptr) << c.what;
    EXPECT_EQ(shown->style.font_size(), c.size) << c.what;
  }
}

// A key of "0" and one that is not a number both give an element without children, so bad input
// looks the same as silence.
TEST(LevelMeter, DrawsNothingWhenIdleAndSevenAccentBarsOtherwise) {
  EXPECT_TRUE(texts_of(level_meter("0", view::LIGHT_PALETTE)).empty());
  EXPECT_TRUE(level_meter("0", view::LIGHT_PALETTE).children.empty());
  EXPECT_TRUE(level_meter("not a number", view::LIGHT_PALETTE).children.empty());

  const Element meter = level_meter("1", view::LIGHT_PALETTE);
  const Layout laid(meter, std::make_shared<const vesk_ui::theme::Theme>(theme::app_theme(view::LIGHT_PALETTE)));
  const vesk_ui::LayoutNode& row = laid.node("mic.level");
  EXPECT_EQ(row.width(), 20.0f);
  EXPECT_EQ(row.height(), 16.0f);
  // Both counts are asserted before the loop, which indexes the laid-out children and would read
  // past the end of a shorter list.
  ASSERT_EQ(row.children.size(), view::LEVEL_BAR_COUNT);
  ASSERT_EQ(meter.children.size(), view::LEVEL_BAR_COUNT);
  for (std::size_t index = 0; index < view::LEVEL_BAR_COUNT; ++index) {
    // A weight of 1 gives 0.6 * (1.7 + 3) = 2.82 and a weight of 0.45 gives 0.6 * (0.765 + 3) =
    // 2.259, so the two bounds below also hold the weights to the range 0.45 to 1.
    const float expected = 0.6f * (view::LEVEL_BAR_WEIGHTS[index] * 1.7f + 3.0f);
    EXPECT_NEAR(row.children[index].height(), expected, 1e-4f) << index;
    EXPECT_GE(expected, 2.259f - 1e-3f);
    EXPECT_LE(expected, 2.82f + 1e-3f);
    EXPECT_EQ(row.children[index].width(), 2.0f);
  }
}

// The text lists the newest notice first, so the block keeps the first five lines and drops the
// sixth, "1". With no notices even the heading goes.
TEST(NoticesBlock, ShowsTheFiveNewestUnderAHeadingOrNothing) {
  EXPECT_TRUE(texts_of(notices_block("", view::LIGHT_PALETTE, ENGLISH)).empty());
  const std::vector<std::string> six = texts_of(notices_block("6\n5\n4\n3\n2\n1", view::LIGHT_PALETTE, ENGLISH));
  EXPECT_EQ(six, (std::vector<std::string>{"Notices", "6", "5", "4", "3", "2"}));
  // To the block every newline is a boundary, so text with a line break in it takes two rows.
  const std::vector<std::string> split = texts_of(notices_block("first line\nsecond line", view::LIGHT_PALETTE, ENGLISH));
  EXPECT_EQ(split, (std::vector<std::string>{"Notices", "first line", "second line"}));
}

// Permissions are asked for one at a time: the first one missing offers Allow and those missing
// after it wait. With the microphone working and the other two missing, Accessibility gets Allow
// and Input Monitoring waits. A running test shows Listening only while the microphone is not yet
// allowed.
TEST(PermissionRow, EndsWithWhatTheStateCallsFor) {
  using End = PermissionEnd;
  struct Case {
    const char* what;
    // Filled in the order accessibility, input monitoring, microphone check, which differs from
    // the order of `ends`; mind both when adding a case.
    state::Permissions permissions;
    bool test_running;
    std::array<End, 3> ends;  // Microphone, Accessibility, Input Monitoring
  };
  const std::vector<Case> cases = {
      {"only accessibility missing", {false, true, MicCheck::Working}, false, {End::Allowed, End::Allow, End::Allowed}},
      {"all three missing", {false, false, MicCheck::Unknown}, false, {End::Allow, End::Waiting, End::Waiting}},
      {"microphone allowed", {false, false, MicCheck::Working}, false, {End::Allowed, End::Allow, End::Waiting}},
      {"a microphone test running", {false, false, MicCheck::Unknown}, true, {End::Listening, End::Waiting, End::Waiting}},
      {"a running test on an allowed microphone", {true, true, MicCheck::Working}, true,
       {End::Allowed, End::Allowed, End::Allowed}},
      {"only silence heard", {true, true, MicCheck::SilenceSeen}, false, {End::TestAgain, End::Allowed, End::Allowed}},
      {"microphone denied", {true, false, MicCheck::Denied}, false, {End::Allow, End::Allowed, End::Waiting}},
  };
  for (const Case& c : cases) {
    UiState shown;
    shown.permissions = c.permissions;
    shown.microphone_test_running = c.test_running;
    for (std::size_t index = 0; index < PERMISSION_ORDER.size(); ++index) {
      EXPECT_EQ(permission_end(shown, PERMISSION_ORDER[index]), c.ends[index]) << c.what << ", row " << index;
    }
  }
}

// A press only queues an event on the sender held by the handle, so both rows can be pressed first
// and the inbox read once at the end.
TEST(PermissionRow, ShowsItsTextsAndItsButtonAsksForItsKind) {
  auto [sender, inbox] = service_inbox();
  UiHandle handle;
  handle.inbox = sender;
  UiState shown;
  shown.permissions = {false, true, MicCheck::SilenceSeen};

  const Element microphone = permission_row(shown, PermissionKind::Microphone, ENGLISH, view::LIGHT_PALETTE, handle);
  EXPECT_EQ(texts_of(microphone), (std::vector<std::string>{"Microphone", "Only silence: allow the microphone, then test again",
                                                          "Test again"}));
  widgets::testing::press(widgets::testing::element_named(microphone, "permission.request"));
  // With the microphone working, Accessibility becomes the first permission missing, so its row is
  // the one that offers Allow.
  shown.permissions.microphone = MicCheck::Working;
  const Element accessibility = permission_row(shown, PermissionKind::Accessibility, ENGLISH, view::LIGHT_PALETTE, handle);
  EXPECT_EQ(texts_of(accessibility),
            (std::vector<std::string>{"Accessibility", "Types the text where your cursor is.", "Allow"}));
  widgets::testing::press(widgets::testing::element_named(accessibility, "permission.request"));

  std::vector<std::uint8_t> kinds;
  while (auto event = inbox.try_recv()) {
    if (auto* request = std::get_if<ServiceEvent::RequestPermission>(&event->kind)) kinds.push_back(request->permission);
  }
  // The kinds arrive in the order of the presses: 0 from the Microphone row, 1 from the
  // Accessibility row.
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{0, 1}));

  // The block lists Accessibility, Input Monitoring, then the Microphone.
  const std::vector<std::string> block = texts_of(permissions_block(shown, view::LIGHT_PALETTE, ENGLISH, handle));
  // This display order is not PERMISSION_ORDER, which starts with the Microphone, so a row's place
  // does not tell when its permission is asked for.
  EXPECT_EQ(block, (std::vector<std::string>{"Permissions", "Accessibility", "Types the text where your cursor is.", "Allow",
                                             "Input Monitoring", "Notices when you hold your shortcut.", "Allowed", "Microphone",
                                             "Hears you only while you hold your shortcut.", "Allowed"}));
}

}  // namespace
}  // namespace murmel_app::ui::settings
