#pragma once
// The three-box blur of layers and backdrops on integers. The float blur keeps four floats a
// pixel and runs a float sum along every line, which makes a full-frame layer cost a tenth of a
// second; here the premultiplied channels are held as 1/128ths of a byte level in 16 bits and the
// sums in 32, so a box pass is integer adds and one scale per value. The box widths are the
// shared ones (vesk_ui::gaussian_box_sizes); the rows take their three passes first, then the
// columns, which is the same blur as alternating them (the boxes commute) and keeps each row in
// cache while it is filtered. Each value rounds to 1/128 of a level per pass, so the result stays
// within a few hundredths of a level of the float blur.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/paint/software/rasterizer.h"
#include "framework/ui/paint/blur.h"

namespace vesk_paint::software {

// The fixed-point unit: one byte level is this many steps.
inline constexpr float kLayerBlurSteps = 128.0f;

// A rectangle of the target, premultiplied: four values a pixel (r, g, b, a), each the byte-scale
// premultiplied channel times kLayerBlurSteps, rounded.
struct LayerBlurImage {
  std::uint32_t x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<std::int16_t> values;  // w x h x 4, row-major
  // Where row y's values are: row rows[y] of `values`, or row y itself when empty. A blur with a
  // `wanted` rectangle leaves rows that repeat the one above through every pass unwritten.
  std::vector<std::uint32_t> rows;

  // The values of row `row`, w x 4.
  const std::int16_t* row_values(std::size_t row) const {
    return values.data() + (rows.empty() ? row : rows[row]) * std::size_t{w} * 4;
  }
  // The pixel at (column, row) of the rectangle as the float blur holds it (byte scale).
  vesk_ui::BlurPixel pixel(std::size_t column, std::size_t row) const {
    const std::int16_t* v = row_values(row) + column * 4;
    return {v[0] / kLayerBlurSteps, v[1] / kLayerBlurSteps, v[2] / kLayerBlurSteps, v[3] / kLayerBlurSteps};
  }
};

// The rectangle of a straight RGBA8 buffer of `stride` pixels a row, cut to the buffer; nothing
// when the cut is empty (the cut is blur_region_extract's).
// `storage` is taken as the image's values, so a caller blurring frame after frame reuses one
// allocation (a full-frame layer's values are megabytes, freshly mapped and faulted in each time).
std::optional<LayerBlurImage> layer_blur_extract(std::span<const std::uint8_t> rgba, std::uint32_t stride,
                                                 PixelRect rect, std::vector<std::int16_t> storage = {});

// Blurs in place by the three boxes of sigma. A sigma that is not finite and above 0 changes
// nothing. A box too wide for 32-bit sums (over 65,535 pixels, only a huge backdrop blur on a
// huge target) goes through the float blur instead.
void layer_blur(LayerBlurImage& image, float sigma);
// Which registers the passes use: the widest the processor has (two pixels in one with AVX2), or
// SSE2's alone. Every lane computes as every other, so both give the same values; the choice is
// there so the two can be compared.
enum class LayerBlurLanes { widest, narrow };
// Whether `widest` takes wider registers than `narrow` on this processor.
bool layer_blur_has_wide_lanes();
// The same with the buffer the column passes write into kept by the caller.
void layer_blur(LayerBlurImage& image, float sigma, std::vector<std::int16_t>& other,
                LayerBlurLanes lanes = LayerBlurLanes::widest);

// The two buffers a blurred layer needs, kept between layers: the values and the passes' other half.
struct LayerBlurBuffers {
  std::vector<std::int16_t> values, other;
};
// layer_blur_extract, then layer_blur with the buffers' other half, in one: where the registers
// hold two pixels each pair of rows is premultiplied just before its row passes read it, so the
// values are written once rather than extracted and read back. The same values as the two
// steps; the image's values take the buffers' values as their storage.
std::optional<LayerBlurImage> layer_blur_extract_blurred(std::span<const std::uint8_t> rgba, std::uint32_t stride,
                                                         PixelRect rect, float sigma, LayerBlurBuffers& buffers,
                                                         LayerBlurLanes lanes = LayerBlurLanes::widest);
// layer_blur_extract_blurred, with the rectangle's bytes of `rgba` (cut to the buffer) set to 0
// once read, for a layer whose buffer goes back to the pool transparent: where the registers hold
// two pixels each pair of rows is cleared just after it is read, while it is in cache.
// With `wanted` (a rectangle of the target) only the image's values inside it are certain to be
// the blur's: those outside may be left part-way, for a caller that reads no others; and the rows
// are to be read through row_values, as some may share another row's values. `drawn` (a
// rectangle of the target) says the rectangle's bytes outside it are 0 already, so only the bytes
// within it are written.
std::optional<LayerBlurImage> layer_blur_extract_blurred_clearing(std::span<std::uint8_t> rgba, std::uint32_t stride,
                                                                  PixelRect rect, float sigma, LayerBlurBuffers& buffers,
                                                                  LayerBlurLanes lanes = LayerBlurLanes::widest,
                                                                  std::optional<PixelRect> wanted = std::nullopt,
                                                                  std::optional<PixelRect> drawn = std::nullopt);
// Whether a blur of sigma spreads anything: finite, above 0, and a box at least 3 wide.
bool layer_blur_spreads(float sigma);

}  // namespace vesk_paint::software
