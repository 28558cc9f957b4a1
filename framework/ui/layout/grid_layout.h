#pragma once
// The grid pass: places the children of a Grid element on the cells of its template (property 44)
// by area, by line or automatically (property 45), sizes the columns and then the rows, and puts
// every child into its cell area with its vertical alignment.
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

// Run by the driver for elements of kind Grid; every child is laid out through `layout_dispatch`
// up to three times (column measure, row measure, final), which the per-pass cache serves.
LayoutNode layout_grid(const PassRequest& request);

}  // namespace vesk_ui
