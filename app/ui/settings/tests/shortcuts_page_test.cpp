/*
 * Tests the shortcuts page from its helpers up to the mounted rows. The picker's options, the edit
 * functions and the problem banner are first called directly, then the page is pressed like a user
 * would press it. The edit functions work on one signal holding the shortcut lists of the modes,
 * and that signal is what the settings watch reads. The last test joins the two and shows that
 * repeating an edit writes the signal but sends no save.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/service/service_event.h"
#include "app/ui/settings/settings_watch.h"
#include "app/ui/settings/shortcuts_page.h"
#include "app/ui/widgets/tests/view_fixture.h"

namespace murmel_app::ui::settings {
namespace {

using murmel::CharKey;
using murmel::NamedKey;
using murmel::Shortcut;
using murmel::Shortcuts;
using murmel::Trigger;
using vesk_ui::Element;
using widgets::testing::has_text;
using widgets::testing::MountedView;
using widgets::testing::texts_of;

// Refer to entries of the mode table by position, so a change of its order would make these tests
// edit another list.
const ShortcutMode& DICTATE = SHORTCUT_MODES[0];
const ShortcutMode& TRANSLATE = SHORTCUT_MODES[1];

class ShortcutsTest : public ::testing::Test {
 protected:
  // The handle is left empty, as these tests read no service events; the edits start from default
  // settings.
  PageContext context{{}, vesk_ui::Signal<state::UiState>{state::UiState{}}, view::LIGHT_PALETTE, 0,
                      seed_settings_edits(murmel::Settings{})};
  // Refers into context, so it has to be declared after it: members are initialised in the order
  // of their declaration.
  vesk_ui::Signal<Shortcuts>& shortcuts = context.edits.shortcuts;
};

TEST(ShortcutChoices, ThePickerOffersTheChordsNotListedInTableOrder) {
  const std::vector<SelectOption> options =
      chord_options({Shortcut{{NamedKey::Fn}, Trigger::Hold}, Shortcut{{NamedKey::Fn, NamedKey::Space}, Trigger::Toggle}});
  std::vector<std::string> ids;
  // The ids are compared as a list, so the order is checked as well as the choice.
  for (const SelectOption& option : options) ids.push_back(option.value);
  EXPECT_EQ(ids, (std::vector<std::string>{"fn-lshift", "ropt", "rcmd", "rctrl", "ctrl-shift-space", "opt-space"}));
  // Labelled as a PC keyboard names the keys, a right-hand modifier with its side.
  std::vector<std::string> labels;
  for (const SelectOption& option : options) labels.push_back(option.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Fn Shift", "Right Alt", "Right Super", "Right Ctrl", "Ctrl Shift Space",
                                              "Alt Space"}));

  std::vector<Shortcut> everything;
  // The chords are listed with Hold throughout, and none comes back as an option under another
  // trigger.
  for (const OfferedChord& chord : offered_chords()) everything.push_back(Shortcut{chord.keys, Trigger::Hold});
  EXPECT_TRUE(chord_options(everything).empty());
}

TEST(ShortcutChoices, EditsNotifyOnEveryCallAndChangeOnlyWhatTheyName) {
  const vesk_ui::Signal<Shortcuts> edit{Shortcuts{}};
  // Counted relative to this value, because creating the signal may already have moved the
  // counter.
  const std::uint64_t writes = edit.cell()->write_count;
  add_shortcut(edit, TRANSLATE, "fn");  // listed under dictate only: each mode has its own list
  add_shortcut(edit, TRANSLATE, "fn");  // already listed: the same record again
  add_shortcut(edit, TRANSLATE, "nope");
  toggle_shortcut_trigger(edit, DICTATE, 0);
  // There is no entry 7. The record stays as it is but is still written, and the same goes for the
  // removal below.
  toggle_shortcut_trigger(edit, DICTATE, 7);
  remove_shortcut(edit, DICTATE, 7);
  // Six calls and five writes: two additions of "fn", two trigger changes and one removal write,
  // while "nope" does not.
  EXPECT_EQ(edit.cell()->write_count, writes + 5) << "an unknown chord id writes nothing";
  Shortcuts expected;
  expected.translate.push_back(Shortcut{{NamedKey::Fn}, Trigger::Hold});
  expected.dictate[0].trigger = Trigger::Toggle;
  EXPECT_EQ(edit.get_untracked(), expected);
  // The default dictate list holds one chord, and removing it may leave the list empty.
  remove_shortcut(edit, DICTATE, 0);
  EXPECT_TRUE(edit.get_untracked().dictate.empty());
}

TEST(ShortcutProblems, OneBannerForAllProblemsAndNothingWithoutThem) {
  EXPECT_TRUE(texts_of(shortcut_problems_block(shortcut_problems_key({}), view::LIGHT_PALETTE, 0)).empty());
  // The problems are joined into one text with "; " between them, and the block takes that text in
  // place of the list. No problems give a text that draws nothing.
  const std::string key = shortcut_problems_key({"Fn is not a key here", "Right Alt is taken"});
  EXPECT_TRUE(has_text(texts_of(shortcut_problems_block(key, view::LIGHT_PALETTE, 0)),
                       "These shortcuts cannot be used yet: Fn is not a key here; Right Alt is taken"));
}

TEST_F(ShortcutsTest, RowsSwitchTheirModeAndARefusedChordIsDimmedButStillEditable) {
  Shortcuts shown;
  shown.dictate = {Shortcut{{NamedKey::RightControl}, Trigger::Hold}, Shortcut{{CharKey{U'a'}, CharKey{U'b'}}, Trigger::Hold}};
  // The chords come from the edits and the problems from the state, so both have to be set to get
  // a refused row.
  shortcuts.set(shown);
  state::UiState with_problem;
  with_problem.shortcut_problems = {"a b cannot be held"};
  context.ui_state.set(with_problem);
  MountedView view(view::LIGHT_PALETTE, shortcuts_page(context), 720.0f, 1400.0f);
  EXPECT_TRUE(has_text(texts_of(view.element("shortcuts.problems")), "These shortcuts cannot be used yet: a b cannot be held"));
  EXPECT_EQ(view.node("shortcut.Dictate.0").height(), SHORTCUT_ROW_HEIGHT);
  EXPECT_TRUE(view.has("add.Ask anything"));
  // The row that works has an opacity of 1 set outright, so the check compares with a value and
  // not with an unset style.
  EXPECT_EQ(view.element("shortcut.Dictate.0.keys").style.opacity(), std::optional<float>(1.0f));
  EXPECT_EQ(view.element("shortcut.Dictate.1.keys").style.opacity(), std::optional<float>(0.5f));

  view.press("shortcut.Dictate.0.mode");
  EXPECT_TRUE(has_text(texts_of(view.element("shortcut.Dictate.0")), "Tap to toggle"));
  // The refused row takes presses like the other one: its trigger changes here and the row is
  // removed after that.
  view.press("shortcut.Dictate.1.mode");
  EXPECT_EQ(shortcuts.get_untracked().dictate[1].trigger, Trigger::Toggle);
  view.press("shortcut.Dictate.1.remove");
  EXPECT_EQ(shortcuts.get_untracked().dictate.size(), 1U);

  context.ui_state.set(state::UiState{});
  view.frame();
  // The element stays in the tree without any text, so looking it up by name still works once the
  // problems are gone.
  EXPECT_TRUE(texts_of(view.element("shortcuts.problems")).empty());
}

TEST(ShortcutChoices, AChordAddedTwiceIsSavedOnce) {
  const murmel::Settings stored;
  auto [sender, inbox] = service_inbox();
  UiHandle handle;
  handle.inbox = sender;
  const SettingsEdits edits = seed_settings_edits(stored);
  const vesk_ui::Signal<std::string> watch = settings_watch(stored, edits, handle);
  // Runs the watch by reading it and then drains the inbox, in that order; drained first, a save
  // would not show up until the next call.
  const auto saved = [&] {
    std::vector<murmel::Settings> sent;
    (void)watch.get_untracked();
    while (auto event = inbox.try_recv()) {
      if (auto* save = std::get_if<ServiceEvent::SaveSettings>(&event->kind)) sent.push_back(save->settings);
    }
    return sent;
  };
  (void)saved();
  add_shortcut(edits.shortcuts, DICTATE, "rctrl");
  const std::vector<murmel::Settings> first = saved();
  ASSERT_EQ(first.size(), 1U);
  // A new chord goes to the end of the list, after the default one, and "rctrl" brings the Hold
  // trigger with it.
  EXPECT_EQ(first[0].shortcuts.dictate.back(), (Shortcut{{NamedKey::RightControl}, Trigger::Hold}));
  // This writes the signal again and the watch may run, but the composed record equals the one
  // sent last.
  add_shortcut(edits.shortcuts, DICTATE, "rctrl");
  EXPECT_TRUE(saved().empty()) << "the same record again is not sent";
}

}  // namespace
}  // namespace murmel_app::ui::settings
