#include "framework/ui/layout/layout_utilities.h"

#include <cmath>
#include <utility>

#include "framework/ui/layout/tree_queries.h"

namespace vesk_ui {

std::vector<LayoutNode> attach_anchored_nodes(std::vector<LayoutSnapshot> entries) {
  std::vector<LayoutNode> roots;
  for (LayoutSnapshot& entry : entries) {
    if (!entry.node) break;
    LayoutNode* target = nullptr;
    if (entry.anchor_key) {
      for (auto it = roots.rbegin(); it != roots.rend() && target == nullptr; ++it) {
        target = find_layout_node_by_key_alt(*it, text_of(entry.anchor_key));
      }
    }
    if (target) {
      target->children.push_back(std::move(*entry.node));
    } else {
      roots.push_back(std::move(*entry.node));
    }
    entry.anchor_key.reset();
  }
  return roots;
}

bool rect_is_well_formed(float x0, float y0, float x1, float y1) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return false;
  const float width = x1 - x0;
  const float height = y1 - y0;
  return std::isfinite(width) && std::isfinite(height) && width >= 0.0f && height >= 0.0f;
}

bool codes_include_1_3_6(const CodeSet& codes) { return codes.contains(3) || codes.contains(1) || codes.contains(6); }

bool codes_include_0_to_6(const CodeSet& codes) {
  return codes_include_1_3_6(codes) || codes.contains(0) || codes.contains(4) || codes.contains(5) ||
         codes.contains(2);
}

Element row_of_two(Element first, Element second) {
  std::vector<Element> children;
  children.reserve(2);
  children.push_back(std::move(first));
  children.push_back(std::move(second));
  return row_with_children(std::move(children));
}

}  // namespace vesk_ui
