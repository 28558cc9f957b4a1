/*
 * Builds two texts from the stored reason: a sentence that tells the player what to do, and a
 * quoted form for debugging.
 */
#include "framework/assets/atlas/sprite_table_error.h"

#include <fmt/format.h>

#include "framework/text/quoted_text.h"

namespace vesk_assets::atlas {

std::string SpriteTableError::message() const {
  return fmt::format("{} is not valid: {}; repack the title", kAtlasFileName, reason_);
}

std::string SpriteTableError::debug() const {
  return fmt::format("SpriteTableError({})", vesk_text::quoted_text(reason_));
}

}  // namespace vesk_assets::atlas
