#pragma once
// Free-space bookkeeping of one page (the UI encoder's vector page, a glyph atlas page, an image
// page): cells are packed left to right on shelves stacked top to bottom. A shelf takes cells from
// its own height down to half of it, so short cells do not waste tall rows.
#include <cstdint>
#include <optional>
#include <vector>

namespace vesk_render {

struct Shelf {
  std::uint32_t y = 0;       // top of the shelf inside the page
  std::uint32_t height = 0;  // the height of the cell that opened it
  std::uint32_t x = 0;       // next free column
  bool operator==(const Shelf&) const = default;
};

struct ShelfCell {
  std::uint32_t x = 0, y = 0;
  bool operator==(const ShelfCell&) const = default;
};

struct ShelfPacker {
  std::vector<Shelf> shelves;  // creation order, top to bottom
  std::uint32_t width = 0, height = 0;
  std::uint32_t next_y = 0;  // top of the free area below the last shelf

  // Reserves a w x h cell; none for an empty cell, one larger than the page, or no room.
  std::optional<ShelfCell> allocate(std::uint32_t w, std::uint32_t h);
  // Empties the page and gives it a new extent.
  void reset(std::uint32_t new_width, std::uint32_t new_height);
};

}  // namespace vesk_render
