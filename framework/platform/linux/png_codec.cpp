/*
 * Turns PNG bytes into RGBA8 pixels through libpng and hands encoding to the asset system's
 * writer. Decoding runs in two stages: decode_into() has libpng expand the file into 8-bit rows of
 * one to four channels, then decode_png() widens each pixel to four bytes. A CodecState carries
 * input, buffers and failure details between them, and libpng's callbacks reach it through the
 * pointers registered with the reader.
 */
#include "framework/platform/linux/png_codec.h"

#include "framework/assets/texture/png_encode.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>

namespace vesk_platform {
namespace {

ClipboardError image_error(std::string_view message) {
  return ClipboardError::platform("image_error", fmt::format("clipboard image: {}", message));
}

// libpng reports errors by longjmp. Everything with a destructor lives in this record, owned by
// the caller above the setjmp frame, so that a jump never skips one.
struct CodecState {
  char message[256] = {};
  std::span<const std::uint8_t> input;
  std::size_t read_at = 0;
  std::vector<std::uint8_t> decoded;
  // Pointers into `decoded`, one per row, so `decoded` must not be resized once they are filled.
  std::vector<png_bytep> rows;
  bool too_large = false;
  bool unexpanded_palette = false;
  png_uint_32 width = 0, height = 0;
  int colour_type = 0;
};

// libpng requires that an error handler does not return. The message is copied first, cut to 255
// characters if longer, because the jump leaves this frame.
void on_error(png_structp png, png_const_charp message) {
  auto* state = static_cast<CodecState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, png_size_t count) {
  auto* state = static_cast<CodecState*>(png_get_io_ptr(png));
  // read_at never passes input.size(), so the subtraction cannot wrap; with 10 bytes left, a
  // request for 12 stops here.
  if (state->input.size() - state->read_at < count) png_error(png, "the PNG data ends early");
  std::memcpy(out, state->input.data() + state->read_at, count);
  state->read_at += count;
}


// False with `state.message` (or one of its flags) set on failure.
bool decode_into(CodecState& state) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
  if (png == nullptr) {
    std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 on the first pass and 1 after on_error() jumps, which brings a later libpng
  // failure to this one cleanup.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info == nullptr ? nullptr : &info, nullptr);
    return false;
  }
  png_set_chunk_malloc_max(png, kPngDecodeMemoryLimit);
  png_set_read_fn(png, &state, read_bytes);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_interlace_handling(png);  // interlaced files come out whole, row by row
  // Applies the requested transformations to the info, so the colour type and row size read below
  // describe the output rows, not the file's.
  png_read_update_info(png, info);
  state.width = png_get_image_width(png, info);
  state.height = png_get_image_height(png, info);
  state.colour_type = png_get_color_type(png, info);
  if (state.colour_type == PNG_COLOR_TYPE_PALETTE) {
    state.unexpanded_palette = true;
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // In 128 bits the product cannot wrap past the limit check. A 4096 by 4096 RGBA image needs
  // 16384 * 4096 = 67108864 bytes, exactly the limit, and passes.
  const unsigned __int128 row_bytes = png_get_rowbytes(png, info);
  const unsigned __int128 total = row_bytes * state.height;
  if (total > kPngDecodeMemoryLimit) {
    state.too_large = total >> 64 != 0;
    if (!state.too_large) {
      std::snprintf(state.message, sizeof state.message, "the decoded image needs more than %llu bytes",
                    static_cast<unsigned long long>(kPngDecodeMemoryLimit));
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  state.decoded.resize(static_cast<std::size_t>(total));
  state.rows.resize(state.height);
  for (png_uint_32 y = 0; y < state.height; ++y) {
    state.rows[y] = state.decoded.data() + static_cast<std::size_t>(row_bytes) * y;
  }
  png_read_image(png, state.rows.data());
  // A file cut off after its pixel data still fails, since this reads on to the end chunk.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::expected<ClipboardImage, ClipboardError> decode_png(std::span<const std::uint8_t> png) {
  CodecState state;
  state.input = png;
  if (!decode_into(state)) {
    if (state.too_large) return std::unexpected(image_error("the PNG is too large"));
    if (state.unexpanded_palette) return std::unexpected(image_error("unexpanded palette"));
    return std::unexpected(image_error(state.message));
  }
  const std::size_t pixels = std::size_t{state.width} * state.height;
  std::vector<std::uint8_t> rgba(pixels * 4);
  const std::uint8_t* in = state.decoded.data();
  std::uint8_t* out = rgba.data();
  for (std::size_t i = 0; i < pixels; ++i, out += 4) {
    switch (state.colour_type) {
      case PNG_COLOR_TYPE_GRAY:
        out[0] = out[1] = out[2] = in[0];
        out[3] = 255;
        in += 1;
        break;
      case PNG_COLOR_TYPE_GRAY_ALPHA:
        out[0] = out[1] = out[2] = in[0];
        out[3] = in[1];
        in += 2;
        break;
      case PNG_COLOR_TYPE_RGB:
        std::memcpy(out, in, 3);
        out[3] = 255;
        in += 3;
        break;
      // Only RGBA is left here: palettes were refused in decode_into().
      default:
        std::memcpy(out, in, 4);
        in += 4;
        break;
    }
  }
  return ClipboardImage::make(std::move(rgba), state.width, state.height);
}

std::expected<std::vector<std::uint8_t>, ClipboardError> encode_png(const ClipboardImage& image) {
  CodecState state;
  // One RGBA8 PNG writer serves the clipboard and the asset system; its failure keeps the
  // clipboard's wording around libpng's own message.
  auto encoded = vesk_assets::texture::encode_rgba8_png(image.width(), image.height(), image.rgba());
  if (!encoded) return std::unexpected(image_error(encoded.error().message));
  return std::move(*encoded);
}

}  // namespace vesk_platform
