#include "framework/ui/layout/component_conversion.h"

#include <optional>
#include <utility>
#include <vector>

namespace vesk_ui {
namespace {

std::optional<ComponentConversionError> one_shot_part(const Element& node) {
  if (node.region().present()) return ComponentConversionError::RegionPart;
  if (node.template_instance()) return ComponentConversionError::Template;
  if (node.component() || node.runtime() || node.runtime_ref() || node.runtime_view()) {
    return ComponentConversionError::Component;
  }
  return std::nullopt;
}

}  // namespace

std::string_view to_string(ComponentConversionError error) {
  switch (error) {
    case ComponentConversionError::RegionPart:
      return "RegionPart";
    case ComponentConversionError::Template:
      return "Template";
    case ComponentConversionError::Component:
      return "Component";
  }
  return "unknown";
}

std::expected<Element, ComponentConversionError> convert_component_tree(const Element& node) {
  if (const std::optional<ComponentConversionError> part = one_shot_part(node)) return std::unexpected(*part);

  std::vector<Element> children;
  children.reserve(node.children.size());
  for (const Element& child : node.children) {
    std::expected<Element, ComponentConversionError> converted = convert_component_tree(child);
    if (!converted) return std::unexpected(converted.error());
    children.push_back(std::move(*converted));
  }

  // A pass-through slot keeps only its name; what it passes through are its children.
  Element converted = node.slot_marker ? Element::default_element() : node.clone_without_children();
  if (node.slot_marker) converted.name = node.name;
  converted.children = std::move(children);
  return converted;
}

}  // namespace vesk_ui
