/*
 * Decodes PNG and JPEG bytes from memory into tightly packed RGBA8 rows. Each public function owns
 * a state object on its stack and passes it to a reader that drives the C library; the library's
 * callbacks find that state again through a user pointer. An error callback stores its message
 * there and jumps back to the reader, which frees the library's structures and returns false. The
 * public function then turns the message into the error, or moves the finished image out.
 */
#include "framework/assets/texture/image_decode.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstring>

#include <fmt/format.h>

namespace vesk_assets::texture {
namespace {

std::string too_large_text(std::uint64_t width, std::uint64_t height) {
  return fmt::format("image of {}x{} needs more than the 512 MiB a decoded image may use", width, height);
}

// The limit in pixels is 512 MiB / 4 = 134217728, so 16384x8192 is just accepted and 16384x8193 is
// refused.
bool exceeds_decode_limit(std::uint64_t width, std::uint64_t height) {
  return width * height > kImageDecodeLimitBytes / 4;  // both below 2^32: the product fits
}

// libpng and libjpeg report errors by longjmp: everything with a destructor lives in these states,
// above the setjmp frames, so that a jump never skips one.
struct PngReadState {
  std::span<const std::uint8_t> input;
  std::size_t cursor = 0;
  char message[256] = {};
  DecodedImage image;
  std::vector<png_bytep> rows;
};

// libpng requires that an error handler does not return. The text is copied, cut to the 256-byte
// array if need be, before the jump leaves the frames that raised it.
void png_read_failed(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void png_read_warned(png_structp, png_const_charp) {}

void png_read_input(png_structp png, png_bytep data, png_size_t count) {
  auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
  // Comparing with the bytes that remain, instead of adding count to the cursor, cannot overflow;
  // cursor never passes the input size, so the subtraction cannot wrap.
  if (state->input.size() - state->cursor < count) png_error(png, "unexpected end of file");
  std::memcpy(data, state->input.data() + state->cursor, count);
  state->cursor += count;
}

bool read_png(PngReadState& state) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, png_read_failed, png_read_warned);
  if (png == nullptr) {
    std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // The null test comes first so that setjmp is armed only once both structures exist. Any later
  // libpng error lands in this branch, which is the single cleanup path for jumps. An empty
  // message means that no error callback ran, as when the info structure could not be allocated.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info == nullptr ? nullptr : &info, nullptr);
    if (state.message[0] == '\0') std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  png_set_read_fn(png, &state, png_read_input);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (exceeds_decode_limit(width, height)) {
    std::snprintf(state.message, sizeof state.message, "%s", too_large_text(width, height).c_str());
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Read before the conversions are requested, because it decides whether grey must be widened to
  // RGB; palette images already become RGB through png_set_expand.
  const int colour_type = png_get_color_type(png, info);
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8 bits, tRNS to alpha
  png_set_scale_16(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);  // only where the image has no alpha of its own
  png_set_interlace_handling(png);
  // Applies the requested conversions to info, so every png_set_ call has to come before it and
  // the row size read next describes the converted rows.
  png_read_update_info(png, info);
  // The row pointers below are width * 4 bytes apart, so a longer converted row would write into
  // its neighbour and past the end of the buffer on the last one.
  if (png_get_rowbytes(png, info) != std::size_t{width} * 4) png_error(png, "unexpected row layout after conversion");
  state.image.width = width;
  state.image.height = height;
  state.image.rgba.resize(std::size_t{width} * height * 4);
  state.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) state.rows[y] = state.image.rgba.data() + std::size_t{y} * width * 4;
  png_read_image(png, state.rows.data());
  // Reads on to the end of the PNG stream, so a file cut off after its pixel data still fails.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

struct JpegReadState {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  DecodedImage image;
  std::vector<std::uint8_t> row;  // one CMYK row before conversion
};

void jpeg_read_failed(j_common_ptr info) {
  auto* state = static_cast<JpegReadState*>(info->client_data);
  (*info->err->format_message)(info, state->message);
  std::longjmp(state->jump, 1);
}

// libjpeg pads a file that ends early with grey and only warns; such a file is corrupt.
void jpeg_read_warned(j_common_ptr info, int level) {
  // Negative levels are warnings and the rest are trace messages. Warnings other than the early
  // end of file are dropped and decoding goes on.
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) jpeg_read_failed(info);
}

bool read_jpeg(JpegReadState& state, std::span<const std::uint8_t> input) {
  jpeg_decompress_struct& info = state.info;
  // jpeg_std_error fills the whole handler table, so the two replacements must be assigned after
  // it.
  info.err = jpeg_std_error(&state.errors);
  state.errors.error_exit = jpeg_read_failed;
  state.errors.emit_message = jpeg_read_warned;
  // Armed before jpeg_create_decompress, since that call can already fail. The structure starts
  // zeroed, so destroying it at that point finds nothing to free.
  if (setjmp(state.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.client_data = &state;  // kept by jpeg_create_decompress, which may fail already
  jpeg_create_decompress(&info);
  // Bounds libjpeg's own working memory (progressive coefficients) as well; past it, with no
  // backing store, it fails instead of allocating.
  info.mem->max_memory_to_use = static_cast<long>(kImageDecodeLimitBytes);
  jpeg_mem_src(&info, input.data(), static_cast<unsigned long>(input.size()));
  jpeg_read_header(&info, TRUE);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  // The library converts YCCK to CMYK but not CMYK to RGB, so those files take the extra step in
  // the loop; for the others it writes RGBA with alpha 255 directly.
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  // Fills in the output size without starting decompression, which lets the limit be checked
  // before the large allocations.
  jpeg_calc_output_dimensions(&info);
  if (exceeds_decode_limit(info.output_width, info.output_height)) {
    std::snprintf(state.message, sizeof state.message, "%s",
                  too_large_text(info.output_width, info.output_height).c_str());
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  const std::size_t width = info.output_width;
  state.image.width = info.output_width;
  state.image.height = info.output_height;
  state.image.rgba.resize(width * info.output_height * 4);
  if (cmyk) state.row.resize(width * 4);
  while (info.output_scanline < info.output_height) {
    // Computed before the read, because jpeg_read_scanlines advances output_scanline.
    std::uint8_t* out = state.image.rgba.data() + std::size_t{info.output_scanline} * width * 4;
    JSAMPROW target = cmyk ? state.row.data() : out;
    jpeg_read_scanlines(&info, &target, 1);
    if (!cmyk) continue;
    for (std::size_t x = 0; x < width; ++x) {
      const unsigned k = state.row[x * 4 + 3];
      // The stored samples are inverted, so K = 255 keeps the colour and K = 0 gives black. With C
      // = 200 and K = 128, R is 200 * 128 / 255 = 100, rounded down.
      for (std::size_t c = 0; c < 3; ++c) out[x * 4 + c] = static_cast<std::uint8_t>(state.row[x * 4 + c] * k / 255);
      out[x * 4 + 3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

std::expected<DecodedImage, std::string> decode_png_rgba8(std::span<const std::uint8_t> bytes) {
  PngReadState state;
  state.input = bytes;
  if (!read_png(state)) return std::unexpected(std::string(state.message));
  // The image is a member, so a plain return would copy the pixels; the move hands over the
  // buffer.
  return std::move(state.image);
}

std::expected<DecodedImage, std::string> decode_jpeg_rgba8(std::span<const std::uint8_t> bytes) {
  JpegReadState state;
  if (!read_jpeg(state, bytes)) return std::unexpected(std::string(state.message));
  return std::move(state.image);
}

}  // namespace vesk_assets::texture
