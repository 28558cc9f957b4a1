/*
 * Adapts the typed glTF import to the asset system's type-erased importer interface. Settings and
 * assets travel as SharedValue and are turned back into their concrete types on entry, while a
 * GltfError is wrapped in GltfImportError on the way out. Packing and unpacking pass the same
 * GltfAsset type through its binary body, so a cached asset comes back as the type an import
 * yields.
 */
#include "framework/assets/gltf/gltf_importer.h"

#include <memory>
#include <utility>

#include "framework/assets/gltf/import_gltf.h"
#include "framework/assets/gltf/model/gltf_body.h"
#include "framework/assets/importer_adapter.h"
#include "framework/assets/texture/texture_settings.h"

namespace vesk_assets::gltf {

std::string GltfImportError::message() const { return to_string(error_); }

std::string GltfImportError::debug() const { return diagnostic_string(error_); }

std::optional<std::string> GltfImporter::settings_json(const GltfImportSettings& settings) {
  return gltf_import_settings_json(settings);
}

GltfImportSettings default_gltf_import_settings() {
  GltfImportSettings settings;
  // Until capabilities are published, a default-constructed set stands in.
  settings.capabilities = texture::published_texture_capabilities().value_or(texture::TextureCapabilities{});
  return settings;
}

ImporterSettings GltfImporter::default_settings() const {
  GltfImportSettings settings = default_gltf_import_settings();
  // The JSON has to be made before the next line moves the settings away.
  std::string json = gltf_import_settings_json(settings);
  return ImporterSettings{SharedValue::of(std::move(settings)), std::move(json)};
}

std::expected<SharedValue, SharedImporterError> GltfImporter::import(const AssetBytes& bytes, const SharedValue& settings,
                                                                     ImportContext& context) const {
  const auto& typed = expect_settings<GltfImportSettings>(settings);
  auto asset = import_gltf(bytes.bytes(), typed, context);
  // Shared and const, so every holder of the failure sees the same unchanged error.
  if (!asset) return std::unexpected(std::make_shared<const GltfImportError>(std::move(asset.error())));
  return SharedValue::of(std::move(*asset));
}

std::optional<std::vector<std::uint8_t>> GltfImporter::pack(const SharedValue& asset) const {
  // Yields nothing when the value holds another type, which ends the call before anything is
  // written.
  const auto model = asset.as<model::GltfAsset>();
  if (!model) return std::nullopt;
  std::vector<std::uint8_t> body;
  model::write_gltf_body(*model, body);
  return body;
}

std::optional<SharedValue> GltfImporter::unpack(std::span<const std::uint8_t> payload) const {
  auto model = model::read_gltf_body(payload);
  if (!model) return std::nullopt;
  return SharedValue::of(std::move(*model));
}

ImporterEntry gltf_importer_entry() {
  // The type identity given here has to match what import and unpack put into their SharedValue,
  // which is GltfAsset in both.
  return ImporterEntry{GltfImporter::kName, {"gltf", "glb"}, std::make_unique<GltfImporter>(),
                       vesk::type_identity<model::GltfAsset>(), GltfImporter::kVersion};
}

}  // namespace vesk_assets::gltf
