#pragma once
// The glTF importer ("vesk.gltf", version 2): GLB files, glTF JSON documents with their
// neighbouring buffers and images, and packed model files, all to a GltfAsset. The asset is cached
// as its packed body, so a second server over the same cache folder does not import again.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/import_settings.h"
#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/assets/importer_error.h"
#include "framework/assets/loader.h"
#include "framework/base/type_identity.h"

namespace vesk_assets::gltf {

// A GltfError as the server keeps it in a failed slot; a reader tells it from other failures by
// this type (dynamic_cast), never by the text.
class GltfImportError final : public ImporterError {
 public:
  explicit GltfImportError(GltfError error) : error_(std::move(error)) {}
  const GltfError& error() const { return error_; }
  std::string message() const override;  // the error's own text
  std::string debug() const override;    // the variant and its fields

 private:
  GltfError error_;
};

class GltfImporter final : public ErasedImporter {
 public:
  static constexpr std::string_view kName = "vesk.gltf";
  static constexpr std::uint32_t kVersion = 2;
  using Settings = GltfImportSettings;
  static std::optional<std::string> settings_json(const GltfImportSettings& settings);

  // Mipmaps, tangents, no renderer features, and the compressed formats the GPU context has
  // published by now (none before its device was probed). The defaults are taken anew on every
  // call, so loads after the probe import for the device.
  ImporterSettings default_settings() const override;
  // import_gltf with the settings, which must be GltfImportSettings.
  std::expected<SharedValue, SharedImporterError> import(const AssetBytes& bytes, const SharedValue& settings,
                                                         ImportContext& context) const override;
  // The packed body of a GltfAsset; nothing for any other value.
  std::optional<std::vector<std::uint8_t>> pack(const SharedValue& asset) const override;
  // The body read back; nothing when it does not read, so a damaged cache file is imported afresh.
  std::optional<SharedValue> unpack(std::span<const std::uint8_t> payload) const override;
};

// The settings a load without its own gets, with the capabilities published by now.
GltfImportSettings default_gltf_import_settings();

// The registration the default server makes: "gltf" and "glb" to GltfAsset.
ImporterEntry gltf_importer_entry();

}  // namespace vesk_assets::gltf

template <>
struct vesk::TypeName<vesk_assets::gltf::GltfImporter> : vesk::NamedAs<"vesk_assets::gltf::GltfImporter"> {};
template <>
struct vesk::TypeName<vesk_assets::gltf::GltfImportSettings>
    : vesk::NamedAs<"vesk_assets::gltf::GltfImportSettings"> {};
template <>
struct vesk::TypeName<vesk_assets::gltf::model::GltfAsset> : vesk::NamedAs<"vesk_assets::gltf::model::GltfAsset"> {};
