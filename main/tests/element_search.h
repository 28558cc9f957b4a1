#pragma once
// Finding what a window's tree shows: an element by its name, and the first text under it.
#include <string>
#include <string_view>
#include <variant>

#include "framework/ui/element/element.h"

namespace murmel_main::testing {

inline const vesk_ui::Element* find_named(const vesk_ui::Element& element, std::string_view name) {
  if (element.name_text() == name) return &element;
  for (const vesk_ui::Element& child : element.children) {
    if (const vesk_ui::Element* found = find_named(child, name)) return found;
  }
  return nullptr;
}

inline std::string text_of(const vesk_ui::Element& element) {
  if (const auto* text = std::get_if<vesk_ui::ElementKind::Text>(&element.kind.value)) return text->value;
  for (const vesk_ui::Element& child : element.children) {
    if (std::string found = text_of(child); !found.empty()) return found;
  }
  return {};
}

}  // namespace murmel_main::testing
