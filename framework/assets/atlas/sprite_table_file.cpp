/*
 * Turns the bytes of an atlas file into a sprite table: the codec and the two record descriptions
 * tell the JSON library how each nested value maps to a struct. Parsing comes first and gives a
 * whole table or the parser's error text. Page numbers are checked in a second pass, because a
 * file may list its sprites before its pages.
 */
#include "framework/assets/atlas/sprite_table_file.h"

#include <array>
#include <string>
#include <string_view>
#include <tuple>

#include <fmt/format.h>

#include "framework/json/record.h"

template <>
struct vesk_json::JsonCodec<vesk_assets::atlas::SpriteRect> {
  static std::expected<vesk_assets::atlas::SpriteRect, vesk_json::JsonError> read(const vesk_json::JsonNode& node) {
    // The order in the file is x, y, width, height, so [24, 0, 24, 24] is a square of 24 pixels
    // whose left edge is at 24.
    auto values = node.read<std::array<std::uint32_t, 4>>();
    if (!values) return std::unexpected(values.error());
    return vesk_assets::atlas::SpriteRect{(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
  }
  static void write(vesk_json::JsonWriter& out, const vesk_assets::atlas::SpriteRect& rect) {
    out.write(std::array<std::uint32_t, 4>{rect.x, rect.y, rect.width, rect.height});
  }
};

template <>
struct vesk_json::JsonRecord<vesk_assets::atlas::Sprite> {
  using S = vesk_assets::atlas::Sprite;
  static constexpr std::string_view name = "Sprite";
  static constexpr auto fields = std::tuple{
      vesk_json::required("page", &S::page),
      vesk_json::required("rect", &S::rect),
  };
  static constexpr bool strict_array_form = true;
};

template <>
struct vesk_json::JsonRecord<vesk_assets::atlas::SpriteTable> {
  using T = vesk_assets::atlas::SpriteTable;
  static constexpr std::string_view name = "SpriteTable";
  static constexpr auto fields = std::tuple{
      vesk_json::required("pages", &T::pages),
      vesk_json::required("sprites", &T::sprites),
  };
  static constexpr bool strict_array_form = true;
};

namespace vesk_assets::atlas {

std::expected<SpriteTable, SpriteTableError> read_sprite_table(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto table = vesk_json::record_from_text<SpriteTable>(text);
  if (!table) return std::unexpected(SpriteTableError(vesk_json::to_string(table.error())));
  for (const auto& [name, sprite] : table->sprites) {
    // Pages count from 0: with one page, page 0 passes and page 1 is refused. An empty page list
    // refuses any sprite.
    if (sprite.page >= table->pages.size()) {
      return std::unexpected(SpriteTableError(fmt::format("sprite {} names a missing page", name)));
    }
  }
  return std::move(*table);
}

}  // namespace vesk_assets::atlas
