/*
 * Runs paint-op lists on the frame held in pixels and keeps images by name. draw_ops resets the
 * list state, scales the ops and measures how far they reach outside the target, then runs them in
 * place or through draw_with_margin, which swaps in a larger frame for the run. Both ways work on
 * the same pixel, clip and layer members, so a canvas runs one list at a time. Images enter
 * through insert_image or insert_atlas_region, the atlas page before its regions, and both end in
 * the size check of store_image.
 */
#include "framework/paint/software/software_canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include <fmt/format.h>

#include "framework/assets/texture/blocks.h"
#include "framework/paint/software/effect_layers.h"

namespace vesk_paint::software {

// The limit is tested before the multiplication by 4, which could wrap: 2^31 by 2^31 is 2^62
// pixels, whose 2^64 bytes do not fit, so nothing is returned.
std::optional<std::uint64_t> rgba_byte_count(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t count = std::uint64_t{width} * height;  // below 2^64: both factors are below 2^32
  if (count > std::numeric_limits<std::uint64_t>::max() / 4) return std::nullopt;
  return count * 4;
}

std::uint32_t SoftwareCanvas::clear_colour() { return vesk_math::pack_rgba8(0.82f, 0.95f, 0.88f, 1.0f); }

SoftwareCanvas SoftwareCanvas::make(std::uint32_t width, std::uint32_t height) {
  SoftwareCanvas canvas;
  canvas.width = std::max<std::uint32_t>(width, 1);
  canvas.height = std::max<std::uint32_t>(height, 1);
  canvas.font_stack = vesk_text::FontStack::make_default();
  const auto bytes = rgba_byte_count(canvas.width, canvas.height);
  // Comparing with max_size first also keeps the cast to size_t below from cutting the count short
  // where size_t is narrower than 64 bits.
  if (!bytes || *bytes > canvas.pixels.max_size()) throw std::bad_alloc();
  canvas.pixels.resize(static_cast<std::size_t>(*bytes));
  const std::uint32_t clear = clear_colour();
  for (std::size_t i = 0; i < canvas.pixels.size(); i += 4) {
    for (std::size_t c = 0; c < 4; ++c) canvas.pixels[i + c] = static_cast<std::uint8_t>(clear >> (8 * c));
  }
  return canvas;
}

// Cached glyphs and text runs come from the fonts of the old stack, so they are dropped together
// with it.
void SoftwareCanvas::set_font_stack(vesk_text::FontStack stack) {
  font_stack = std::move(stack);
  glyph_caches.clear();
  text_runs.clear();
}

void SoftwareCanvas::reset_list_state() {
  // Every list starts here, so the kept text runs are checked against the stack once a list.
  text_runs.begin_frame(font_stack.fingerprint());
  flattened_groups = 0;
  margin_window.reset();
  clip_stack.clear();
  soft_clips.clear();
  blend_stack.clear();
  // A layer left open by an interrupted call is dropped, not composited.
  while (!layers.empty()) {
    // Unwinds from the innermost layer outwards. With layers A and B open, pixels first becomes
    // the buffer B had set aside, then the one A had, which is the target from before either was
    // opened.
    pixels = std::move(layers.back().saved_pixels);
    layers.pop_back();
  }
}

void SoftwareCanvas::draw_ops(std::span<const vesk_ui::PaintOp> ops) {
  reset_list_state();
  // A scale within float noise of 1 draws the list itself, so an unscaled frame copies nothing.
  std::vector<vesk_ui::PaintOp> scaled;
  if (std::fabs(scale - 1.0f) > 1e-6f) {
    scaled.reserve(ops.size());
    for (const vesk_ui::PaintOp& op : ops) scaled.push_back(op.scaled(scale, scale, 0.0f, 0.0f));
    // From here ops views the local vector, which therefore has to live until the list has run.
    ops = scaled;
  }
  // The ops are already scaled at this point, so the margin is measured at 1; passing the canvas's
  // scale would count it twice.
  const Margin margin = list_pixel_margin(ops, 1.0f, width, height);
  if (margin.left == 0 && margin.top == 0 && margin.right == 0 && margin.bottom == 0) {
    run_list(ops);
  } else {
    draw_with_margin(ops, margin);
  }
  clip_stack.clear();
  soft_clips.clear();
  blend_stack.clear();
  // A frame that nested deeply leaves as many buffers behind; the next frames keep a few.
  if (buffer_pool.size() > kRetainedLayerBuffers) buffer_pool.resize(kRetainedLayerBuffers);
}

SoftwareCanvas::Margin SoftwareCanvas::list_pixel_margin(std::span<const vesk_ui::PaintOp> ops, float scale) {
  const vesk_ui::EffectOutset reach = list_margin(ops, scale);
  const auto whole = [](float v) -> std::uint32_t {
    const float up = std::ceil(v);
    // Written as a negated test so that NaN gives 0 as well as negative reaches do. A reach of 0.2
    // takes a whole pixel.
    if (!(up > 0.0f)) return 0;
    // The float constant rounds to 2^32, so whatever is below it fits the cast and the rest
    // becomes the largest 32-bit value.
    return up >= 4294967295.0f ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(up);
  };
  return {whole(reach.left), whole(reach.top), whole(reach.right), whole(reach.bottom)};
}

SoftwareCanvas::Margin SoftwareCanvas::list_pixel_margin(std::span<const vesk_ui::PaintOp> ops, float scale,
                                                         std::uint32_t width, std::uint32_t height) {
  Margin margin = list_pixel_margin(ops, scale);
  margin.left = std::min(margin.left, width);
  margin.right = std::min(margin.right, width);
  margin.top = std::min(margin.top, height);
  margin.bottom = std::min(margin.bottom, height);
  return margin;
}

// A 100 by 50 frame with a margin of 10 on each side runs as 120 by 70, with the ops moved by 10,
// 10 so that the old corner lands on pixel 10, 10. The members pixels, width and height are
// swapped together, so run_list needs no special case, and they are put back together at the end.
void SoftwareCanvas::draw_with_margin(std::span<const vesk_ui::PaintOp> ops, const Margin& margin) {
  const auto sum = [](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a} + b + c,
                                                               std::numeric_limits<std::uint32_t>::max()));
  };
  const std::uint32_t outer_width = width, outer_height = height;
  const std::uint32_t enlarged_width = sum(width, margin.left, margin.right);
  const std::uint32_t enlarged_height = sum(height, margin.top, margin.bottom);
  const auto bytes = rgba_byte_count(enlarged_width, enlarged_height);
  if (!bytes || *bytes > pixels.max_size()) throw std::bad_alloc();
  // Blurs near the edge see what is drawn past it; the margin is dropped again afterwards. The
  // last frame's enlarged buffer, when it has the size, is reused: only its margin needs
  // clearing, as the frame is copied over the rest.
  const auto row_of = [](std::vector<std::uint8_t>& buffer, std::uint32_t stride, std::uint64_t x, std::uint64_t y) {
    return buffer.begin() + static_cast<std::ptrdiff_t>((y * stride + x) * 4);
  };
  // When the enlarged size was capped at the 32-bit limit, the offset is cut to the room that was
  // really added, so the copied frame still fits inside.
  const std::uint32_t left = std::min(margin.left, enlarged_width - outer_width);
  const std::uint32_t top = std::min(margin.top, enlarged_height - outer_height);
  std::vector<std::uint8_t> enlarged = std::move(margin_scratch);
  // Equal byte counts are enough even if the last frame had another shape, because each byte is
  // either cleared here or overwritten by the frame copy, both laid out with the new stride.
  if (enlarged.size() == static_cast<std::size_t>(*bytes)) {
    const std::size_t stride = std::size_t{enlarged_width} * 4;
    std::fill_n(enlarged.begin(), std::size_t{top} * stride, std::uint8_t{0});
    // Clears the rows below the frame; the loop after it clears the strips left and right of each
    // frame row.
    std::fill(row_of(enlarged, enlarged_width, 0, std::uint64_t{top} + outer_height), enlarged.end(), std::uint8_t{0});
    for (std::uint32_t row = 0; row < outer_height; ++row) {
      const auto start = row_of(enlarged, enlarged_width, 0, std::uint64_t{top} + row);
      std::fill_n(start, std::size_t{left} * 4, std::uint8_t{0});
      std::fill(start + static_cast<std::ptrdiff_t>((std::size_t{left} + outer_width) * 4),
                start + static_cast<std::ptrdiff_t>(stride), std::uint8_t{0});
    }
  } else {
    enlarged.assign(static_cast<std::size_t>(*bytes), 0);
  }
  for (std::uint32_t row = 0; row < outer_height; ++row) {
    std::copy_n(row_of(pixels, outer_width, 0, row), std::size_t{outer_width} * 4,
                row_of(enlarged, enlarged_width, left, std::uint64_t{top} + row));
  }
  std::vector<vesk_ui::PaintOp> moved;
  moved.reserve(ops.size());
  for (const vesk_ui::PaintOp& op : ops) {
    // The move is by whole pixels, so shapes keep their position within a pixel and their edges
    // come out as they would without a margin.
    moved.push_back(op.scaled(1.0f, 1.0f, static_cast<float>(left), static_cast<float>(top)));
  }
  // The ops from which on nothing reads the target away from the pixels it writes.
  std::size_t unread_from = 0;
  // Searches from the back for the last op that reads its surroundings. If that is index 4 of 7
  // ops, unread_from is 5; if there is none it stays 0 and the window applies from the first op.
  for (std::size_t i = moved.size(); i > 0; --i) {
    if (vesk_ui::reads_surroundings(moved[i - 1])) {
      unread_from = i;
      break;
    }
  }
  std::vector<std::uint8_t> outer = std::exchange(pixels, std::move(enlarged));
  width = enlarged_width;
  height = enlarged_height;
  run_list(moved, unread_from, {left, top, outer_width, outer_height});
  // Only the window is copied back, and it has to happen before the exchange below, while pixels
  // still holds the enlarged frame.
  for (std::uint32_t row = 0; row < outer_height; ++row) {
    std::copy_n(row_of(pixels, enlarged_width, left, std::uint64_t{top} + row), std::size_t{outer_width} * 4,
                row_of(outer, outer_width, 0, row));
  }
  margin_scratch = std::exchange(pixels, std::move(outer));
  width = outer_width;
  height = outer_height;
  // Rectangles left on these stacks are in enlarged coordinates and would be wrong on the outer
  // frame.
  clip_stack.clear();
  soft_clips.clear();
  blend_scratch.clear();
}

}  // namespace vesk_paint::software

namespace vesk_paint {

// The match has to be exact, so 2x3 takes 24 bytes and neither 23 nor 25. A zero size would accept
// an empty buffer here, which is why store_image raises sizes to 1 first.
std::expected<void, std::string> check_rgba_bytes(std::uint32_t width, std::uint32_t height, std::size_t size) {
  const auto needed = software::rgba_byte_count(width, height);
  if (!needed || *needed != size) {
    // A count past 64 bits cannot match any buffer; it is named as the largest 64-bit count.
    return std::unexpected(fmt::format(
        "bitmap buffer has {} bytes but {}x{} RGBA8 needs {}; pass row-major RGBA8 of exactly width*height*4 bytes",
        size, width, height, needed.value_or(std::numeric_limits<std::uint64_t>::max())));
  }
  return {};
}

// Texels already in RGBA8 are copied directly, and other formats are decoded first. Decoding can
// succeed and still give no RGBA8 pixels, which is reported as its own error.
std::expected<std::vector<std::uint8_t>, std::string> texture_rgba8_copy(const vesk_assets::texture::Texture& texture) {
  if (const auto pixels = texture.rgba8_pixels()) return std::vector<std::uint8_t>(pixels->begin(), pixels->end());
  auto decoded = vesk_assets::texture::decode_texture_blocks(texture);
  if (!decoded) return std::unexpected(decoded.error().text());
  const auto pixels = decoded->rgba8_pixels();
  if (!pixels) {
    using vesk_assets::texture::TextureError;
    return std::unexpected(
        TextureError::with_format(TextureError::Kind::DecodeUnsupported, texture.format, texture.dimension).text());
  }
  return std::vector<std::uint8_t>(pixels->begin(), pixels->end());
}

}  // namespace vesk_paint

namespace vesk_paint::software {

void SoftwareCanvas::set_display_size(std::string_view name, float w, float h) {
  image_sizes.insert_or_assign(std::string(name), std::array{w, h});
}

bool SoftwareCanvas::has_image(std::string_view name) const { return images.contains(name); }

// With sizes raised to 1, a 0x0 image needs 4 bytes and an empty buffer is refused. A failed check
// returns before the map is touched, so an image already stored under the name stays; a passing
// one replaces it.
std::expected<void, std::string> SoftwareCanvas::store_image(std::string_view name, std::uint32_t image_width,
                                                             std::uint32_t image_height, std::vector<std::uint8_t> rgba) {
  image_width = std::max<std::uint32_t>(image_width, 1);
  image_height = std::max<std::uint32_t>(image_height, 1);
  if (auto checked = check_rgba_bytes(image_width, image_height, rgba.size()); !checked) return checked;
  images.insert_or_assign(std::string(name), CanvasImage{std::move(rgba), image_width, image_height});
  return {};
}

std::expected<void, std::string> SoftwareCanvas::insert_image(std::string_view name,
                                                              const vesk_assets::texture::Texture& texture) {
  auto rgba = texture_rgba8_copy(texture);
  if (!rgba) return std::unexpected(std::move(rgba.error()));
  return store_image(name, texture.width, texture.height, std::move(*rgba));
}

// The region gets a copy of its texels, so it does not depend on the page once stored. The page
// has to be in images already, under the exact name given.
std::expected<void, std::string> SoftwareCanvas::insert_atlas_region(std::string_view name, std::string_view page,
                                                                     std::uint32_t x, std::uint32_t y,
                                                                     std::uint32_t w, std::uint32_t h) {
  const auto found = images.find(page);
  if (found == images.end()) return std::unexpected(std::string("its atlas page is not loaded"));
  const CanvasImage& source = found->second;
  // The sums are made in 64 bits, so an x close to 2^32 cannot wrap round and pass as inside the
  // page.
  if (std::uint64_t{x} + w > source.width || std::uint64_t{y} + h > source.height) {
    return std::unexpected(std::string("its rect is outside its atlas page"));
  }
  // A zero-width or zero-height region copies nothing and is then refused by the size check,
  // which raises its size to 1 by 1.
  std::vector<std::uint8_t> region(std::size_t{w} * h * 4);
  for (std::uint32_t row = 0; row < h; ++row) {
    // Steps by the page's row length, not the region's: on a page 64 wide, a region at x 8, y 2
    // starts at pixel 2 * 64 + 8 = 136, which is byte 544.
    const auto from = source.pixels.begin() + static_cast<std::ptrdiff_t>(((std::size_t{y} + row) * source.width + x) * 4);
    std::copy_n(from, std::size_t{w} * 4, region.begin() + static_cast<std::ptrdiff_t>(std::size_t{row} * w * 4));
  }
  return store_image(name, w, h, std::move(region));
}

}  // namespace vesk_paint::software
