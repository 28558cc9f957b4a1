#pragma once
// The texture importer ("vesk.texture", version 1): image files to Textures, cached as their
// packed body so a second server over the same cache folder does not decode the image again.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/importer_error.h"
#include "framework/assets/loader.h"
#include "framework/assets/texture/texture.h"
#include "framework/assets/texture/texture_settings.h"
#include "framework/base/type_identity.h"

namespace vesk_assets::texture {

// A TextureError as the server keeps it in a failed slot. A reader tells a decoding failure from
// others by this type (dynamic_cast), never by the text.
class TextureImportError final : public ImporterError {
 public:
  explicit TextureImportError(TextureError error) : error_(std::move(error)) {}
  const TextureError& error() const { return error_; }
  std::string message() const override;  // the error's own text
  std::string debug() const override;    // TextureError("<text>")

 private:
  TextureError error_;
};

class TextureImporter final : public ErasedImporter {
 public:
  static constexpr std::string_view kName = "vesk.texture";
  static constexpr std::uint32_t kVersion = 1;
  using Settings = TextureSettings;
  static std::optional<std::string> settings_json(const TextureSettings& settings);

  // Mipmaps on, no compressed families, colour usage.
  ImporterSettings default_settings() const override;
  // decode_texture_container with the settings, which must be TextureSettings.
  std::expected<SharedValue, SharedImporterError> import(const AssetBytes& bytes, const SharedValue& settings,
                                                         ImportContext& context) const override;
  // The packed texture body of a Texture; nothing for any other value.
  std::optional<std::vector<std::uint8_t>> pack(const SharedValue& asset) const override;
  // The body read back and validated; nothing when either fails, so a damaged cache file is
  // imported afresh instead of handing out a texture with levels of the wrong size.
  std::optional<SharedValue> unpack(std::span<const std::uint8_t> payload) const override;
};

// The registration the default server makes: "png", "jpg", "jpeg", "ktx2", "webp" to Texture.
ImporterEntry texture_importer_entry();

}  // namespace vesk_assets::texture

template <>
struct vesk::TypeName<vesk_assets::texture::TextureImporter>
    : vesk::NamedAs<"vesk_assets::texture::TextureImporter"> {};
