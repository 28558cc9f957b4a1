/*
 * Fits the sprite-table reader to the server's type-erased importer interface. Settings and tables
 * pass through it as shared values, and a failure as a shared error object. Packing and unpacking
 * both give nothing, so a table comes only from parsing its source text.
 */
#include "framework/assets/atlas/sprite_table_importer.h"

#include <memory>
#include <utility>

#include "framework/assets/atlas/sprite_table_file.h"
#include "framework/assets/importer_adapter.h"
#include "framework/json/writer.h"

namespace vesk_assets::atlas {

std::optional<std::string> SpriteTableImporter::settings_json(const Settings& /*settings*/) {
  vesk_json::JsonWriter out(vesk_json::Layout::compact);
  out.null();
  return out.take();
}

ImporterSettings SpriteTableImporter::default_settings() const {
  // settings_json fills its optional on every path, so it is dereferenced without a check.
  return ImporterSettings{SharedValue::of(Settings{}), *settings_json(Settings{})};
}

std::expected<SharedValue, SharedImporterError> SpriteTableImporter::import(const AssetBytes& bytes,
                                                                            const SharedValue& settings,
                                                                            ImportContext& /*context*/) const {
  expect_settings<Settings>(settings);
  auto table = read_sprite_table(bytes.bytes());
  // The object keeps its concrete type behind the shared pointer, so the server's status text can
  // include this error's own message.
  if (!table) return std::unexpected(std::make_shared<const SpriteTableError>(std::move(table.error())));
  return SharedValue::of(std::move(*table));
}

std::optional<std::vector<std::uint8_t>> SpriteTableImporter::pack(const SharedValue& /*asset*/) const {
  return std::nullopt;
}

std::optional<SharedValue> SpriteTableImporter::unpack(std::span<const std::uint8_t> /*payload*/) const {
  return std::nullopt;
}

ImporterEntry sprite_table_importer_entry() {
  return ImporterEntry{SpriteTableImporter::kName, {"atlas.json"}, std::make_unique<SpriteTableImporter>(),
                       vesk::type_identity<SpriteTable>(), SpriteTableImporter::kVersion};
}

}  // namespace vesk_assets::atlas
