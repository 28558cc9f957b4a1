#pragma once
// The sprite-table importer ("vesk.atlas", version 1, files "*.atlas.json"). It takes no settings
// (an empty record, JSON null), does not read its import context, and never caches: a table is
// small and parsing it costs less than reading a cache file back.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/loader.h"
#include "framework/base/type_identity.h"

namespace vesk_assets::atlas {

struct SpriteTableSettings {
  bool operator==(const SpriteTableSettings&) const = default;
};

class SpriteTableImporter final : public ErasedImporter {
 public:
  static constexpr std::string_view kName = "vesk.atlas";
  static constexpr std::uint32_t kVersion = 1;
  using Settings = SpriteTableSettings;
  static std::optional<std::string> settings_json(const Settings& settings);  // "null"

  ImporterSettings default_settings() const override;
  // read_sprite_table; the settings must be SpriteTableSettings.
  std::expected<SharedValue, SharedImporterError> import(const AssetBytes& bytes, const SharedValue& settings,
                                                         ImportContext& context) const override;
  std::optional<std::vector<std::uint8_t>> pack(const SharedValue& asset) const override;
  std::optional<SharedValue> unpack(std::span<const std::uint8_t> payload) const override;
};

// The registration the default server makes: "atlas.json" to SpriteTable.
ImporterEntry sprite_table_importer_entry();

}  // namespace vesk_assets::atlas

template <>
struct vesk::TypeName<vesk_assets::atlas::SpriteTableSettings>
    : vesk::NamedAs<"vesk_assets::atlas::SpriteTableSettings"> {};
template <>
struct vesk::TypeName<vesk_assets::atlas::SpriteTableImporter>
    : vesk::NamedAs<"vesk_assets::atlas::SpriteTableImporter"> {};
