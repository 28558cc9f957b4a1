/*
 * Formats a coordinate as text; doubled braces print as single ones.
 */
#include "framework/assets/cell/cell_coord.h"

namespace vesk_assets::cell {

std::string debug_text(const CellCoord& coord) {
  return fmt::format("CellCoord {{ x: {}, y: {}, z: {} }}", coord.x, coord.y, coord.z);
}

}  // namespace vesk_assets::cell
