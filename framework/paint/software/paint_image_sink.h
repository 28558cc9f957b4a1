#pragma once
// Where the host's paint-image resolution puts the images a frame's ops name: decoded images and
// regions of atlas pages already held, before the painter draws.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/texture/texture.h"

namespace vesk_paint {

class PaintImageSink {
 public:
  virtual ~PaintImageSink() = default;
  virtual bool has_image(std::string_view name) const = 0;
  // A decoded texture, stored as a copy that replaces an earlier image of the name; the caller keeps
  // the texture. RGBA8 texels must number exactly width x height (a size of 0 counts as 1).
  virtual std::expected<void, std::string> insert_image(std::string_view name,
                                                        const vesk_assets::texture::Texture& texture) = 0;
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

// A copy of the texture's texels as RGBA8: level 0 of a single-layer RGBA8 2D texture as it is;
// a block-compressed one decoded in software (decode_texture_blocks), whose error text is given for
// a format or shape it does not decode.
std::expected<std::vector<std::uint8_t>, std::string> texture_rgba8_copy(const vesk_assets::texture::Texture& texture);

}  // namespace vesk_paint
