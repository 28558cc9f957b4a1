/*
 * Encodes small images with libpng and libtiff and returns the file's bytes, so tests need no
 * image files of their own. png_of writes straight into a vector through the append callback;
 * tiff_of goes through a file in a scratch folder and reads it back. Both report failure as an
 * empty vector, which callers should check before decoding.
 */
#pragma once
// Small PNG and TIFF files built in memory for the clipboard's image tests.
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/testing/scratch_dir.h"

namespace vesk_platform::testing_images {

// Tests fill this by position, so the order of the members matters. `rows` needs `height` entries,
// each long enough for `width` pixels at the given type and depth, because libpng reads that many
// bytes from the row pointer. Two 1-bit grey pixels take one byte.
struct PngLayout {
  std::uint32_t width;
  std::uint32_t height;
  int colour_type;
  int bit_depth;
  std::vector<std::vector<std::uint8_t>> rows;  // packed as the file stores them
  std::vector<png_color> palette = {};
  std::vector<std::uint8_t> transparent_indices = {};  // tRNS for palettes
  std::optional<png_color_16> transparent_colour = {};  // tRNS for grey and RGB
  int interlace = PNG_INTERLACE_NONE;
};

// Called by libpng for each run of output; the io pointer is the vector png_of registered.
inline void append(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

// Must be passed even though it does nothing: given null, libpng uses its stdio flush, which would
// take the vector for a FILE*.
inline void no_flush(png_structp) {}

// Empty when libpng refuses the layout (a colour type and depth it cannot write).
inline std::vector<std::uint8_t> png_of(PngLayout& layout) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so the failure path frees both structs itself.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    // Drops what was written before the error, since empty is the sign of failure.
    out.clear();
    return out;
  }
  png_set_write_fn(png, &out, append, no_flush);
  png_set_IHDR(png, info, layout.width, layout.height, layout.bit_depth, layout.colour_type, layout.interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!layout.palette.empty()) png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
  if (!layout.transparent_indices.empty()) {
    png_set_tRNS(png, info, layout.transparent_indices.data(), static_cast<int>(layout.transparent_indices.size()),
                 nullptr);
  } else if (layout.transparent_colour) {
    png_set_tRNS(png, info, nullptr, 0, &*layout.transparent_colour);
  }
  png_write_info(png, info);
  // 7 for Adam7 and 1 without interlacing. Each pass is given all the full rows, and libpng picks
  // the pixels that belong to it.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (auto& row : layout.rows) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// An 8-bit RGB TIFF of the given pixels (3 bytes each), or empty.
inline std::vector<std::uint8_t> tiff_of(std::uint32_t width, std::uint32_t height,
                                         const std::vector<std::uint8_t>& rgb) {
  vesk_testing::ScratchDir dir("murmel-tiff");
  const auto path = (dir.path() / "image.tiff").string();
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) return {};
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Row y as a copy, since libtiff takes a non-const buffer. With width 2, row 1 is bytes 6 to
    // 11.
    auto row = std::vector<std::uint8_t>(rgb.begin() + 3 * width * y, rgb.begin() + 3 * width * (y + 1));
    if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) {
      TIFFClose(tiff);
      return {};
    }
  }
  // Closing writes the directory and whatever is still buffered, so it has to come before the file
  // is read.
  TIFFClose(tiff);
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vesk_platform::testing_images
