#pragma once
// Atlas files: {"pages": [page paths], "sprites": {name: sprite}} or the array [pages, sprites];
// a sprite is {"page": u32, "rect": [x, y, width, height]} or [page, rect]. Keys in any order,
// unknown keys skipped, each named key required once; a sprite named twice keeps its later entry.
#include <cstdint>
#include <expected>
#include <span>

#include "framework/assets/atlas/sprite_table.h"
#include "framework/assets/atlas/sprite_table_error.h"

namespace vesk_assets::atlas {

// The whole file read strictly (nothing but white space after the top value), then every sprite,
// in name order, checked to name a page the table has: the first that does not is the error.
// There is no partial table.
std::expected<SpriteTable, SpriteTableError> read_sprite_table(std::span<const std::uint8_t> bytes);

}  // namespace vesk_assets::atlas
