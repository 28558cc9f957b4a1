#pragma once
// A laid-out tree for the tree-walking benchmarks: one root over `rows` rows of `cells` cells,
// each cell a 10 x 10 box keyed by its row and column, no styles.
#include <string>
#include <utility>

#include "framework/ui/layout/layout_node.h"

namespace bench_trees {

inline vesk_ui::LayoutNode box(std::string key, float x0, float y0, float x1, float y1) {
  vesk_ui::LayoutNode node;
  node.key = vesk_ui::make_shared_text(std::move(key));
  node.x0 = x0;
  node.y0 = y0;
  node.x1 = x1;
  node.y1 = y1;
  return node;
}

inline vesk_ui::LayoutNode grid_tree(int rows, int cells) {
  vesk_ui::LayoutNode root = box("root", 0, 0, cells * 10.0f, rows * 10.0f);
  for (int r = 0; r < rows; ++r) {
    vesk_ui::LayoutNode row = box("row-" + std::to_string(r), 0, r * 10.0f, cells * 10.0f, r * 10.0f + 10);
    for (int c = 0; c < cells; ++c) {
      row.children.push_back(box("cell-" + std::to_string(r) + "-" + std::to_string(c), c * 10.0f, r * 10.0f,
                                 c * 10.0f + 10, r * 10.0f + 10));
    }
    root.children.push_back(std::move(row));
  }
  return root;
}

}  // namespace bench_trees
