/*
 * Connects the type-erased importer interface to import_cell. import unwraps the settings to an
 * optional CellExpectation, runs import_cell on the file's bytes and path, and wraps the content
 * or the error for the caller. pack and unpack both answer nothing, so a cell has no packed form
 * to write or read back.
 */
#include "framework/assets/cell/cell_importer.h"

#include <memory>
#include <utility>

#include "framework/assets/import_context.h"
#include "framework/assets/importer_adapter.h"

namespace vesk_assets::cell {

std::optional<std::string> CellImporter::settings_json(const Settings& settings) { return settings_text(settings); }

ImporterSettings CellImporter::default_settings() const { return importer_settings(Settings{}); }

std::expected<SharedValue, SharedImporterError> CellImporter::import(const AssetBytes& bytes,
                                                                     const SharedValue& settings,
                                                                     ImportContext& context) const {
  const auto& expectation = expect_settings<Settings>(settings);
  auto content = import_cell(bytes.bytes(), context.path().path(), expectation);
  // The error moves into one shared const object; its holders see it through the base type and can
  // cast back to CellError.
  if (!content) return std::unexpected(std::make_shared<const CellError>(std::move(content.error())));
  return SharedValue::of(std::move(*content));
}

std::optional<std::vector<std::uint8_t>> CellImporter::pack(const SharedValue& /*asset*/) const {
  return std::nullopt;
}

std::optional<SharedValue> CellImporter::unpack(std::span<const std::uint8_t> /*payload*/) const {
  return std::nullopt;
}

ImporterEntry cell_importer_entry() {
  return ImporterEntry{CellImporter::kName, {"vcell"}, std::make_unique<CellImporter>(),
                       vesk::type_identity<CellContent>(), CellImporter::kVersion};
}

}  // namespace vesk_assets::cell
