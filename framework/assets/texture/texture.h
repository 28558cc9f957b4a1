#pragma once
// The one in-memory form of every image the asset system hands out: decoded PNG or JPEG, KTX2
// levels, images the application builds itself. The renderer, the UI atlas and the encoders all
// take it, so the byte-size rule every level must satisfy lives here with its validation.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "framework/base/type_identity.h"

namespace vesk_assets::texture {

enum class AstcBlock : std::uint8_t { B4x4, B5x4, B5x5, B6x5, B6x6, B8x5, B8x6, B8x8, B10x5, B10x6, B10x8, B10x10, B12x10, B12x12 };
enum class AstcChannel : std::uint8_t { Unorm, UnormSrgb, Hdr };
enum class TextureDimension : std::uint8_t { D2, D2Array, Cube, CubeArray, D3 };
enum class CompressionFamily : std::uint8_t { Bc, AstcLdr, AstcHdr, Etc2 };
enum class ImageFormat : std::uint8_t { Webp, Gif, Bmp, Tiff, Avif, Heif, Dds, Exr, Hdr, Jxl, Qoi, Psd };

// The ordinal is stored by the packed document; only Astc carries data.
struct TextureFormat {
  enum class Kind : std::uint8_t {
    R8Unorm, Rg8Unorm, Rgba8Unorm, Rgba8UnormSrgb, Rgba16Float, Rgba32Float,
    Bc1RgbaUnorm, Bc1RgbaUnormSrgb, Bc3RgbaUnorm, Bc3RgbaUnormSrgb, Bc4RUnorm, Bc5RgUnorm, Bc6hRgbUfloat,
    Bc7RgbaUnorm, Bc7RgbaUnormSrgb,
    Etc2Rgb8Unorm, Etc2Rgb8UnormSrgb, Etc2Rgba8Unorm, Etc2Rgba8UnormSrgb, EacR11Unorm, EacRg11Unorm,
    Astc,
  };
  Kind kind = Kind::Rgba8UnormSrgb;
  AstcBlock block = AstcBlock::B4x4;      // meaningful for Astc only
  AstcChannel channel = AstcChannel::Unorm;  // meaningful for Astc only

  static TextureFormat astc(AstcBlock block, AstcChannel channel) { return {Kind::Astc, block, channel}; }
  bool operator==(const TextureFormat& other) const {
    return kind == other.kind && (kind != Kind::Astc || (block == other.block && channel == other.channel));
  }

  std::pair<std::uint32_t, std::uint32_t> block_dimensions() const;
  std::uint32_t block_bytes() const;
  std::optional<CompressionFamily> family() const;
  bool is_srgb() const;
};

struct TextureError {
  enum class Kind : std::uint8_t {
    UnrecognizedContainer, UnsupportedImageFormat, Image, BrowserPending, PngEncodeUnavailable, ZeroSize, LevelSize,
    Ktx2, UnsupportedVkFormat, UnsupportedSupercompression, Zstd, MissingCapability, BasisTranscoderDisabled, Basis,
    PngNeedsRgba8, MipmapsUnsupported, EncodeNeedsRgba8, Encode, DecodeUnsupported,
  };
  Kind kind = Kind::Image;
  std::vector<std::uint8_t> magic;  // UnrecognizedContainer, at most 8 bytes
  ImageFormat image_format = ImageFormat::Webp;
  std::string message;              // Image, Ktx2, Zstd (reason), UnsupportedSupercompression (scheme), Basis, Encode
  std::uint32_t width = 0, height = 0;  // ZeroSize
  std::uint64_t level = 0, expected = 0, actual = 0;  // LevelSize, Zstd (level)
  TextureFormat format;             // LevelSize, MissingCapability, the *Rgba8 and DecodeUnsupported kinds
  TextureDimension dimension = TextureDimension::D2;
  std::uint32_t vk_format = 0;
  CompressionFamily family = CompressionFamily::Bc;

  static TextureError zero_size(std::uint32_t width, std::uint32_t height);
  static TextureError level_size(std::uint64_t level, TextureFormat format, std::uint64_t expected, std::uint64_t actual);
  static TextureError with_format(Kind kind, TextureFormat format, TextureDimension dimension);
  static TextureError image(std::string message);

  // The fixed display text of the variant.
  std::string text() const;
  bool operator==(const TextureError&) const = default;
};

std::string_view display_text(CompressionFamily family);
std::string_view display_text(ImageFormat format);
std::string_view name_of(AstcBlock block);
std::string_view name_of(AstcChannel channel);
std::string_view name_of(TextureDimension dimension);
// Astc prints with its fields, as Astc { block: B6x6, channel: UnormSrgb }.
std::string name_of(TextureFormat format);

// Immutable once built; holders share it by reference.
struct Texture {
  TextureFormat format;
  TextureDimension dimension = TextureDimension::D2;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth_or_layers = 1;  // D3: depth of level 0; otherwise 2D images per level
  std::vector<std::vector<std::uint8_t>> levels;

  // Bytes of one 2D image: whole blocks across times block bytes times whole blocks down,
  // saturating at the largest u64.
  static std::uint64_t level_size(TextureFormat format, std::uint32_t width, std::uint32_t height);
  // The byte length level `level` must have: its 2D image size times its image count (saturating).
  std::uint64_t expected_level_bytes(std::size_t level) const;
  std::expected<void, TextureError> validate() const;
  static std::expected<Texture, TextureError> new_rgba8(std::uint32_t width, std::uint32_t height,
                                                       std::vector<std::uint8_t> pixels, bool linear);
  // Level 0 of a single-layer RGBA8 2D texture, borrowed; none for any other texture.
  std::optional<std::span<const std::uint8_t>> rgba8_pixels() const;
};

}  // namespace vesk_assets::texture

template <>
struct vesk::TypeName<vesk_assets::texture::Texture> : vesk::NamedAs<"vesk_assets::texture::Texture"> {};
