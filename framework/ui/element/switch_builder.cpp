// The switch control's style: built once per thread and theme from a template element, then shared
// by every switch built under that theme.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/element/builder_caches.h"
#include "framework/ui/element/style_builders.h"
#include "framework/ui/theme/role_style.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {
namespace {

constexpr std::string_view kSwitchName = "switch";

Style build_switch_template() {
  // The spacer is only a carrier: the two role setters work on an Element, and its style is all
  // that leaves this function.
  Element spacer(ElementKind{ElementKind::Spacer{}});
  Style style = Style::new_style_arc({});
  style.set_width(44.0f);
  style.set_height(24.0f);
  style.set_radius(999.0f);
  spacer.style = std::move(style);
  spacer = Element::apply_kit_role(std::move(spacer), theme::KitRole::Switch);
  spacer = Element::role(std::move(spacer), static_cast<std::uint8_t>(SemanticRole::Switch));
  // A member of a local is not moved implicitly on return, so without the move the style would be
  // copied.
  return std::move(spacer.style);
}

Style switch_style(const ThemeHandle& theme) {
  return builder_caches::registry_style(builder_caches::switch_registry(), kSwitchName, theme, build_switch_template,
                                        [](std::vector<builder_caches::SwitchTemplate>& entries) {
                                          // At the limit the list is emptied whole instead of
                                          // giving up one entry, so a theme still in use has its
                                          // template built again at its next switch.
                                          if (entries.size() >= builder_caches::kSwitchTemplateLimit) entries.clear();
                                        });
}

}  // namespace

Element build_switch(std::string_view name, bool on) {
  const ThemeHandle theme = theme::current_theme();
  Element element = Element::new_named(ElementKind{ElementKind::Switch{on}}, name);
  // Replaces the whole style the new element came with, so anything a caller wants on top has to
  // be set afterwards.
  element.style = switch_style(theme);
  return element;
}

std::size_t switch_template_count() {
  Guarded<builder_caches::SwitchRegistry>* cell = builder_caches::switch_registry();
  return cell == nullptr ? 0 : cell->borrow()->entries.size();
}

}  // namespace vesk_ui
