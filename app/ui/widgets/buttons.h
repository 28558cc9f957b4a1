#pragma once
// The buttons of the welcome flow, the account page and the settings pages: one recipe, the label
// in the middle of a 28-point rounded box, in four colourings.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"

namespace murmel_app::ui::widgets {

enum class ButtonColouring : std::uint8_t {
  Primary,  // `accent` behind `on_accent`
  Quiet,    // `fill` behind `text`
  Plain,    // no background, the label in the accent text colour
  Danger,   // `danger` behind white
};

// What a press does; shared, so copies of the element share it.
using PressAction = std::shared_ptr<const std::function<void()>>;
PressAction press_action(std::function<void()> action);

// `label` (already translated) on a button of the colouring, named `name` when given; every press
// calls `press`.
vesk_ui::Element button(std::string label, std::optional<std::string> name, PressAction press,
                        ButtonColouring colouring, const view::WindowPalette& palette);
// The quiet button.
vesk_ui::Element fill_button(std::string label, std::optional<std::string> name, PressAction press,
                             const view::WindowPalette& palette);

// Installs `press` as the element's press handler; a press is always taken. The element becomes a
// tab stop (tab index 0) unless it has a tab index already, so the keyboard reaches it: give it an
// activatable role (a button, a tab) and Enter and Space press it.
vesk_ui::Element on_press(vesk_ui::Element element, PressAction press);

}  // namespace murmel_app::ui::widgets
