#pragma once
// The plain element tree of a resolved component tree, for layouts run outside a surface's
// retained state. A tree that still carries one-shot Component parts is refused with the kind of
// the first offender (depth first, children in order).
#include <cstdint>
#include <expected>
#include <string_view>

#include "framework/ui/element/element.h"

namespace vesk_ui {

// Numbered in the order of the one-shot fields: a live region, a template instance, a Component's
// setup; a runtime mount counts with the last.
enum class ComponentConversionError : std::uint8_t { RegionPart = 0, Template = 1, Component = 2 };
std::string_view to_string(ComponentConversionError error);

std::expected<Element, ComponentConversionError> convert_component_tree(const Element& node);

}  // namespace vesk_ui
