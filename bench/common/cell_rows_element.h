#pragma once
// An element tree for the host benchmarks: 40 rows of 49 named 20 x 16 coloured boxes under one
// root (2,001 nodes), as a window of list rows would be.
#include <string>
#include <vector>

#include "framework/ui/element/element.h"

namespace bench_trees {

inline constexpr int kCellRows = 40;
inline constexpr int kCellsPerRow = 49;
inline constexpr int kCellRowsNodes = 1 + kCellRows * (1 + kCellsPerRow);

inline vesk_ui::Element cell_rows_element() {
  std::vector<vesk_ui::Element> rows;
  for (int row = 0; row < kCellRows; ++row) {
    std::vector<vesk_ui::Element> cells;
    for (int cell = 0; cell < kCellsPerRow; ++cell) {
      vesk_ui::Element box = vesk_ui::Element::with_name("cell-" + std::to_string(row) + "-" + std::to_string(cell));
      box.style.set_width(20.0F);
      box.style.set_height(16.0F);
      box.style.set_background(vesk_ui::ColorValue::fixed(vesk_ui::Srgba{0.2F, 0.4F, 0.6F, 1.0F}));
      cells.push_back(std::move(box));
    }
    rows.push_back(vesk_ui::Element::set_name(vesk_ui::row_with_children(std::move(cells)), "row-" + std::to_string(row)));
  }
  return vesk_ui::Element::set_name(vesk_ui::element_with_children(std::move(rows)), "root");
}

}  // namespace bench_trees
