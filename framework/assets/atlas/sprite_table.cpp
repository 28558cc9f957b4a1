/*
 * Finds a sprite by its exact name and turns its page number into a page path, after a range
 * check.
 */
#include "framework/assets/atlas/sprite_table.h"

namespace vesk_assets::atlas {

std::optional<SpriteLocation> SpriteTable::lookup(std::string_view name) const {
  const auto found = sprites.find(name);
  if (found == sprites.end() || found->second.page >= pages.size()) return std::nullopt;
  return SpriteLocation{pages[found->second.page], found->second.rect};
}

}  // namespace vesk_assets::atlas
