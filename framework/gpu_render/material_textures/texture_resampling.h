#pragma once
// The resamplers of the scene's texture arrays: the point resample that fits any RGBA8 image into
// one 512 x 512 albedo layer, and the box and linear tap tables of the detail array's separable
// resample.
#include <cstdint>
#include <span>
#include <vector>

namespace vesk_render {

inline constexpr std::uint32_t kAlbedoLayerSide = 512;
inline constexpr std::size_t kAlbedoLayerBytes = std::size_t{kAlbedoLayerSide} * kAlbedoLayerSide * 4;

// Texel (x, y) of the layer takes source texel (x w / 512, y h / 512), w and h floored at 1; a
// texel whose bytes lie past the source is opaque white. An exact 512 x 512 source is copied.
std::vector<std::uint8_t> resample_to_albedo_layer(std::uint32_t width, std::uint32_t height,
                                                   std::span<const std::uint8_t> rgba);

struct ResampleTap {
  std::uint64_t source = 0;
  float weight = 0.0f;
  bool operator==(const ResampleTap&) const = default;
};

// The taps of destination indices [first, last): a box filter of normalised weights when the
// destination is shorter than the source, else two linear taps (one when the sample falls on a
// texel centre), clamped to the source. `scale` is source length / destination length.
std::vector<std::vector<ResampleTap>> resample_weights(std::uint64_t destination_length, std::uint64_t source_length,
                                                       double scale, std::uint64_t first, std::uint64_t last);

// The w x h image resampled to side x side with premultiplied alpha, so that transparent texels
// lend no colour to their neighbours; w = h = side is copied.
std::vector<std::uint8_t> resample_detail_image(std::uint32_t width, std::uint32_t height,
                                                std::span<const std::uint8_t> rgba, std::uint32_t side);

// The mip chain of a side x side image: floor(log2 side) + 1 levels down to 1 x 1, each texel
// the rounded mean of its 2 x 2 block of the level above (coordinates clamped to the edge), on
// the stored byte values.
std::vector<std::vector<std::uint8_t>> build_detail_mips(std::span<const std::uint8_t> rgba, std::uint32_t side);

}  // namespace vesk_render
