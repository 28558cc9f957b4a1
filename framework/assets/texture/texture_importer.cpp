/*
 * Connects texture decoding to the generic importer interface. import turns source bytes into a
 * Texture held in a SharedValue, pack writes such a value out as a packed body, and unpack reads
 * that body back, validating it before it is shared. Decode failures keep their TextureError,
 * wrapped so its text reaches callers through the importer error type.
 */
#include "framework/assets/texture/texture_importer.h"

#include <memory>
#include <utility>

#include <fmt/format.h>

#include "framework/assets/importer_adapter.h"
#include "framework/assets/packed/packed_texture.h"
#include "framework/assets/texture/container.h"
#include "framework/assets/texture/texture_settings_json.h"
#include "framework/text/quoted_text.h"

namespace vesk_assets::texture {

std::string TextureImportError::message() const { return error_.text(); }

std::string TextureImportError::debug() const {
  return fmt::format("TextureError({})", vesk_text::quoted_text(error_.text()));
}

std::optional<std::string> TextureImporter::settings_json(const TextureSettings& settings) {
  return settings_text(settings);
}

ImporterSettings TextureImporter::default_settings() const { return importer_settings(TextureSettings{}); }

std::expected<SharedValue, SharedImporterError> TextureImporter::import(const AssetBytes& bytes,
                                                                        const SharedValue& settings,
                                                                        ImportContext& /*context*/) const {
  // The settings arrive type-erased and must hold a TextureSettings, the type default_settings
  // supplies.
  const auto& typed = expect_settings<TextureSettings>(settings);
  auto decoded = decode_texture_container(bytes.bytes(), typed);
  if (!decoded) return std::unexpected(std::make_shared<const TextureImportError>(std::move(decoded.error())));
  return SharedValue::of(std::move(*decoded));
}

std::optional<std::vector<std::uint8_t>> TextureImporter::pack(const SharedValue& asset) const {
  const auto texture = asset.as<Texture>();
  // A value holding some other type gives no body; this is reported as absence, not as an error.
  if (!texture) return std::nullopt;
  std::vector<std::uint8_t> body;
  packed::write_texture_body(*texture, body);
  return body;
}

std::optional<SharedValue> TextureImporter::unpack(std::span<const std::uint8_t> payload) const {
  auto texture = packed::read_texture_body(payload);
  // The null test must come first, since validate dereferences the result. A body that parses but
  // has wrong level sizes is refused just like an unreadable one.
  if (!texture || !texture->validate()) return std::nullopt;
  return SharedValue::of(std::move(*texture));
}

// Ties the extensions, the importer and the produced type together. The webp extension is claimed
// here too, although the UnsupportedImageFormat text says the runtime does not decode that format.
ImporterEntry texture_importer_entry() {
  return ImporterEntry{TextureImporter::kName, {"png", "jpg", "jpeg", "ktx2", "webp"},
                       std::make_unique<TextureImporter>(), vesk::type_identity<Texture>(), TextureImporter::kVersion};
}

}  // namespace vesk_assets::texture
