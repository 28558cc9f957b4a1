#pragma once
// The two signatures of a projected node: a text over everything that can change its geometry and
// a text over everything else it shows or announces, each hashed with 64-bit FNV-1a. The texts
// live only while they are hashed; descriptors keep the hashes.
#include <cstdint>
#include <span>
#include <string>

#include "framework/ui/element/element.h"
#include "framework/ui/style/style.h"

namespace vesk_ui {

struct ProjectedNode;

// A width and a height present (properties 4 and 5), whatever their values.
bool has_fixed_size(const Style& style);

std::string layout_signature_text(const Element& element);
std::string style_signature_text(const Element& element);

// The layout text's hash with the children's path hashes folded in, in order.
std::uint64_t layout_signature_hash(const ProjectedNode& node);
std::uint64_t style_signature_hash(const ProjectedNode& node);

// The same two signatures hashed from the values themselves, with no text written: equal texts
// give equal values, and a property stored with its default value counts as absent, as it reads.
// The children's paths are folded into the layout value in order. These are what descriptors keep.
std::uint64_t layout_signature_value(const ProjectedNode& node);
std::uint64_t style_signature_value(const ProjectedNode& node);

// What the node's style entries add to each value. A style list is never written while shared, so
// a descriptor that keeps these with the style it hashed serves any later node on the same list.
struct StyleSignatureParts {
  std::uint64_t layout = 0;
  std::uint64_t style = 0;
};
StyleSignatureParts style_signature_parts(const Style& style);
// The two values with the style's parts already known (`style_signature_parts` of the node's style).
std::uint64_t layout_signature_value(const ProjectedNode& node, const StyleSignatureParts& parts);
std::uint64_t style_signature_value(const ProjectedNode& node, const StyleSignatureParts& parts);
// The same for the node's element held apart from it, with the node's children.
std::uint64_t layout_signature_value(const Element& element, std::span<const ProjectedNode> children,
                                     const StyleSignatureParts& parts);
std::uint64_t style_signature_value(const Element& element, const StyleSignatureParts& parts);

// Both parts of `style`, from the hashes its element keeps when they are still those of this very
// style list; taken afresh otherwise.
StyleSignatureParts style_signature_parts(const Element& element);

// Whether the element's kept hashes are still those of its name, and of its style list: each half
// is taken again only when it is stale.
inline bool kept_name_is_current(const Element& element) {
  const KeptStyleHashes& kept = element.kept_style;
  return kept.name_known && kept.name == element.name;
}
inline bool kept_style_list_is_current(const Element& element) {
  const KeptStyleHashes& kept = element.kept_style;
  return kept.style && kept.style->shares_list_with(element.style);
}

// What a walk before the pass reads of an element's style: from the kept hashes while they are
// those of its list (see `KeptStyleHashes`), from the style otherwise.
inline bool has_fixed_size(const Element& element) {
  return kept_style_list_is_current(element) ? element.kept_style.fixed_size : has_fixed_size(element.style);
}
inline bool lays_out_as_cover(const Element& element) {
  return kept_style_list_is_current(element) ? element.kept_style.cover
                                             : element.style.box_style().position == PositionMode::Cover;
}

// `kept_style_hashes` for the walks over every element of a tree: the check that the kept hashes
// are current is made inline, and only hashes to take again cost a call.
inline const KeptStyleHashes& current_style_hashes(const Element& element) {
  if (kept_name_is_current(element) && kept_style_list_is_current(element)) return element.kept_style;
  return kept_style_hashes(element);
}

// The properties that enter neither signature, in id order.
std::span<const PropertyId> properties_outside_signatures();
// Whether two styles differ, by the equality of change detection, in a property that enters
// neither signature: such a change would otherwise leave the node's change as it was.
bool differs_outside_signatures(const Style& a, const Style& b);

}  // namespace vesk_ui
