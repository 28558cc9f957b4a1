/*
 * Identifies an image file by its leading bytes and either decodes it or explains the refusal.
 * KTX2, PNG and JPEG are tried first and go to their decoders; PNG and JPEG then share one path
 * that wraps the pixels in a texture and optionally builds mipmaps. Other known signatures yield
 * an error naming the format, and anything else yields an error carrying up to the first 8 bytes.
 * Detection looks at content alone, so no file name or declared type plays a part.
 */
#include "framework/assets/texture/container.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "framework/assets/texture/image_decode.h"
#include "framework/assets/texture/ktx2.h"
#include "framework/assets/texture/mips.h"

namespace vesk_assets::texture {
namespace {

// A signature is only tested when the input is at least as long as it.
bool container_has_signature(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view signature) {
  // The length test must come first, as it keeps memcmp inside the input. Empty or short input
  // simply does not match.
  return bytes.size() >= at + signature.size() && std::memcmp(bytes.data() + at, signature.data(), signature.size()) == 0;
}

// Tests at offset 4 because ISO media files begin with a 4-byte box size, followed by "ftyp" and
// the major brand.
bool container_has_brand(std::span<const std::uint8_t> bytes, std::initializer_list<std::string_view> brands) {
  return std::ranges::any_of(brands, [&](std::string_view brand) { return container_has_signature(bytes, 4, brand); });
}

// Containers that are recognised but not decoded, in the order they are tested.
std::optional<ImageFormat> refused_image_format(std::span<const std::uint8_t> bytes) {
  using namespace std::string_view_literals;
  // RIFF is a general wrapper also used for audio and video, so the form type at offset 8 has to
  // match too.
  if (bytes.size() >= 12 && container_has_signature(bytes, 0, "RIFF") && container_has_signature(bytes, 8, "WEBP")) return ImageFormat::Webp;
  if (container_has_signature(bytes, 0, "GIF87a") || container_has_signature(bytes, 0, "GIF89a")) return ImageFormat::Gif;
  // Two letters alone would match too much, so the four reserved header bytes must also be zero.
  // The sv suffix keeps the length of a literal that starts with NUL; a plain C string would be
  // empty and match everything.
  if (bytes.size() >= 15 && container_has_signature(bytes, 0, "BM") && container_has_signature(bytes, 6, "\0\0\0\0"sv)) return ImageFormat::Bmp;
  if (container_has_signature(bytes, 0, "II*\0"sv) || container_has_signature(bytes, 0, "MM\0*"sv)) return ImageFormat::Tiff;
  if (bytes.size() >= 12) {
    if (container_has_brand(bytes, {"ftypavif", "ftypavis"})) return ImageFormat::Avif;
    // These generic brands are used by both AVIF and HEIF files, so the brand list has to be
    // searched before deciding. Without an AVIF entry the input falls through to the HEIF test
    // below.
    if (container_has_brand(bytes, {"ftypmif1", "ftypmsf1"})) {
      // Compatible brands: any 4-byte window from offset 8 within the first 64 bytes.
      const std::size_t window_end = std::min<std::size_t>(bytes.size(), 64);
      // Advances one byte at a time, not one brand at a time, and stops while a full 4-byte window
      // still fits.
      for (std::size_t at = 8; at + 4 <= window_end; ++at) {
        if (container_has_signature(bytes, at, "avif") || container_has_signature(bytes, at, "avis")) return ImageFormat::Avif;
      }
    }
  }
  if (container_has_brand(bytes, {"ftypheic", "ftypheix", "ftyphevc", "ftypmif1", "ftypmsf1"})) return ImageFormat::Heif;
  if (container_has_signature(bytes, 0, "DDS ")) return ImageFormat::Dds;
  if (container_has_signature(bytes, 0, "\x76\x2f\x31\x01"sv)) return ImageFormat::Exr;
  if (container_has_signature(bytes, 0, "#?RADIANCE") || container_has_signature(bytes, 0, "#?RGBE")) return ImageFormat::Hdr;
  // JPEG XL comes either as a bare codestream, with a two-byte marker, or in a box container with
  // a 12-byte signature.
  if (container_has_signature(bytes, 0, "\xff\x0a"sv) || container_has_signature(bytes, 0, "\0\0\0\x0cJXL "sv)) return ImageFormat::Jxl;
  if (container_has_signature(bytes, 0, "qoif")) return ImageFormat::Qoi;
  if (container_has_signature(bytes, 0, "8BPS")) return ImageFormat::Psd;
  return std::nullopt;
}

std::expected<Texture, TextureError> decode_png_or_jpeg(std::span<const std::uint8_t> bytes, bool png,
                                                  const TextureSettings& settings) {
  auto image = png ? decode_png_rgba8(bytes) : decode_jpeg_rgba8(bytes);
  if (!image) return std::unexpected(TextureError::image(std::move(image.error())));
  // Only colour usage marks the texture as sRGB; other usages pass true for linear.
  auto texture =
      Texture::new_rgba8(image->width, image->height, std::move(image->rgba), settings.usage != TextureUsage::Color);
  if (!texture) return texture;
  if (settings.mipmaps) {
    // Only failure is taken from the returned value; the texture passed in is the one handed back.
    // A mipmap failure fails the whole decode instead of returning a single level.
    if (auto mipped = generate_mipmaps(*texture, settings.usage); !mipped) return std::unexpected(mipped.error());
  }
  return texture;
}

}  // namespace

std::expected<Texture, TextureError> decode_texture_container(std::span<const std::uint8_t> bytes,
                                                              const TextureSettings& settings) {
  using namespace std::string_view_literals;
  // KTX2 receives the complete settings and bypasses the PNG and JPEG path, mipmap step included.
  if (bytes.size() >= sizeof kKtx2Identifier && std::memcmp(bytes.data(), kKtx2Identifier, sizeof kKtx2Identifier) == 0) {
    return decode_ktx2(bytes, settings);
  }
  if (container_has_signature(bytes, 0, "\x89PNG"sv)) return decode_png_or_jpeg(bytes, true, settings);
  if (container_has_signature(bytes, 0, "\xff\xd8\xff"sv)) return decode_png_or_jpeg(bytes, false, settings);
  // Runs after the supported formats have been ruled out, so a match here always means a refusal.
  if (const auto refused = refused_image_format(bytes)) {
    TextureError error;
    error.kind = TextureError::Kind::UnsupportedImageFormat;
    error.image_format = *refused;
    return std::unexpected(error);
  }
  TextureError error;
  error.kind = TextureError::Kind::UnrecognizedContainer;
  // Copies at most 8 bytes and fewer for shorter input; empty input leaves the magic empty.
  error.magic.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 8)));
  return std::unexpected(error);
}

}  // namespace vesk_assets::texture
