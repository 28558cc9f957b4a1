/*
 * Builds LayoutNode trees by hand, without running a layout pass. laid_node takes corners,
 * children and style entries as a case gives them, and the remaining helpers produce the kinds,
 * entries and payload values passed to it.
 */
#pragma once
// Small laid-out trees for the tree queries: nodes built by hand with exactly the style entries a
// case needs.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/layout/layout_node.h"

namespace vesk_ui::testing {

template <PropertyId Id>
EntryRef style_entry(PayloadOf<Id> value) {
  return EntryRef::make(StyleProperty::make<Id>(std::move(value)));
}

// Sorting by property id lets a case list its entries in any order. Entries that share an id are
// both handed on, in no set order between them.
inline Style style_of(std::vector<EntryRef> entries) {
  std::sort(entries.begin(), entries.end(), [](const EntryRef& a, const EntryRef& b) { return a->id() < b->id(); });
  return Style::new_style_arc(std::move(entries));
}

// The four numbers are edges, not a size, and are stored unchecked, so a case may use x0 merely to
// tell nodes apart.
inline LayoutNode laid_node(ElementKind kind, std::string key, float x0, float y0, float x1, float y1,
                            std::vector<LayoutNode> children = {}, std::vector<EntryRef> style = {}) {
  LayoutNode node;
  node.kind = std::move(kind);
  node.key = make_shared_text(std::move(key));
  node.x0 = x0;
  node.y0 = y0;
  node.x1 = x1;
  node.y1 = y1;
  node.children = std::move(children);
  node.style = style.empty() ? Style::shared_empty() : style_of(std::move(style));
  return node;
}

inline ElementKind box_kind() { return ElementKind{ElementKind::Box{}}; }
inline ElementKind button_kind() { return ElementKind{ElementKind::Button{}}; }

inline BoxStyle pointer_events(PointerEvents mode) {
  BoxStyle box;
  box.pointer_events = mode;
  return box;
}

inline EdgePin edge_pin(std::uint8_t code) {
  EdgePin pin;
  pin.code = code;
  return pin;
}

}  // namespace vesk_ui::testing
