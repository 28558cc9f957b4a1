#pragma once
// The cell importer ("vesk.cell", version 1): world-cell files to CellContent, read afresh on
// every load. Cells are never cached: the file's checksum already guards it, and its content is
// handed out as read, so a packed copy would only be a second, unchecked form of the same bytes.
//
// Settings: an optional CellExpectation, absent by default (JSON null). A present one is written
// as {"generator":"…","seed":…,"generator_version":…,"cell_size":…}.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "framework/assets/cell/cell_content.h"
#include "framework/assets/cell/cell_import.h"
#include "framework/assets/loader.h"
#include "framework/base/type_identity.h"
#include "framework/json/record.h"

namespace vesk_assets::cell {

class CellImporter final : public ErasedImporter {
 public:
  static constexpr std::string_view kName = "vesk.cell";
  static constexpr std::uint32_t kVersion = 1;
  using Settings = std::optional<CellExpectation>;
  static std::optional<std::string> settings_json(const Settings& settings);

  ImporterSettings default_settings() const override;
  // import_cell over the path part of the request's path (its source name is not part of where a
  // cell belongs); the settings must be an optional CellExpectation.
  std::expected<SharedValue, SharedImporterError> import(const AssetBytes& bytes, const SharedValue& settings,
                                                         ImportContext& context) const override;
  std::optional<std::vector<std::uint8_t>> pack(const SharedValue& asset) const override;
  std::optional<SharedValue> unpack(std::span<const std::uint8_t> payload) const override;
};

// The registration the default server makes: "vcell" to CellContent.
ImporterEntry cell_importer_entry();

}  // namespace vesk_assets::cell

template <>
struct vesk::TypeName<vesk_assets::cell::CellImporter> : vesk::NamedAs<"vesk_assets::cell::CellImporter"> {};

template <>
struct vesk_json::JsonRecord<vesk_assets::cell::CellExpectation> {
  using E = vesk_assets::cell::CellExpectation;
  static constexpr std::string_view name = "CellExpectation";
  static constexpr auto fields = std::tuple{
      vesk_json::required("generator", &E::generator),
      vesk_json::required("seed", &E::seed),
      vesk_json::required("generator_version", &E::generator_version),
      vesk_json::required("cell_size", &E::cell_size),
  };
};
