#pragma once
// The stack pass: children on top of each other in the stack's content box, each placed by its
// nine-position alignment and inset, filling children stretched to the box, painted by z order.
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

// `stack_align` when unset: such a child is placed at the top-start corner.
inline constexpr std::uint8_t kStackAlignUnset = 255;

LayoutNode layout_stack(const PassRequest& request);

}  // namespace vesk_ui
