/*
 * Builds a row that opens a menu and reports the value of the option chosen there. Row and menu
 * work together through one menu state and through names derived from the picker's name. Menu
 * items carry just an index in their id, which picked_option checks and turns back into a position
 * in the option list before the caller's callback runs.
 */
#include "app/ui/settings/add_picker.h"

#include <charconv>
#include <memory>
#include <utility>

#include "app/ui/icons/icon_set.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/section_card.h"
#include "framework/ui/element/menu_handlers.h"
#include "framework/ui/kit/menu.h"

namespace murmel_app::ui::settings {

using vesk_ui::Element;

// With a count of 3, "o2" gives 2, while "o3", "o", "o1x" and "o-1" give nothing. from_chars stops
// at the first character that is no digit, hence the check that it reached the end; a number too
// large for size_t comes back as an error.
std::optional<std::size_t> picked_option(std::string_view id, std::size_t count) {
  if (id.size() < 2 || id.front() != 'o') return std::nullopt;
  std::size_t index = 0;
  const char* end = id.data() + id.size();
  const auto [stop, error] = std::from_chars(id.data() + 1, end, index);
  if (error != std::errc() || stop != end || index >= count) return std::nullopt;
  return index;
}

Element add_picker(std::string name, std::string label, std::vector<SelectOption> options,
                   std::function<void(const std::string&)> choose, const view::WindowPalette& palette) {
  // Shared because the callback outlives this call, and const so that the indexes in the item ids
  // keep meaning the same options.
  const auto shared_options = std::make_shared<const std::vector<SelectOption>>(std::move(options));
  const vesk_ui::MenuState menu_state = vesk_ui::kit_menu_state_new();

  Element row = widgets::list_row(icons::icon(icons::PLUS, palette.text_muted, 14.0f), label, std::nullopt,
                                  Element::default_element(), palette);
  // The row takes the press, so the row is the button the keyboard focuses and presses.
  row = Element::label(Element::role(std::move(row), view::BUTTON_ROLE), label);
  row = Element::set_name_owned(std::move(row), name + ".row");
  row = widgets::on_press(std::move(row), widgets::press_action([menu_state, name] {
                            vesk_ui::Anchor anchor;
                            // The anchor is the whole picker, which receives this name in the last
                            // statement of the function.
                            anchor.target = name;
                            vesk_ui::kit_menu_open_at(menu_state, anchor);
                          }));

  std::vector<vesk_ui::kit::MenuItem> items;
  for (std::size_t index = 0; index < shared_options->size(); ++index) {
    vesk_ui::kit::MenuAction action;
    action.id = "o" + std::to_string(index);
    action.label = (*shared_options)[index].label;
    items.push_back(vesk_ui::kit::MenuItem{std::move(action)});
  }
  const vesk_ui::MenuCallback on_item = std::make_shared<const std::function<void(const std::string&)>>(
      [shared_options, choose = std::move(choose)](const std::string& id) {
        // An id that names no option is ignored, so choose only ever gets a value from the list.
        if (const std::optional<std::size_t> index = picked_option(id, shared_options->size())) {
          choose((*shared_options)[*index].value);
        }
      });
  Element menu = Element::with_name(name + ".menu");
  menu.region_mut() = vesk_ui::RegionPart{
      0, [menu_state, items] { vesk_ui::kit::menu_track_signals(menu_state, items); },
      [name, menu_state, items, on_item] { return vesk_ui::kit::menu(name, std::nullopt, menu_state, items, on_item, nullptr); }};

  Element picker = view::stack(std::move(row), std::move(menu));
  return Element::set_name_owned(std::move(picker), std::move(name));
}

}  // namespace murmel_app::ui::settings
