/*
 * Converts an element tree depth first into plain elements, or reports the first part that has no
 * plain form. A template is instantiated and its result converted again, while other elements are
 * checked, their children converted and then their own fields copied. The fatal variant wraps the
 * same conversion.
 */
#include "framework/ui/element/geometry.h"

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/ui/element/view_template.h"

namespace vesk_ui {

std::string_view to_string(GeometryError error) {
  switch (error) {
    case GeometryError::LazyFactory:
      return "LazyFactory";
    case GeometryError::DynamicRegion:
      return "DynamicRegion";
    case GeometryError::Runtime:
      return "Runtime";
    case GeometryError::RuntimeView:
      return "RuntimeView";
  }
  // Reached just by a value outside the four enumerators, such as one made by a cast.
  return "unknown";
}

bool is_plain_geometry(const Element& element) {
  // Most elements have no record of rare parts: asked once, not for each part.
  if (element.extras_if_any() == nullptr) return true;
  // These parts mirror the branches of to_geometry, so a part handled there must be tested here
  // too.
  return !element.template_instance() && !element.component() && !element.region().present() && !element.runtime() &&
         !element.runtime_ref() && !element.runtime_view();
}

std::expected<Element, GeometryError> to_geometry(const Element& element) {
  // Tested first: an element with a template is replaced by what the template yields, and its own
  // fields and children are not read.
  if (element.template_instance()) {
    const TemplateInstance& instance = *element.template_instance();
    if (!instance.view) return to_geometry(Element::default_element());
    SlotTable working;
    working.reserve(instance.slots.size());
    for (const SlotValue& slot : instance.slots) working.push_back(slot.clone_or_empty());
    const Element instantiated = instantiate_roots(TemplateContext{working, *instance.view});
    // The instantiated tree may itself hold templates or refused parts, so it goes through the
    // same checks.
    return to_geometry(instantiated);
  }
  if (element.component()) return std::unexpected(GeometryError::LazyFactory);
  if (element.region().present()) return std::unexpected(GeometryError::DynamicRegion);
  if (element.runtime() || element.runtime_ref()) return std::unexpected(GeometryError::Runtime);
  if (element.runtime_view()) return std::unexpected(GeometryError::RuntimeView);

  std::vector<Element> children;
  children.reserve(element.children.size());
  for (const Element& child : element.children) {
    std::expected<Element, GeometryError> converted = to_geometry(child);
    if (!converted) return std::unexpected(converted.error());
    children.push_back(std::move(*converted));
  }

  // Copied after the children have converted, so a refused child costs no copy of its parent.
  Element copy = element.clone_without_children();
  copy.children = std::move(children);
  return copy;
}

Element descriptor_from_element(const Element& element) {
  std::expected<Element, GeometryError> converted = to_geometry(element);
  if (!converted) vesk::fatal(fmt::format("{}: {}", kGeometryMetadataMessage, to_string(converted.error())));
  return std::move(*converted);
}

}  // namespace vesk_ui
