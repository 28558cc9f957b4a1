#include "framework/gpu_render/shelf_packer.h"

namespace vesk_render {

std::optional<std::pair<std::uint32_t, std::uint32_t>> ShelfPacker::allocate(std::uint32_t w, std::uint32_t h) {
  if (w == 0 || h == 0 || w > width || h > height) return std::nullopt;
  for (Shelf& shelf : shelves) {
    // A cell at most twice as low as the shelf: lower cells would waste most of the shelf's height.
    if (h <= shelf.height && shelf.height <= 2ull * h && std::uint64_t{shelf.x} + w <= width) {
      const std::uint32_t x = shelf.x;
      shelf.x += w;
      return std::pair{x, shelf.y};
    }
  }
  if (std::uint64_t{next_y} + h > height) return std::nullopt;
  const std::uint32_t y = next_y;
  shelves.push_back({.y = y, .height = h, .x = w});
  next_y += h;
  return std::pair{0u, y};
}

}  // namespace vesk_render
