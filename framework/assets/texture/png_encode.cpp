/*
 * Turns tightly packed RGBA8 pixels into a PNG held in memory. encode_png takes level 0 of a
 * texture and passes it to encode_rgba8_png, which checks the size and buffer length before any
 * libpng call. write_png then drives libpng, whose callbacks reach the shared WriterState through
 * its error and I/O pointers to append bytes or record a message.
 */
#include "framework/assets/texture/png_encode.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>

namespace vesk_assets::texture {
namespace {

// libpng reports errors by longjmp: everything with a destructor lives here, above the setjmp
// frame, so that a jump never skips one.
struct WriterState {
  // Empty means libpng reported nothing, which write_png relies on to choose its fallback text.
  char message[256] = {};
  std::vector<std::uint8_t> encoded;
};

// libpng requires that an error handler never return. The message is copied first, cut to 255
// characters, because the jump lands in write_png, which does not receive it.
void on_error(png_structp png, png_const_charp message) {
  auto* state = static_cast<WriterState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void write_bytes(png_structp png, png_bytep data, png_size_t count) {
  auto* state = static_cast<WriterState*>(png_get_io_ptr(png));
  state->encoded.insert(state->encoded.end(), data, data + count);
}

void flush_nothing(png_structp) {}

bool write_png(WriterState& state, std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
  if (png == nullptr) {
    std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // A null info short-circuits before setjmp. After that, a libpng error comes back here with a
  // non-zero value, so both failures share one cleanup.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info == nullptr ? nullptr : &info);
    if (state.message[0] == '\0') std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  png_set_write_fn(png, &state, write_bytes, flush_nothing);
  png_set_compression_level(png, 6);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < height; ++y) {
    // libpng does not write through the row pointer; its interface is not const-correct.
    png_write_row(png, const_cast<png_bytep>(pixels + std::size_t{width} * 4 * y));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, TextureError> encode_rgba8_png(std::uint32_t width, std::uint32_t height,
                                                                        std::span<const std::uint8_t> pixels) {
  if (width == 0 || height == 0) return std::unexpected(TextureError::zero_size(width, height));
  // Widening before multiplying matters: 32768 x 32768 needs 4294967296 bytes, which would wrap to
  // 0 in 32 bits.
  const std::uint64_t expected = std::uint64_t{width} * 4 * height;
  if (pixels.size() != expected) {
    return std::unexpected(
        TextureError::level_size(0, TextureFormat{TextureFormat::Kind::Rgba8Unorm}, expected, pixels.size()));
  }
  WriterState state;
  if (!write_png(state, width, height, pixels.data())) return std::unexpected(TextureError::image(state.message));
  // A member is not moved implicitly on return, so without the move the whole encoded file would
  // be copied.
  return std::move(state.encoded);
}

std::expected<std::vector<std::uint8_t>, TextureError> encode_png(const Texture& texture) {
  const auto pixels = texture.rgba8_pixels();
  if (!pixels) {
    return std::unexpected(
        TextureError::with_format(TextureError::Kind::PngNeedsRgba8, texture.format, texture.dimension));
  }
  return encode_rgba8_png(texture.width, texture.height, *pixels);
}

}  // namespace vesk_assets::texture
