// Installing a press handler: the element's press class picks its two press settings from the
// provided theme's press table, and property 94 marks the node as a hit-test target.
#include <cstdint>
#include <utility>
#include <variant>

#include "framework/ui/element/element.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {
namespace {

// 2 for an option, 1 for the toggles (a switch, or a custom widget that calls itself a checkbox),
// 0 for everything else.
std::uint8_t press_class(const ElementKind& kind) {
  if (std::holds_alternative<ElementKind::Option>(kind.value)) return 2;
  if (std::holds_alternative<ElementKind::Switch>(kind.value)) return 1;
  if (const auto* leaf = std::get_if<ElementKind::Leaf>(&kind.value)) {
    WidgetDescription description;
    if (leaf->widget) leaf->widget->describe(description);
    if (description.role == SemanticRole::Checkbox) return 1;
  }
  return 0;
}

bool triple_set(const theme::PressTriple& triple) { return triple[0] != theme::press_triple_unset; }

}  // namespace

Element Element::on_press(Element element, SharedHandler handler) {
  element.handlers_mut().press = std::move(handler);
  const std::uint8_t press = press_class(element.kind);
  std::uint8_t setting_a = kUnsetSetting;
  std::uint8_t setting_b = press;
  if (const ThemeHandle theme = theme::setup_context_theme()) {
    const theme::PressTriple& a = theme->press_table[0];
    const theme::PressTriple& b = theme->press_table[1];
    if (triple_set(a)) setting_a = a[press];
    if (triple_set(b)) setting_b = b[press];
  }
  element.interaction[0] = setting_a;
  element.interaction[2] = setting_b;
  element.style.prop_94_mut() = true;
  return element;
}

}  // namespace vesk_ui
