#pragma once
// Small operations the surface layout, the semantic tree and the settings window share: hanging
// anchored overlays under their targets, a rectangle sanity test, two code-set tests and a row of
// two elements.
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

// One laid-out root of a surface: a copy of its node and, for an overlay, the key of the node it
// hangs from. An entry without a node is the empty entry that ends a list.
struct LayoutSnapshot {
  std::optional<LayoutNode> node;
  // Null: the node is a root of its own.
  SharedText anchor_key;
};

// The roots of the surface: every entry in order up to the first empty one. An anchored entry
// becomes the last child of the first node with its key in the latest root that has one (each
// root searched depth first), or a root of its own when no root has it.
std::vector<LayoutNode> attach_anchored_nodes(std::vector<LayoutSnapshot> entries);

// Finite corners and a finite, non-negative width and height (an empty box is well formed).
bool rect_is_well_formed(float x0, float y0, float x1, float y1);

using CodeSet = std::set<std::uint8_t>;
bool codes_include_1_3_6(const CodeSet& codes);
// Any code from 0 to 6.
bool codes_include_0_to_6(const CodeSet& codes);

// A horizontal row, start-aligned and centred across, of the two elements in order.
Element row_of_two(Element first, Element second);

}  // namespace vesk_ui
