/*
 * Loads one document image as a texture: finds its bytes in a buffer view, a data: URI or a
 * neighbouring file, then decodes them under the import's settings and the slot's usage. A result
 * in a compressed family that is not a square power of two is decoded again with no compressed
 * formats allowed. The bytes are held in one local through both decodes.
 */
#include "framework/assets/gltf/material_image.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "framework/assets/import_context.h"
#include "framework/assets/texture/container.h"
#include "framework/assets/texture/data_uri.h"

namespace vesk_assets::gltf {

namespace material_image_detail {

// An error names a data: URI by its head: the payload may run to megabytes. Counted in code points,
// so the cut never splits a character.
std::string uri_head(std::string_view uri, std::size_t code_points) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // UTF-8 continuation bytes have the top bits 10 and are not counted. With a limit of 1, the
    // bytes C3 A9 61 are cut before 61, which keeps the two-byte character whole.
    const bool lead = (static_cast<unsigned char>(uri[i]) & 0xC0) != 0x80;
    if (lead && seen++ == code_points) return std::string(uri.substr(0, i));
  }
  return std::string(uri);
}

constexpr std::size_t kDataUriHeadLength = 48;

// The bytes, held for the decode: borrowed from a view or shared with the reader, owned when
// embedded.
struct ImageBytes {
  std::variant<std::span<const std::uint8_t>, AssetBytes, std::vector<std::uint8_t>> held;

  std::span<const std::uint8_t> bytes() const {
    if (const auto* view = std::get_if<std::span<const std::uint8_t>>(&held)) return *view;
    if (const auto* shared = std::get_if<AssetBytes>(&held)) return shared->bytes();
    return std::get<std::vector<std::uint8_t>>(held);
  }
};

std::expected<ImageBytes, GltfError> image_bytes(const MaterialImportState& state, Index index) {
  // The index must already be a valid position in images, as it is not checked here.
  const Image& image = state.document().images[index];
  // A buffer view wins: when an image names both, its uri is never looked at.
  if (image.buffer_view) {
    auto view = view_bytes(state.buffers(), *image.buffer_view);
    if (!view) return std::unexpected(std::move(view.error()));
    return ImageBytes{*view};
  }
  if (!image.uri) return std::unexpected(GltfError{errors::ImageSource{index}});
  const std::string& uri = *image.uri;
  auto embedded = texture::decode_data_uri(uri);
  if (auto* decoded = std::get_if<texture::DataUriBytes>(&embedded)) return ImageBytes{std::move(decoded->bytes)};
  if (auto* failure = std::get_if<texture::DataUriFailure>(&embedded)) {
    return std::unexpected(GltfError{errors::External{uri_head(uri, kDataUriHeadLength), std::move(failure->text)}});
  }
  // Neither bytes nor a failure came back, so the text is not a data: URI and is read as a file.
  // An error here names the uri in full.
  auto read = state.context().read_dependency(uri);
  if (!read) return std::unexpected(GltfError{errors::External{uri, std::move(read.error())}});
  return ImageBytes{std::move(*read)};
}

bool any_capability(const texture::TextureCapabilities& capabilities) {
  return capabilities.bc || capabilities.astc_ldr || capabilities.astc_hdr || capabilities.etc2;
}

bool square_power_of_two(const texture::Texture& texture) {
  // 256 by 256 passes, while 256 by 128 and 300 by 300 do not. Zero has no single bit set, so an
  // empty size fails too.
  return texture.width == texture.height && std::has_single_bit(texture.width);
}

}  // namespace material_image_detail

std::expected<texture::Texture, GltfError> load_material_image(const MaterialImportState& state, Index image,
                                                               texture::TextureUsage usage) {
  using namespace material_image_detail;
  auto bytes = image_bytes(state, image);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  const texture::TextureSettings settings{
      .mipmaps = state.settings().mipmaps, .capabilities = state.settings().capabilities, .usage = usage};
  auto decoded = texture::decode_texture_container(bytes->bytes(), settings);
  if (!decoded) return std::unexpected(GltfError{errors::Image{image, std::move(decoded.error())}});
  // The first test spares a pointless retry: with no capability set, the second decode would run
  // with the same settings.
  if (any_capability(settings.capabilities) && decoded->format.family().has_value() && !square_power_of_two(*decoded)) {
    texture::TextureSettings uncompressed = settings;
    // Only the capabilities are cleared; mipmaps and usage stay as they were.
    uncompressed.capabilities = {};
    // A failed retry is not reported: control falls through and the first result is returned.
    if (auto retried = texture::decode_texture_container(bytes->bytes(), uncompressed)) return std::move(*retried);
  }
  return std::move(*decoded);
}

}  // namespace vesk_assets::gltf
