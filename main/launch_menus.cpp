/*
 * Builds the tray and the menu bar that the host is given at launch. Both are computed from the
 * one UiState passed in, so their labels keep the language that state had, and a later change does
 * not alter a spec already returned. The menu bar mixes predefined items, which carry only a
 * StandardItem number, with command items, whose action is made from a MenuCommand.
 */
#include "main/launch_menus.h"

#include <string>
#include <utility>

#include "app/i18n/interface_language.h"
#include "app/ui/tray/tray_menu.h"
#include "framework/app/menus/native_menu.h"
#include "main/menu_bar_icon.h"

namespace murmel_main {
namespace {

using murmel_app::state::language_of;
using murmel_app::ui::tray::MenuCommand;
using vesk_app::MenuItemSpec;
using vesk_app::StandardItem;

// The English text is itself the message handed to the translator, so rewording a label also
// changes the message asked for.
std::string localised(std::uint8_t language, std::string english) {
  return murmel_app::i18n::translate_ui_message(language, vesk_locale::MessageRequest::message(std::move(english)));
}

MenuItemSpec predefined(StandardItem item) {
  return MenuItemSpec{vesk_app::PredefinedItem{static_cast<std::uint8_t>(item)}};
}

MenuItemSpec separator() { return MenuItemSpec{vesk_app::Separator{}}; }

MenuItemSpec command_item(MenuCommand command, std::string label) {
  // The tray's item gives the key equivalent; the action object is the menu bar's own.
  auto item = murmel_app::ui::tray::tray_menu_item(command, std::move(label), true);
  // host_event_handler reads a chosen action's value back as a MenuCommand, so the action is made
  // from the command itself; it replaces whatever action the tray's item came with.
  item.action = vesk_app::make_menu_action(command);
  return MenuItemSpec{std::move(item)};
}

}  // namespace

vesk_app::TraySpec application_tray(const murmel_app::state::UiState& first) {
  vesk_app::TraySpec tray;
  tray.icon_rgba = draw_menu_bar_icon();
  // Width and height have to agree with the pixels draw_menu_bar_icon returns.
  tray.icon_width = kMenuBarIconSize;
  tray.icon_height = kMenuBarIconSize;
  tray.template_icon = true;
  tray.menu = murmel_app::ui::tray::tray_menu_items(murmel_app::ui::tray::tray_menu_model(first));
  tray.tooltip = localised(language_of(first), "Murmel");
  return tray;
}

std::vector<vesk_app::MenuSpec> application_menu_bar(const murmel_app::state::UiState& first) {
  // Read once, so that all three menus are in the same language.
  const std::uint8_t language = language_of(first);
  vesk_app::MenuSpec app{localised(language, "Murmel"),
                         {predefined(StandardItem::About), separator(),
                          command_item(MenuCommand::OpenSettings, localised(language, "Settings…")),
                          command_item(MenuCommand::HowToDictate, localised(language, "How to dictate…")),
                          separator(), predefined(StandardItem::Hide), predefined(StandardItem::HideOthers),
                          predefined(StandardItem::ShowAll), separator(),
                          command_item(MenuCommand::QuitApp, localised(language, "Quit Murmel"))}};
  vesk_app::MenuSpec edit{localised(language, "Edit"),
                          {predefined(StandardItem::Undo), predefined(StandardItem::Redo), separator(),
                           predefined(StandardItem::Cut), predefined(StandardItem::Copy),
                           predefined(StandardItem::Paste), predefined(StandardItem::SelectAll)}};
  vesk_app::MenuSpec window{localised(language, "Window"),
                            {predefined(StandardItem::Minimize), predefined(StandardItem::CloseWindow)}};
  return {std::move(app), std::move(edit), std::move(window)};
}

}  // namespace murmel_main
