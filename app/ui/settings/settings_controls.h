#pragma once
// The controls the settings pages share: the page's frame, a row with a switch, a row with a
// pop-up choice, and a small coloured label. Texts arrive already in the interface language.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::settings {

// An English interface text in the interface language `language`.
std::string ui_text(std::uint8_t language, std::string_view english);

// The title and subtitle over the page's children, 20 points apart.
vesk_ui::Element page_frame(std::string title, std::string subtitle, const view::WindowPalette& palette,
                            std::vector<vesk_ui::Element> children);

// A row titled `label` whose end is the kit's switch named `name`, showing and toggling `on`.
vesk_ui::Element toggle_row(std::string label, std::string name, vesk_ui::Signal<bool> on,
                            std::optional<std::string> description, const view::WindowPalette& palette);

struct SelectOption {
  std::string value;
  std::string label;
};

// The label of the first option holding `value`; the empty text when none does (a saved choice
// that is no longer offered).
std::string chosen_label(const std::vector<SelectOption>& options, std::string_view value);

// A row titled `row_title` whose end is a button named `name` showing the chosen option's label;
// pressing it opens the kit's pop-up menu of the labels, and choosing one writes its value.
vesk_ui::Element popup_select(std::string name, std::string row_title, std::vector<SelectOption> options,
                              vesk_ui::Signal<std::string> value, std::optional<vesk_ui::Element> leading,
                              const view::WindowPalette& palette);

// `text` at caption size in `colour`, on the same colour faintly.
vesk_ui::Element badge(std::string text, view::Colour colour, bool emphasised);

}  // namespace murmel_app::ui::settings
