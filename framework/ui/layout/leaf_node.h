#pragma once
// The node a leaf layout returns: no children, the element's kind and key, the style it was laid
// out with, its border box past the margins, the caller's constraint and position.
#include <string>
#include <vector>

#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

LayoutNode leaf_node(const PassRequest& request, float width, float height, std::vector<std::string> lines = {});

}  // namespace vesk_ui
