#pragma once
// Where the host's paint-image resolution puts the images a frame's ops name: decoded images and
// regions of atlas pages already held, before the painter draws.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vesk_paint {

class PaintImageSink {
 public:
  virtual ~PaintImageSink() = default;
  virtual bool has_image(std::string_view name) const = 0;
  // Row-major RGBA8 of exactly width x height x 4 bytes (a size of 0 counts as 1), stored as a copy
  // that replaces an earlier image of the name.
  virtual std::expected<void, std::string> insert_image(std::string_view name, std::uint32_t width,
                                                        std::uint32_t height, std::span<const std::uint8_t> rgba) = 0;
  // A copy of the region (in page pixels) of the page image `page`, stored under `name`.
  virtual std::expected<void, std::string> insert_atlas_region(std::string_view name, std::string_view page,
                                                               std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                                               std::uint32_t h) = 0;
  // The size in layout units the image is drawn at, where the host knows one; both painters
  // place the image's texels by it.
  virtual void set_display_size(std::string_view name, float w, float h) = 0;
};

// Whether `rgba` holds exactly width x height RGBA8 texels (sizes already raised to 1), with the
// text that tells the host what to pass when it does not.
std::expected<void, std::string> check_rgba_bytes(std::uint32_t width, std::uint32_t height, std::size_t size);

}  // namespace vesk_paint
