#pragma once
// Free-space bookkeeping of one atlas page: rows ("shelves") of cells, each shelf as high as the
// cell that opened it, taking later cells from half its height up so little height is wasted.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vesk_render {

struct Shelf {
  std::uint32_t y = 0, height = 0, x = 0;
};

struct ShelfPacker {
  std::vector<Shelf> shelves;  // in creation order, top to bottom
  std::uint32_t width = 0, height = 0;
  std::uint32_t next_y = 0;
  // A cell of w x h: the first shelf with h <= its height <= 2h and room, else a new shelf.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> allocate(std::uint32_t w, std::uint32_t h);
  void reset() {
    shelves.clear();
    next_y = 0;
  }
};

}  // namespace vesk_render
