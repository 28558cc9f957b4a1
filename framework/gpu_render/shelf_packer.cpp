#include "framework/gpu_render/shelf_packer.h"

namespace vesk_render {

std::optional<ShelfCell> ShelfPacker::allocate(std::uint32_t w, std::uint32_t h) {
  if (w == 0 || h == 0 || w > width || h > height) return std::nullopt;
  for (Shelf& shelf : shelves) {
    // 64-bit sums: a shelf's column plus a cell width cannot wrap.
    const bool fits_height = h <= shelf.height && std::uint64_t{shelf.height} <= 2 * std::uint64_t{h};
    if (fits_height && std::uint64_t{shelf.x} + w <= width) {
      const ShelfCell cell{shelf.x, shelf.y};
      shelf.x += w;
      return cell;
    }
  }
  if (std::uint64_t{next_y} + h > height) return std::nullopt;
  const std::uint32_t top = next_y;
  shelves.push_back({top, h, w});
  next_y += h;
  return ShelfCell{0, top};
}

void ShelfPacker::reset(std::uint32_t new_width, std::uint32_t new_height) {
  shelves.clear();
  width = new_width;
  height = new_height;
  next_y = 0;
}

}  // namespace vesk_render
