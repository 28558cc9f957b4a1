#pragma once
// The strict conversion of an element tree into the plain tree layout consumes: templates are
// instantiated and nothing may still stand for a Component, a live region or a runtime mount.
#include <cstdint>
#include <expected>
#include <string_view>

#include "framework/ui/element/element.h"

namespace vesk_ui {

enum class GeometryError : std::uint8_t { LazyFactory = 0, DynamicRegion = 1, Runtime = 2, RuntimeView = 3 };
std::string_view to_string(GeometryError error);

inline constexpr std::string_view kGeometryMetadataMessage = "geometry is metadata-free";

// Whether the element itself carries nothing `to_geometry` converts or refuses: for such an element
// with no children, the conversion is `clone_without_children`.
bool is_plain_geometry(const Element& element);
// The plain copy of `element`; the source is left intact (its template's slots are cloned into a
// working table). The first offending element, depth first, names the error.
std::expected<Element, GeometryError> to_geometry(const Element& element);
// `to_geometry`, stopping the program with "geometry is metadata-free" and the error's name.
Element descriptor_from_element(const Element& element);

}  // namespace vesk_ui
