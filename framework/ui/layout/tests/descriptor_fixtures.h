#pragma once
// Elements with exactly the style entries a case needs, and the walk over descriptor trees that
// the projection, descriptor and restyle tests share.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/node_descriptor.h"
#include "framework/ui/layout/tests/named_element.h"

namespace vesk_ui::testing {

// The element with property Id written as `value`, whatever the value.
template <PropertyId Id>
Element with(Element element, PayloadOf<Id> value) {
  put_entry<Id>(element.style, std::move(value));
  return element;
}

// A child list from elements, which are move-only and so cannot come from a braced list.
template <class... E>
std::vector<Element> kids(E&&... elements) {
  std::vector<Element> list;
  list.reserve(sizeof...(elements));
  (list.push_back(std::forward<E>(elements)), ...);
  return list;
}

inline Element box(std::string name, std::vector<Element> children = {}) {
  return named(ElementKind{ElementKind::Box{}}, std::move(name), std::move(children));
}
inline Element text(std::string name, std::string value) {
  return named(ElementKind{ElementKind::Text{std::move(value), 1}}, std::move(name));
}

// Path -> change over a descriptor subtree.
inline void collect_changes(const NodeDescriptor& descriptor, std::map<std::string, NodeChange>& out) {
  out[descriptor.path] = descriptor.change;
  for (const NodeDescriptor& child : descriptor.children) collect_changes(child, out);
}
inline std::map<std::string, NodeChange> changes_of(const NodeDescriptor& descriptor) {
  std::map<std::string, NodeChange> out;
  collect_changes(descriptor, out);
  return out;
}

// What a layout pass leaves behind: a stored node, origin and constraint, every change cleared.
inline void settle(NodeDescriptor& descriptor) {
  LayoutNode node;
  node.key = descriptor.element.name;
  node.x1 = 10.0f;
  descriptor.cached_node = std::move(node);
  descriptor.origin_x = 3.0f;
  descriptor.origin_y = 4.0f;
  descriptor.constraint = LayoutConstraint{0.0f, 100.0f, 0.0f, 100.0f};
  descriptor.change = NodeChange::Unchanged;
  for (NodeDescriptor& child : descriptor.children) settle(child);
}

inline const NodeDescriptor* find_descriptor(const NodeDescriptor& descriptor, std::string_view path) {
  if (descriptor.path == path) return &descriptor;
  for (const NodeDescriptor& child : descriptor.children) {
    if (const NodeDescriptor* found = find_descriptor(child, path)) return found;
  }
  return nullptr;
}

// Descriptors that remember no source are never taken whole: the next build projects and matches
// every node.
inline void forget_sources(NodeDescriptor& descriptor) {
  descriptor.source.reset();
  for (NodeDescriptor& child : descriptor.children) forget_sources(child);
}

}  // namespace vesk_ui::testing
