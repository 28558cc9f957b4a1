/*
 * Turns texts, names and signals into the rows and labels that the settings pages are put together
 * from. The switch and the pop-up keep no value of their own: they show and write the signal the
 * caller hands in, so other holders of that signal see a choice as well. ui_text is the one place
 * here that translates, and callers run their texts through it first.
 */
#include "app/ui/settings/settings_controls.h"

#include <charconv>
#include <memory>
#include <system_error>
#include <utility>

#include "app/i18n/interface_language.h"
#include "app/ui/icons/icon_set.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/section_card.h"
#include "app/ui/widgets/text_widgets.h"
#include "framework/ui/element/menu_handlers.h"
#include "framework/ui/kit/controls.h"
#include "framework/ui/kit/menu.h"

namespace murmel_app::ui::settings {

using vesk_ui::Element;

// The English text itself is the message to look up, so it must be passed exactly as the
// translations know it.
std::string ui_text(std::uint8_t language, std::string_view english) {
  return i18n::translate_ui_message(language, vesk_locale::MessageRequest::message(std::string(english)));
}

Element page_frame(std::string title, std::string subtitle, const view::WindowPalette& palette,
                   std::vector<Element> children) {
  std::vector<Element> heading;
  heading.push_back(Element::semibold(widgets::styled_text(std::move(title), view::TITLE_TEXT, palette.text)));
  heading.push_back(widgets::styled_text(std::move(subtitle), view::BODY_TEXT, palette.text_muted));
  Element header = widgets::column(std::move(heading), 4.0f);
  // The heading becomes the first child, so it gets the same 20-point gap below it as the other
  // children, while title and subtitle stay 4 points apart.
  children.insert(children.begin(), std::move(header));
  return widgets::column(std::move(children), 20.0f);
}

Element toggle_row(std::string label, std::string name, vesk_ui::Signal<bool> on,
                   std::optional<std::string> description, const view::WindowPalette& palette) {
  // The row's title names the switch, so the switch shows no label of its own.
  vesk_ui::kit::SwitchSpec spec{std::move(name), label, false, nullptr, on};
  // The spec holds a copy of the label, which is why the label can still be moved into the row
  // below.
  Element control = vesk_ui::kit::kit_switch(std::move(spec));
  return widgets::list_row(std::nullopt, std::move(label), std::move(description), std::move(control), palette);
}

std::string chosen_label(const std::vector<SelectOption>& options, std::string_view value) {
  for (const SelectOption& option : options) {
    if (option.value == value) return option.label;
  }
  return {};
}

Element popup_select(std::string name, std::string row_title, std::vector<SelectOption> options,
                     vesk_ui::Signal<std::string> value, std::optional<Element> leading,
                     const view::WindowPalette& palette) {
  // The label signal and the menu callback both need the options after this function has returned,
  // so they share ownership of one unchanging list.
  const auto shared_options = std::make_shared<const std::vector<SelectOption>>(std::move(options));
  // Follows outside writes of the value too, not only choices made in the menu.
  const vesk_ui::Signal<std::string> label = vesk_ui::computed(
      [shared_options, value] { return value.with([&](const std::string& v) { return chosen_label(*shared_options, v); }); });

  std::vector<Element> parts;
  if (leading) parts.push_back(std::move(*leading));
  parts.push_back(widgets::bound_text(label, view::BODY_TEXT, palette.text_muted));
  parts.push_back(icons::icon(icons::CHEVRONS_UP_DOWN, palette.text_muted, 14.0f));

  const vesk_ui::MenuState menu_state = vesk_ui::kit_menu_state_new();
  Element button = view::row(std::move(parts), 6.0f);
  // The button shows only the current choice, so the row's title is given as its accessible label
  // to say what is being chosen.
  button = Element::label(Element::role(std::move(button), 4), row_title);
  button = Element::set_name_owned(std::move(button), name);
  button = widgets::on_press(std::move(button),
                             widgets::press_action([menu_state] { vesk_ui::kit_menu_open_at(menu_state, std::nullopt); }));

  std::vector<vesk_ui::kit::MenuItem> items;
  for (std::size_t index = 0; index < shared_options->size(); ++index) {
    vesk_ui::kit::MenuAction action;
    // The id is the option's position, not its value, so options with empty or equal values can
    // still be told apart.
    action.id = std::to_string(index);
    action.label = (*shared_options)[index].label;
    items.push_back(vesk_ui::kit::MenuItem{std::move(action)});
  }
  const vesk_ui::MenuCallback choose = std::make_shared<const std::function<void(const std::string&)>>(
      [shared_options, value](const std::string& id) {
        std::size_t index = 0;
        // The whole id must be a number within the list. With three options "2" picks the third,
        // while "", "2x" and "9" leave the value as it was.
        const auto [end, failure] = std::from_chars(id.data(), id.data() + id.size(), index);
        if (failure == std::errc() && end == id.data() + id.size() && index < shared_options->size()) {
          value.set((*shared_options)[index].value);
        }
      });
  Element menu = Element::with_name(name + ".popup");
  // The first function tracks the menu's signals and the second builds the menu, so opening or
  // closing it rebuilds this region and not the row.
  menu.region_mut() = vesk_ui::RegionPart{
      0, [menu_state, items] { vesk_ui::kit::menu_track_signals(menu_state, items); },
      [name, menu_state, items, choose] { return vesk_ui::kit::menu(name, std::nullopt, menu_state, items, choose, nullptr); }};

  Element trailing = view::stack(std::move(button), std::move(menu));
  return widgets::list_row(std::nullopt, std::move(row_title), std::nullopt, std::move(trailing), palette);
}

Element badge(std::string text, view::Colour colour, bool emphasised) {
  view::Colour faint = colour;
  // Replaces the colour's own alpha instead of scaling it, so the background is equally faint for
  // any colour passed in. The text keeps the colour unchanged.
  faint.a = emphasised ? 0.18f : 0.12f;
  Element box = view::padding(view::center_box(widgets::styled_text(std::move(text), view::CAPTION_TEXT, colour)), 6.0f, 0.0f);
  box = Element::radius(Element::height(std::move(box), 18.0f), 4.0f);
  return view::background(std::move(box), faint);
}

}  // namespace murmel_app::ui::settings
