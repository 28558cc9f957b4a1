#pragma once
// Images larger than the device's textures: their size once scaled down to fit, and the scaling
// itself, which the image stores run in a worker so that a frame never waits for it. The software
// canvas draws such an image at full size; the GPU draws the fitted texels over the same logical
// size, so both painters place it alike.
#include <cstdint>
#include <utility>

namespace vesk_render {

struct RasterImage;

// The size a w x h image (each side at least 1) is uploaded at when textures are at most `limit`
// (at least 1) a side: unchanged when it fits, else both sides scaled so the longer equals the
// limit, each at least 1, in 64-bit integer arithmetic.
std::pair<std::uint32_t, std::uint32_t> fitted_size(std::uint32_t w, std::uint32_t h, std::uint32_t limit);

// The image averaged down to its fitted size: each target texel is the alpha-weighted mean of the
// source texels it covers, so transparent texels do not darken their neighbours. `source_size`
// of the result is the image's own size. An image that already fits comes back unchanged.
RasterImage scale_to_fit(RasterImage image, std::uint32_t limit);

}  // namespace vesk_render
