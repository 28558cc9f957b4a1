#include "app/ui/settings/remove_button.h"

#include <utility>

#include "app/ui/icons/icon_set.h"
#include "app/ui/view/style_operations.h"

namespace murmel_app::ui::settings {

using vesk_ui::Element;

Element remove_button(std::string name, std::string label, widgets::PressAction press,
                      const view::WindowPalette& palette) {
  Element box = view::center_box(icons::icon(icons::X, palette.text_muted, 14.0f));
  box = Element::radius(Element::height(Element::width(std::move(box), 22.0f), 22.0f), 6.0f);
  box = Element::label(Element::role(std::move(box), view::BUTTON_ROLE), std::move(label));
  box = Element::set_name_owned(std::move(box), std::move(name));
  return widgets::on_press(std::move(box), std::move(press));
}

}  // namespace murmel_app::ui::settings
