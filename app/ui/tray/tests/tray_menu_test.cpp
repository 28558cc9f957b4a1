/*
 * Checks the tray menu in its two stages: the row model computed from a state snapshot, then the
 * host's menu items made from that model. Tests start from `ready_state`, change what they need
 * and build the model afresh. Comments and messages count rows from one, while indexing into the
 * model counts from zero. The last test covers the shared action objects that link items to
 * commands.
 */
#include "app/ui/tray/tray_menu.h"

#include <any>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ui/tray/tests/ready_state.h"

namespace murmel_app::ui::tray {
namespace {

using murmel::NamedKey;
using murmel::Shortcut;
using state::MicCheck;
using state::UiState;

// Takes a row number counted from one, so zero is not a valid argument. A separator has no label,
// and `value` throws for it.
const std::string& label(const TrayMenuModel& model, std::size_t row_number) {
  return model.at(row_number - 1).label.value();
}

// Every row's label in order, empty for a separator.
std::vector<std::string> labels(const TrayMenuModel& model) {
  std::vector<std::string> texts;
  for (const auto& row : model) texts.push_back(row.label.value_or(""));
  return texts;
}

// Ten commands and three separators make the thirteen rows. The two kinds are collected apart, so
// a failure tells a wrong command order from a misplaced separator.
TEST(TrayMenuModel, HasThirteenRowsInOrder) {
  const auto model = tray_menu_model(ready_state());
  ASSERT_EQ(model.size(), TRAY_ROW_COUNT);
  const std::vector<MenuCommand> commands = {
      MenuCommand::StatusRow,  MenuCommand::DictateRow,  MenuCommand::TranslateRow, MenuCommand::AskRow,
      MenuCommand::CopyLast,   MenuCommand::OpenAccount, MenuCommand::OpenHistory,  MenuCommand::OpenSettings,
      MenuCommand::HowToDictate, MenuCommand::QuitApp};
  std::vector<MenuCommand> seen;
  std::vector<std::size_t> separators;
  for (std::size_t i = 0; i < model.size(); ++i) {
    if (model[i].is_separator()) {
      separators.push_back(i + 1);
    } else {
      seen.push_back(model[i].command);
    }
  }
  EXPECT_EQ(seen, commands);
  EXPECT_EQ(separators, (std::vector<std::size_t>{2, 6, 12}));
  EXPECT_EQ(labels(model),
            (std::vector<std::string>{"Murmel — Ready", "", "Dictate    Fn", "Translate    Fn Shift", "Ask    Fn Space", "",
                                      "Copy last result", "Sign in…", "History…", "Settings…", "How to dictate…", "",
                                      "Quit Murmel"}));
  // With no history, "Copy last result" in row 7 is disabled along with the status row and the
  // three shortcut rows.
  for (std::size_t row : {1, 3, 4, 5, 7}) EXPECT_FALSE(model[row - 1].enabled) << "row " << row;
  for (std::size_t row : {8, 9, 10, 11, 13}) EXPECT_TRUE(model[row - 1].enabled) << "row " << row;
}

// Each case changes a fresh state and checks one row, so the cases cannot affect each other.
TEST(TrayMenuModel, FollowsTheSnapshot) {
  struct Case {
    const char* name;
    std::function<void(UiState&)> change;
    std::size_t row;
    std::string expected;
  };
  // Several cases set two causes at once to fix which one wins. A sign-in block together with
  // missing Accessibility must read "Not signed in", and a denied microphone comes before both
  // missing permissions.
  const std::vector<Case> cases = {
      {"signed in", [](UiState& s) { s.account.status = state::SignedIn{}; }, 8, "Account…"},
      {"signing in", [](UiState& s) { s.account.status = state::SigningIn{}; }, 8, "Sign in…"},
      {"blocked on sign-in before a missing permission",
       [](UiState& s) {
         s.blocked = "Sign in to start dictating";
         s.permissions.accessibility = false;
       },
       1, "Murmel — Not signed in"},
      {"blocked otherwise", [](UiState& s) { s.blocked = "no speech service key"; }, 1,
       "Murmel — Speech isn't set up"},
      {"microphone denied before the other permissions",
       [](UiState& s) { s.permissions = {false, false, MicCheck::Denied}; }, 1, "Murmel — Needs microphone access"},
      {"accessibility before input monitoring", [](UiState& s) { s.permissions = {false, false, MicCheck::Unknown}; },
       1, "Murmel — Needs Accessibility access"},
      {"input monitoring", [](UiState& s) { s.permissions.input_monitoring = false; }, 1,
       "Murmel — Needs Input Monitoring access"},
      {"silence seen is not denied", [](UiState& s) { s.permissions.microphone = MicCheck::SilenceSeen; }, 1,
       "Murmel — Ready"},
      {"right option and space",
       [](UiState& s) {
         // Two shortcuts are set, but the row shows just the first: "Right Alt Space", with no
         // mention of Fn.
         s.settings.shortcuts.dictate = {Shortcut{{NamedKey::RightOption, NamedKey::Space}},
                                         Shortcut{{NamedKey::Fn}}};
       },
       3, "Dictate    Right Alt Space"},
      {"a character key", [](UiState& s) { s.settings.shortcuts.ask = {Shortcut{{NamedKey::LeftCommand, murmel::CharKey{U'k'}}}}; },
       5, "Ask    Super K"},
      {"empty dictate list", [](UiState& s) { s.settings.shortcuts.dictate.clear(); }, 3, "Dictate"},
      {"a chord without keys", [](UiState& s) { s.settings.shortcuts.translate = {Shortcut{}}; }, 4, "Translate"},
  };
  // In the last two cases there are no keys to show, so the label must be the bare word without
  // the four spaces that otherwise precede the keys.
  for (const auto& c : cases) {
    auto state = ready_state();
    c.change(state);
    EXPECT_EQ(label(tray_menu_model(state), c.row), c.expected) << c.name;
  }
}

// Index 6 is row 7. A single default history item is enough to enable it, whatever it contains.
TEST(TrayMenuModel, CopyLastNeedsHistory) {
  auto state = ready_state();
  EXPECT_FALSE(tray_menu_model(state)[6].enabled);
  state.history.push_back(murmel::HistoryItem{});
  EXPECT_TRUE(tray_menu_model(state)[6].enabled);
}

// Labels follow the interface language, but key names such as "Right Alt Space" stay in English.
TEST(TrayMenuModel, TranslatesEveryLabelButNotTheGlyphs) {
  auto state = ready_state();
  state.settings.interface_language = murmel::InterfaceLanguage::ZhHk;
  state.settings.shortcuts.dictate = {Shortcut{{NamedKey::RightOption, NamedKey::Space}}};
  const auto model = tray_menu_model(state);
  EXPECT_EQ(labels(model), (std::vector<std::string>{"Murmel — 就緒", "", "口述    Right Alt Space", "翻譯    Fn Shift",
                                                     "提問    Fn Space", "", "複製上一個結果", "登入…", "記錄…", "設定…",
                                                     "如何口述…", "", "結束 Murmel"}));
  // The model has to be built again after the change. Here 記錄 becomes 记录, which tells the two
  // Chinese variants apart.
  state.settings.interface_language = murmel::InterfaceLanguage::ZhCn;
  EXPECT_EQ(label(tray_menu_model(state), 9), "记录…");
}

// Two rows without a label are equal even when command and enabled flag differ. As soon as a label
// is present, the label, the command and the flag each count.
TEST(TrayRow, SeparatorsAreEqualWhateverTheyHold) {
  EXPECT_EQ((TrayRow{std::nullopt, MenuCommand::StatusRow, false}), (TrayRow{std::nullopt, MenuCommand::QuitApp, true}));
  EXPECT_NE((TrayRow{"Ask", MenuCommand::AskRow, false}), (TrayRow{std::nullopt, MenuCommand::AskRow, false}));
  EXPECT_NE((TrayRow{"Ask", MenuCommand::AskRow, false}), (TrayRow{"Ask", MenuCommand::AskRow, true}));
  EXPECT_NE((TrayRow{"Ask", MenuCommand::AskRow, false}), (TrayRow{"Ask", MenuCommand::DictateRow, false}));
}

// Also checks that the framework accepts the list as a valid menu and that items keep the order of
// the model's rows.
TEST(TrayMenuItems, OnlySettingsAndQuitCarryAShortcut) {
  const auto items = tray_menu_items(tray_menu_model(ready_state()));
  ASSERT_EQ(items.size(), TRAY_ROW_COUNT);
  EXPECT_EQ(vesk_app::validate_menu_items(items), std::nullopt);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Indices 1, 5 and 11 are rows 2, 6 and 12, as in the model.
    const bool separator = i == 1 || i == 5 || i == 11;
    ASSERT_EQ(std::holds_alternative<vesk_app::Separator>(items[i].kind), separator) << "row " << i + 1;
    // Separators hold no action, so reading one as an `ActionItem` below would throw.
    if (separator) continue;
    const auto& item = std::get<vesk_app::ActionItem>(items[i].kind);
    // The cast throws unless the action holds exactly a `MenuCommand`.
    const auto command = std::any_cast<MenuCommand>(item.action->value);
    // The host looks items up by action object, so an item must carry the shared one for its
    // command.
    EXPECT_EQ(item.action, tray_menu_action(command));
    // This text must match the name given in the `TypeName` specialisation.
    EXPECT_EQ(item.action->type_name, "murmel_app::ui::tray::MenuCommand");
    if (command == MenuCommand::OpenSettings) {
      EXPECT_EQ(item.shortcut, vesk_input::parse_shortcut("Meta+Comma").value());
    } else if (command == MenuCommand::QuitApp) {
      EXPECT_EQ(item.shortcut, vesk_input::parse_shortcut("Meta+Q").value());
    } else {
      EXPECT_EQ(item.shortcut, std::nullopt) << "row " << i + 1;
    }
  }
  // Index 9 is row 10, the settings row. Label and enabled flag must survive the step from model
  // to item.
  EXPECT_EQ(std::get<vesk_app::ActionItem>(items[9].kind).label, "Settings…");
  EXPECT_TRUE(std::get<vesk_app::ActionItem>(items[9].kind).enabled);
}

// Asking twice for a command must give an equal action, and different commands must give different
// ones. The printed form comes from `menu_command_name`, so renaming an entry there shows up here.
TEST(TrayMenuAction, OneObjectPerCommand) {
  EXPECT_EQ(tray_menu_action(MenuCommand::QuitApp), tray_menu_action(MenuCommand::QuitApp));
  EXPECT_NE(tray_menu_action(MenuCommand::QuitApp), tray_menu_action(MenuCommand::OpenSettings));
  EXPECT_EQ(std::any_cast<MenuCommand>(tray_menu_action(MenuCommand::QuitApp)->value), MenuCommand::QuitApp);
  EXPECT_EQ(tray_menu_action(MenuCommand::QuitApp)->printed, "QuitApp");
}

}  // namespace
}  // namespace murmel_app::ui::tray
