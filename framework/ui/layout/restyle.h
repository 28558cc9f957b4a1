#pragma once
// Restyle in place: a retained node whose element changed only in looks takes the element's values
// of every property that does not affect geometry, and a new surface-state snapshot, without
// being laid out again.
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/style/style.h"

namespace vesk_ui {

// Brings the node's style up to date with `element_style` for the looks, semantics and focus
// properties and recomputes its surface state. The element's list is only read; the node's is
// written copy-on-write.
void resolve_style(LayoutNode& node, const Style& element_style);

}  // namespace vesk_ui
