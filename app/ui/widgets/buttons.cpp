/*
 * Turns a label, a colouring and a press action into a pressable element. `button` picks its two
 * colours from the palette, builds the centred label, sizes and rounds the box, and hands the
 * result to `on_press`, which adds the keyboard tab stop and the handler. `fill_button` goes the
 * same way with the quiet colouring. `press_action` makes the shared function that the handler
 * calls.
 */
#include "app/ui/widgets/buttons.h"

#include <utility>

#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/text_widgets.h"
#include "framework/ui/element/handler_events.h"

namespace murmel_app::ui::widgets {
namespace {

using vesk_ui::Element;

constexpr view::Colour WHITE{1.0f, 1.0f, 1.0f, 1.0f};

// An empty `background` means that `button` sets none and what lies behind shows through.
struct Colours {
  std::optional<view::Colour> background;
  view::Colour label;
};

Colours colours(ButtonColouring colouring, const view::WindowPalette& palette) {
  switch (colouring) {
    case ButtonColouring::Primary: return {palette.accent, palette.on_accent};
    case ButtonColouring::Quiet: return {palette.fill, palette.text};
    case ButtonColouring::Plain: return {std::nullopt, view::accent_text_colour(palette)};
    case ButtonColouring::Danger: return {palette.danger, WHITE};
  }
  // Reached only by a value outside the four enumerators, which gets the quiet colours.
  return {palette.fill, palette.text};
}

}  // namespace

PressAction press_action(std::function<void()> action) {
  return std::make_shared<const std::function<void()>>(std::move(action));
}

Element on_press(Element element, PressAction press) {
  // The handler holds its own share of the action. A null pointer or an empty function is skipped,
  // yet the press still counts as handled.
  auto handler = std::make_shared<const vesk_ui::PressHandler>([press = std::move(press)](const vesk_ui::PressArgument&) {
    if (press && *press) (*press)();
    return vesk_ui::HandlerResponse::handled_response();
  });
  // What a pointer can press, the keyboard can reach: a tab stop unless the caller placed it.
  if (!element.style.focus().tab_index) element = Element::tab_index(std::move(element), 0);
  return Element::on_press(std::move(element), std::move(handler));
}

Element button(std::string label, std::optional<std::string> name, PressAction press, ButtonColouring colouring,
               const view::WindowPalette& palette) {
  const Colours look = colours(colouring, palette);
  // `label` is not moved here, as it is moved into the element's own label below.
  Element text = one_line(Element::semibold(styled_text(label, view::BODY_TEXT, look.label)));
  Element box = view::padding(view::center_box(std::move(text)), 12.0f, 0.0f);
  box = Element::radius(Element::height(std::move(box), 28.0f), 6.0f);
  if (look.background) box = view::background(std::move(box), *look.background);
  box = Element::label(Element::role(std::move(box), view::BUTTON_ROLE), std::move(label));
  if (name) box = Element::set_name_owned(std::move(box), std::move(*name));
  return on_press(std::move(box), std::move(press));
}

Element fill_button(std::string label, std::optional<std::string> name, PressAction press,
                    const view::WindowPalette& palette) {
  return button(std::move(label), std::move(name), std::move(press), ButtonColouring::Quiet, palette);
}

}  // namespace murmel_app::ui::widgets
