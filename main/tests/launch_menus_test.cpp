/*
 * Checks the menu bar and the tray that are built from a UI state snapshot. Two helpers flatten a
 * menu into a list of short strings, so that a whole menu, with its order, separators and
 * shortcuts, is compared in one expectation. The tests cover the default state, a Traditional
 * Chinese state whose bar labels must equal the tray's, and the tray's icon and row count.
 */
#include "main/launch_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/tray/tray_menu.h"
#include "framework/app/menus/native_menu.h"
#include "framework/input/shortcut.h"
#include "main/menu_bar_icon.h"

namespace murmel_main {
namespace {

using murmel_app::ui::tray::MenuCommand;

// One item as a short text: "P<code>", "-", or "<label> <command> [<key>]".
std::string describe_item(const vesk_app::MenuItemSpec& item) {
  if (const auto* p = std::get_if<vesk_app::PredefinedItem>(&item.kind)) return "P" + std::to_string(p->which);
  if (std::holds_alternative<vesk_app::Separator>(item.kind)) return "-";
  // Whatever is neither predefined nor a separator must be an action: std::get throws on another
  // kind, which fails the test.
  const auto& action = std::get<vesk_app::ActionItem>(item.kind);
  std::string text = action.label + " " + action.action->printed;
  if (action.shortcut) text += " " + vesk_input::fmt_shortcut(*action.shortcut);
  return text;
}

std::vector<std::string> describe_menu(const vesk_app::MenuSpec& menu) {
  // The menu's own label comes first, so item i of the menu is at i + 1 in the result.
  std::vector<std::string> items{menu.label};
  for (const auto& item : menu.items) items.push_back(describe_item(item));
  return items;
}

TEST(LaunchMenus, TheMenuBarHasThreeMenusWithTheHostsItemsAndThreeCommands) {
  const auto menus = application_menu_bar({});
  ASSERT_EQ(menus.size(), 3U);
  EXPECT_EQ(describe_menu(menus[0]),
            (std::vector<std::string>{"Murmel", "P0", "-", "Settings… OpenSettings Meta+Comma",
                                      "How to dictate… HowToDictate", "-", "P1", "P2", "P3", "-",
                                      "Quit Murmel QuitApp Meta+Q"}));
  EXPECT_EQ(describe_menu(menus[1]), (std::vector<std::string>{"Edit", "P6", "P7", "-", "P8", "P9", "P10", "P11"}));
  EXPECT_EQ(describe_menu(menus[2]), (std::vector<std::string>{"Window", "P12", "P15"}));
  // A false result means the items were accepted.
  for (const auto& menu : menus) EXPECT_FALSE(vesk_app::validate_menu_items(menu.items)) << menu.label;

  // Own action objects: relabelling the tray's items must not reach the menu bar.
  const auto& quit = std::get<vesk_app::ActionItem>(menus[0].items.back().kind);
  EXPECT_NE(quit.action, murmel_app::ui::tray::tray_menu_action(MenuCommand::QuitApp));
  // The type name is still the tray's command type, so the bar has separate objects of the same
  // kind of action.
  EXPECT_EQ(quit.action->type_name, "murmel_app::ui::tray::MenuCommand");
}

TEST(LaunchMenus, TitlesAndCommandsFollowTheInterfaceLanguageAsTheTrayDoes) {
  murmel_app::state::UiState first;
  first.settings.interface_language = murmel::InterfaceLanguage::ZhTw;
  const auto menus = application_menu_bar(first);
  ASSERT_EQ(menus.size(), 3U);
  EXPECT_EQ(menus[0].label, "Murmel");
  EXPECT_EQ(menus[1].label, "編輯");
  EXPECT_EQ(menus[2].label, "視窗");

  // Labels are collected in the tray's row order and compared as a list, so the three commands
  // must also come in the same order in both menus.
  std::vector<std::string> tray_labels;
  for (const auto& row : murmel_app::ui::tray::tray_menu_model(first)) {
    if (row.command == MenuCommand::OpenSettings || row.command == MenuCommand::HowToDictate ||
        row.command == MenuCommand::QuitApp) {
      tray_labels.push_back(*row.label);
    }
  }
  // Items 2 and 3 follow the predefined item and the separator at 0 and 1; a new item ahead of
  // them shifts these indexes, and std::get throws if it meets another kind.
  const auto& items = menus[0].items;
  const std::vector<std::string> bar_labels = {std::get<vesk_app::ActionItem>(items[2].kind).label,
                                               std::get<vesk_app::ActionItem>(items[3].kind).label,
                                               std::get<vesk_app::ActionItem>(items.back().kind).label};
  // The literal texts are needed besides the comparison with the tray, which alone would pass if
  // both menus had stayed in English.
  EXPECT_EQ(bar_labels, (std::vector<std::string>{"設定…", "如何口述…", "結束 Murmel"}));
  EXPECT_EQ(bar_labels, tray_labels);
}

TEST(LaunchMenus, TheTrayIsATemplateIconWithTheFirstSnapshotsMenu) {
  const auto tray = application_tray({});
  EXPECT_EQ(tray.icon_rgba, draw_menu_bar_icon());
  EXPECT_EQ(tray.icon_width, 22U);
  EXPECT_EQ(tray.icon_height, 22U);
  EXPECT_TRUE(tray.template_icon);
  EXPECT_EQ(tray.tooltip, "Murmel");
  EXPECT_EQ(tray.menu.size(), murmel_app::ui::tray::TRAY_ROW_COUNT);
}

}  // namespace
}  // namespace murmel_main
