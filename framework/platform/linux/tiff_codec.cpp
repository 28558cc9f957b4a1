/*
 * Decodes a TIFF held in memory with libtiff and encodes its pixels again as PNG. libtiff does its
 * file access through callbacks, which here walk a read-only span with a position of their own.
 * The decoded raster is unpacked into RGBA bytes, wrapped as a ClipboardImage and given to the PNG
 * encoder.
 */
#include "framework/platform/linux/tiff_codec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "framework/platform/linux/png_codec.h"

namespace vesk_platform {
namespace {

struct MemoryFile {
  std::span<const std::uint8_t> bytes;
  toff_t at = 0;
};

// Reads shorten at the end: with 10 bytes and the position at 8, a request for 4 copies 2, and the
// next one returns 0. Seeking may leave the position past the end, so that is tested before the
// subtraction, which would otherwise wrap.
tmsize_t read_proc(thandle_t handle, void* out, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (size < 0 || file->at > file->bytes.size()) return -1;
  const auto count = std::min<toff_t>(static_cast<toff_t>(size), file->bytes.size() - file->at);
  std::memcpy(out, file->bytes.data() + file->at, count);
  file->at += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t write_proc(thandle_t, void*, tmsize_t) { return -1; }

// The offset is unsigned, so a step back arrives as a huge number and the addition wraps to the
// right place. SEEK_SET keeps the base at 0.
toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = file->at;
  if (whence == SEEK_END) base = file->bytes.size();
  file->at = base + offset;
  return file->at;
}

int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
// Returning 0 says that no mapping is available, so the data comes through read_proc.
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

// The pasteboard's data is outside input: its messages are not worth standard error.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFreer {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

ClipboardError failed(std::string_view message) { return ClipboardError::platform("failed", std::string(message)); }

}  // namespace

std::expected<std::vector<std::uint8_t>, ClipboardError> tiff_to_png(std::span<const std::uint8_t> tiff) {
  const auto not_decoded = failed("the pasteboard image could not be decoded");
  // Must outlive `image`, which keeps a pointer to it; locals are destroyed in reverse order, so
  // the TIFF is closed first.
  MemoryFile file{tiff};
  std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kPngDecodeMemoryLimit));
  std::unique_ptr<TIFF, TiffCloser> image(TIFFClientOpenExt("pasteboard", "rm", &file, read_proc, write_proc,
                                                            seek_proc, close_proc, size_proc, map_proc, unmap_proc,
                                                            options.get()));
  if (!image) return std::unexpected(not_decoded);
  // A tag the file lacks leaves its 0 here, and the zero pixel count is then refused.
  std::uint32_t width = 0, height = 0;
  TIFFGetField(image.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(image.get(), TIFFTAG_IMAGELENGTH, &height);
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels == 0 || pixels * 4 > kPngDecodeMemoryLimit) return std::unexpected(not_decoded);
  std::vector<std::uint32_t> raster(pixels);
  if (TIFFReadRGBAImageOriented(image.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 0) == 0) {
    return std::unexpected(not_decoded);
  }
  std::vector<std::uint8_t> rgba(pixels * 4);
  // libtiff packs a pixel into one integer with red in the lowest byte: 0x80030201 becomes the
  // bytes 01 02 03 80.
  for (std::size_t i = 0; i < raster.size(); ++i) {
    rgba[4 * i] = static_cast<std::uint8_t>(TIFFGetR(raster[i]));
    rgba[4 * i + 1] = static_cast<std::uint8_t>(TIFFGetG(raster[i]));
    rgba[4 * i + 2] = static_cast<std::uint8_t>(TIFFGetB(raster[i]));
    rgba[4 * i + 3] = static_cast<std::uint8_t>(TIFFGetA(raster[i]));
  }
  const auto not_converted = failed("the pasteboard image could not be converted to PNG");
  auto decoded = ClipboardImage::make(std::move(rgba), width, height);
  if (!decoded) return std::unexpected(not_converted);
  auto png = encode_png(*decoded);
  if (!png) return std::unexpected(not_converted);
  return png;
}

}  // namespace vesk_platform
