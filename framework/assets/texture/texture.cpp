/*
 * Holds the size arithmetic, validation and wording behind the texture types. Format queries go
 * from the Kind ordinal to block dimensions and bytes; level_size turns those into the bytes of
 * one image, expected_level_bytes multiplies by the image count at a mip level, and validate
 * compares the result with what each level holds. Failures become TextureError values, whose
 * factories fill the fields that text() later prints. The lookup tables and range tests depend on
 * the order of the enums in texture.h, so a new enumerator needs a matching change here.
 */
#include "framework/assets/texture/texture.h"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

namespace vesk_assets::texture {
namespace {

using FK = TextureFormat::Kind;

// Indexed by Kind ordinal, so entries must stay in enum order. The fixed size catches an extra
// entry at compile time, but a forgotten one would just leave an empty name at the end.
constexpr std::array<std::string_view, 22> kFormatNames{
    "R8Unorm", "Rg8Unorm", "Rgba8Unorm", "Rgba8UnormSrgb", "Rgba16Float", "Rgba32Float",
    "Bc1RgbaUnorm", "Bc1RgbaUnormSrgb", "Bc3RgbaUnorm", "Bc3RgbaUnormSrgb", "Bc4RUnorm", "Bc5RgUnorm",
    "Bc6hRgbUfloat", "Bc7RgbaUnorm", "Bc7RgbaUnormSrgb", "Etc2Rgb8Unorm", "Etc2Rgb8UnormSrgb", "Etc2Rgba8Unorm",
    "Etc2Rgba8UnormSrgb", "EacR11Unorm", "EacRg11Unorm", "Astc"};
// Bytes per block (per texel for the uncompressed formats), by ordinal.
constexpr std::array<std::uint32_t, 22> kBlockBytes{1, 2, 4, 4, 8, 16, 8, 8, 16, 16, 8, 16, 16, 16, 16, 8, 8, 16, 16, 8, 16, 16};
// Width and height in texels, indexed by AstcBlock; kAstcBlockNames below runs in the same order.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 14> kAstcFootprints{{
    {4, 4}, {5, 4}, {5, 5}, {6, 5}, {6, 6}, {8, 5}, {8, 6}, {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}}};
constexpr std::array<std::string_view, 14> kAstcBlockNames{"B4x4", "B5x4", "B5x5", "B6x5", "B6x6", "B8x5", "B8x6",
                                                           "B8x8", "B10x5", "B10x6", "B10x8", "B10x10", "B12x10", "B12x12"};

std::size_t ordinal(FK kind) { return static_cast<std::size_t>(kind); }

// Prints two lowercase digits per byte, so bytes 137 and 80 give [89, 50]; an empty input gives
// [].
std::string hex_list(const std::vector<std::uint8_t>& bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) out += fmt::format("{}{:02x}", i == 0 ? "" : ", ", bytes[i]);
  return out + "]";
}

// Sizes from file headers can pass 64 bits; a saturated size matches no level instead of wrapping
// to one that might.
std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  // The builtin returns true when the product does not fit, as with 2^36 * 2^32, and the wrapped
  // value in product is then ignored.
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> TextureFormat::block_dimensions() const {
  // Astc has to be handled before the ordinal tests: it comes last in the enum and would otherwise
  // get the fixed 4x4 of the BC and ETC2 formats.
  if (kind == FK::Astc) return kAstcFootprints[static_cast<std::size_t>(block)];
  if (ordinal(kind) <= ordinal(FK::Rgba32Float)) return {1, 1};
  return {4, 4};
}

// Astc is 16 bytes whatever its footprint, so a larger footprint means fewer bytes per texel, not
// larger blocks.
std::uint32_t TextureFormat::block_bytes() const { return kBlockBytes[ordinal(kind)]; }

// Classifies by enum ranges: up to Rgba32Float is uncompressed and has no family, up to
// Bc7RgbaUnormSrgb is BC, and the rest is ETC2/EAC. A Kind inserted in the wrong range would
// silently report the wrong family.
std::optional<CompressionFamily> TextureFormat::family() const {
  if (kind == FK::Astc) return channel == AstcChannel::Hdr ? CompressionFamily::AstcHdr : CompressionFamily::AstcLdr;
  if (ordinal(kind) <= ordinal(FK::Rgba32Float)) return std::nullopt;
  if (ordinal(kind) <= ordinal(FK::Bc7RgbaUnormSrgb)) return CompressionFamily::Bc;
  return CompressionFamily::Etc2;
}

bool TextureFormat::is_srgb() const {
  switch (kind) {
    case FK::Rgba8UnormSrgb:
    case FK::Bc1RgbaUnormSrgb:
    case FK::Bc3RgbaUnormSrgb:
    case FK::Bc7RgbaUnormSrgb:
    case FK::Etc2Rgb8UnormSrgb:
    case FK::Etc2Rgba8UnormSrgb:
      return true;
    case FK::Astc:
      // For Astc the encoding lives in the channel, not in the kind, so both must be looked at;
      // Hdr counts as not sRGB.
      return channel == AstcChannel::UnormSrgb;
    default:
      return false;
  }
}

// The table is local, but the returned view points at a string literal, which outlives the call.
// Entries follow the enum order, and the same holds for the other lookups below.
std::string_view display_text(CompressionFamily family) {
  constexpr std::array<std::string_view, 4> texts{"BC (bc)", "ASTC LDR (astc_ldr)", "ASTC HDR (astc_hdr)", "ETC2/EAC (etc2)"};
  return texts[static_cast<std::size_t>(family)];
}

std::string_view display_text(ImageFormat format) {
  constexpr std::array<std::string_view, 12> texts{"WebP", "GIF", "BMP", "TIFF", "AVIF", "HEIF",
                                                   "DDS", "OpenEXR", "Radiance HDR", "JPEG XL", "QOI", "PSD"};
  return texts[static_cast<std::size_t>(format)];
}

std::string_view name_of(AstcBlock block) { return kAstcBlockNames[static_cast<std::size_t>(block)]; }

std::string_view name_of(AstcChannel channel) {
  constexpr std::array<std::string_view, 3> names{"Unorm", "UnormSrgb", "Hdr"};
  return names[static_cast<std::size_t>(channel)];
}

std::string_view name_of(TextureDimension dimension) {
  constexpr std::array<std::string_view, 5> names{"D2", "D2Array", "Cube", "CubeArray", "D3"};
  return names[static_cast<std::size_t>(dimension)];
}

// Returns an owned string, unlike the other overloads, because the Astc text is assembled at run
// time.
std::string name_of(TextureFormat format) {
  if (format.kind == FK::Astc) {
    return fmt::format("Astc {{ block: {}, channel: {} }}", name_of(format.block), name_of(format.channel));
  }
  return std::string(kFormatNames[ordinal(format.kind)]);
}

// Fields a kind does not use keep their defaults in each of these factories. That matters because
// the defaulted operator== compares all fields, so two errors for the same failure are equal only
// if the unused ones match too.
TextureError TextureError::zero_size(std::uint32_t width, std::uint32_t height) {
  TextureError error;
  error.kind = Kind::ZeroSize;
  error.width = width;
  error.height = height;
  return error;
}

TextureError TextureError::level_size(std::uint64_t level, TextureFormat format, std::uint64_t expected,
                                      std::uint64_t actual) {
  TextureError error;
  error.kind = Kind::LevelSize;
  error.level = level;
  error.format = format;
  error.expected = expected;
  error.actual = actual;
  return error;
}

// Suits the kinds whose text prints both a format and a dimension, such as MipmapsUnsupported;
// family stays at its default, so MissingCapability needs it set separately.
TextureError TextureError::with_format(Kind kind, TextureFormat format, TextureDimension dimension) {
  TextureError error;
  error.kind = kind;
  error.format = format;
  error.dimension = dimension;
  return error;
}

TextureError TextureError::image(std::string message) {
  TextureError error;
  error.kind = Kind::Image;
  error.message = std::move(message);
  return error;
}

// Each case reads just the fields its kind fills in. There is no default label, which lets a
// compiler warn about a Kind without text; a value outside the enum falls through to the empty
// string at the end.
std::string TextureError::text() const {
  switch (kind) {
    case Kind::UnrecognizedContainer:
      return fmt::format("texture bytes start with {}, which is not PNG, JPEG or KTX2; re-export the image as one of those",
                         hex_list(magic));
    case Kind::UnsupportedImageFormat:
      return fmt::format("texture is {}, which the runtime does not decode; `vesk pack` converts WebP to PNG, and any "
                         "other format must be re-exported as PNG, JPEG or KTX2",
                         display_text(image_format));
    case Kind::Image:
      return fmt::format("image decode failed: {}; the file is corrupt or uses an unsupported PNG/JPEG variant", message);
    case Kind::BrowserPending:
      return "the browser is still decoding this PNG or JPEG; try again on a later frame (`BrowserImage::status` says "
             "when it is ready)";
    case Kind::PngEncodeUnavailable:
      return "a web build writes no PNG files; encode the texture with the `vesk` tool or a native build";
    case Kind::ZeroSize:
      return fmt::format("texture is {}x{}; both dimensions must be at least 1", width, height);
    case Kind::LevelSize:
      // For a 2x2 Rgba8Unorm level of 15 bytes this reads "mip level 0 holds 15 bytes but a
      // Rgba8Unorm level needs 16".
      return fmt::format("mip level {} holds {} bytes but a {} level needs {}", level, actual, name_of(format), expected);
    case Kind::Ktx2:
      return fmt::format("KTX2 container is malformed: {}", message);
    case Kind::UnsupportedVkFormat:
      return fmt::format("KTX2 VkFormat {} is not a format Vesk samples; re-encode as RGBA8, BCn, ETC2/EAC, ASTC or "
                         "Basis Universal",
                         vk_format);
    case Kind::UnsupportedSupercompression:
      return fmt::format("KTX2 supercompression {} is not supported; re-encode with none, Zstandard or Basis Universal",
                         message);
    case Kind::Zstd:
      return fmt::format("Zstandard level {} failed to decompress: {}", level, message);
    case Kind::MissingCapability:
      return fmt::format("{} needs the {} capability, which the target does not have; ship a Basis Universal KTX2 so it "
                         "can be transcoded, or a format the device samples",
                         name_of(format), display_text(family));
    case Kind::BasisTranscoderDisabled:
      return "texture is Basis Universal (ETC1S/UASTC) but this build has no transcoder; enable the vesk-assets `basisu` "
             "feature";
    case Kind::Basis:
      return fmt::format("Basis Universal transcode failed: {}", message);
    case Kind::PngNeedsRgba8:
      return fmt::format("PNG encoding needs a single-layer RGBA8 2D texture, got {} {}", name_of(format),
                         name_of(dimension));
    case Kind::MipmapsUnsupported:
      return fmt::format("mipmap generation needs an RGBA8 2D texture, got {} {}", name_of(format), name_of(dimension));
    case Kind::EncodeNeedsRgba8:
      return fmt::format("texture encoding needs a single-layer RGBA8 2D source, got {} {}; decode the PNG or JPEG "
                         "source first",
                         name_of(format), name_of(dimension));
    case Kind::Encode:
      return fmt::format("Basis Universal encode failed: {}", message);
    case Kind::DecodeUnsupported:
      return fmt::format("{} {} has no software decoder; decode BC1/BC3/BC7, ASTC LDR or ETC2 2D textures",
                         name_of(format), name_of(dimension));
  }
  return {};
}

std::uint64_t Texture::level_size(TextureFormat format, std::uint32_t width, std::uint32_t height) {
  const auto [block_w, block_h] = format.block_dimensions();
  // Rounds up to whole blocks, so a 5x5 BC1 image is 2 by 2 blocks and takes 2 * 8 * 2 = 32 bytes.
  // Widening to 64 bits first keeps the addition from wrapping for widths near 2^32.
  const std::uint64_t across = (std::uint64_t{width} + block_w - 1) / block_w;
  const std::uint64_t down = (std::uint64_t{height} + block_h - 1) / block_h;
  // The first product is at most 2^32 * 16 = 2^36 and cannot overflow, so only the multiplication
  // by rows needs to saturate.
  return saturating_product(across * format.block_bytes(), down);
}

std::uint64_t Texture::expected_level_bytes(std::size_t level) const {
  // Shifts of 32 or more would be undefined; every such level is 1 texel across anyway.
  const auto shrink = [level](std::uint32_t size) { return level >= 32 ? 1u : std::max(1u, size >> level); };
  // Depth shrinks with the mip level, while array layers and cube faces keep their count. An 8x8
  // RGBA8 level 1 is 4 * 4 * 4 = 64 bytes per image: 128 bytes for a D3 of depth 4, but 256 for a
  // D2Array of 4 layers.
  const std::uint64_t images = dimension == TextureDimension::D3 ? shrink(depth_or_layers) : depth_or_layers;
  return saturating_product(level_size(format, shrink(width), shrink(height)), images);
}

// Stops at the first level whose size is wrong. An empty level list passes, so code that reads
// level 0 must check for that itself, as rgba8_pixels does.
std::expected<void, TextureError> Texture::validate() const {
  if (width == 0 || height == 0 || depth_or_layers == 0) return std::unexpected(TextureError::zero_size(width, height));
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const std::uint64_t expected = expected_level_bytes(i);
    if (levels[i].size() != expected) {
      return std::unexpected(TextureError::level_size(i, format, expected, levels[i].size()));
    }
  }
  return {};
}

// linear only chooses how the bytes are labelled; they are stored unconverted. The pixels are
// taken by value, so a caller that moved them in does not get them back on failure.
std::expected<Texture, TextureError> Texture::new_rgba8(std::uint32_t width, std::uint32_t height,
                                                       std::vector<std::uint8_t> pixels, bool linear) {
  Texture texture{.format = TextureFormat{linear ? FK::Rgba8Unorm : FK::Rgba8UnormSrgb},
                  .dimension = TextureDimension::D2,
                  .width = width,
                  .height = height,
                  .depth_or_layers = 1,
                  .levels = {}};
  // Moved in after construction because the elements of a braced list are const and would be
  // copied.
  texture.levels.push_back(std::move(pixels));
  if (auto valid = texture.validate(); !valid) return std::unexpected(valid.error());
  return texture;
}

std::optional<std::span<const std::uint8_t>> Texture::rgba8_pixels() const {
  const bool rgba8 = format.kind == FK::Rgba8Unorm || format.kind == FK::Rgba8UnormSrgb;
  // Looks at format and shape, not at the byte count, so a caller that indexes by width and height
  // relies on the texture having passed validate().
  if (!rgba8 || dimension != TextureDimension::D2 || depth_or_layers != 1 || levels.empty()) return std::nullopt;
  // The span points into this texture's own level 0 and dangles once the texture is destroyed or
  // that vector reallocates.
  return std::span<const std::uint8_t>(levels.front());
}

}  // namespace vesk_assets::texture
