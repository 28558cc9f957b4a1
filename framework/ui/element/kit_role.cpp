/*
 * Applies a kit role to an element as a class token, either in place of the argument or on a
 * clone.
 */
#include "framework/ui/element/element.h"
#include "framework/ui/theme/role_style_apply.h"

namespace vesk_ui {

Element Element::apply_kit_role(Element element, theme::KitRole role) {
  theme::apply_class_token(element, theme::kit_role_name(role));
  return element;
}

Element Element::with_kit_role(const Element& element, theme::KitRole role) {
  return apply_kit_role(element.clone(), role);
}

}  // namespace vesk_ui
