/*
 * Scales RGBA8 images by two routes that share no state and return new vectors. The albedo route
 * picks one source texel for each layer texel and never blends. The detail route gets a tap list
 * for each axis from resample_weights, filters the rows into a floating-point buffer, filters that
 * down the columns and only then rounds to bytes. A separate step averages a square image into
 * ever smaller levels.
 */
#include "framework/gpu_render/material_textures/texture_resampling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vesk_render {

std::vector<std::uint8_t> resample_to_albedo_layer(std::uint32_t width, std::uint32_t height,
                                                   std::span<const std::uint8_t> rgba) {
  // The size check keeps a short buffer off this path: a 512 x 512 image with missing bytes goes
  // through the loop, which leaves the missing texels white. Bytes beyond the layer size are
  // ignored.
  if (width == kAlbedoLayerSide && height == kAlbedoLayerSide && rgba.size() >= kAlbedoLayerBytes) {
    return {rgba.begin(), rgba.begin() + static_cast<std::ptrdiff_t>(kAlbedoLayerBytes)};
  }
  const std::uint64_t w = std::max<std::uint32_t>(width, 1);
  const std::uint64_t h = std::max<std::uint32_t>(height, 1);
  std::vector<std::uint8_t> layer(kAlbedoLayerBytes, 0xFF);
  for (std::uint64_t y = 0; y < kAlbedoLayerSide; ++y) {
    // Integer division picks the source row: with h = 256, rows 0 and 1 both read row 0 and row
    // 511 reads 255; with h = 1024, row 1 reads row 2. The result stays below h.
    const std::uint64_t sy = y * h / kAlbedoLayerSide;
    for (std::uint64_t x = 0; x < kAlbedoLayerSide; ++x) {
      const std::uint64_t sx = x * w / kAlbedoLayerSide;
      const std::uint64_t from = (sy * w + sx) * 4;
      if (from + 4 > rgba.size()) continue;
      std::memcpy(&layer[(y * kAlbedoLayerSide + x) * 4], &rgba[from], 4);
    }
  }
  return layer;
}

// Entry 0 of the result belongs to destination index `first`, not to index 0.
std::vector<std::vector<ResampleTap>> resample_weights(std::uint64_t destination_length, std::uint64_t source_length,
                                                       double scale, std::uint64_t first, std::uint64_t last) {
  std::vector<std::vector<ResampleTap>> taps;
  // Each requested index still gets a list, though an empty one. Returning here also keeps
  // source_length - 1 in the clamp below from wrapping.
  if (source_length == 0) return std::vector<std::vector<ResampleTap>>(last > first ? last - first : 0);
  for (std::uint64_t e = first; e < last; ++e) {
    std::vector<ResampleTap>& out = taps.emplace_back();
    // Each destination texel covers [lo, hi) in source texels and weights a source texel by its
    // overlap. For 3 to 2 the scale is 1.5: index 0 covers [0, 1.5), overlaps 1 and 0.5, and gets
    // weights 2/3 and 1/3.
    if (destination_length < source_length) {
      const double lo = static_cast<double>(e) * scale;
      const double hi = static_cast<double>(e + 1) * scale;
      const auto start = static_cast<std::uint64_t>(std::floor(lo));
      // Rounding can push hi just past the source, so the end is capped at its length; start + 1
      // keeps at least one candidate texel.
      const std::uint64_t end = std::min<std::uint64_t>(
          source_length, std::max<std::uint64_t>(static_cast<std::uint64_t>(std::ceil(hi)), start + 1));
      double sum = 0.0;
      for (std::uint64_t j = start; j < end; ++j) {
        const double weight = std::min(hi, static_cast<double>(j + 1)) - std::max(lo, static_cast<double>(j));
        if (weight <= 0.0) continue;
        out.push_back({j, static_cast<float>(weight)});
        sum += weight;
      }
      for (ResampleTap& tap : out) tap.weight = static_cast<float>(tap.weight / sum);
    } else {
      // Maps texel centre to texel centre. For 2 to 4 the scale is 0.5: index 1 gives p = 0.25, so
      // texel 0 weighs 0.75 and texel 1 weighs 0.25. Index 0 gives p = -0.25, and both its taps
      // clamp to texel 0.
      const double p = (static_cast<double>(e) + 0.5) * scale - 0.5;
      const double i = std::floor(p);
      const double f = p - i;
      const auto clamp = [&](double k) {
        return static_cast<std::uint64_t>(std::min(static_cast<double>(source_length - 1), std::max(k, 0.0)));
      };
      if (f != 0.0) {
        out.push_back({clamp(i), static_cast<float>(1.0 - f)});
        out.push_back({clamp(i + 1), static_cast<float>(f)});
      } else {
        out.push_back({clamp(i), 1.0f});
      }
    }
  }
  return taps;
}

// Apart from the copy, `rgba` must hold width * height * 4 bytes, as the row pass indexes it
// unchecked. A zero width or height gives empty tap lists, and so transparent black.
std::vector<std::uint8_t> resample_detail_image(std::uint32_t width, std::uint32_t height,
                                                std::span<const std::uint8_t> rgba, std::uint32_t side) {
  const std::size_t s = side;
  if (width == side && height == side) {
    return {rgba.begin(), rgba.begin() + static_cast<std::ptrdiff_t>(s * s * 4)};
  }
  const auto across = resample_weights(side, width, static_cast<double>(width) / side, 0, side);
  const auto down = resample_weights(side, height, static_cast<double>(height) / side, 0, side);
  // Premultiplied rows: S wide, h high.
  std::vector<std::array<double, 4>> rows(s * height);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < s; ++x) {
      std::array<double, 4>& sum = rows[y * s + x];
      for (const ResampleTap& tap : across[x]) {
        const std::uint8_t* p = &rgba[(y * width + tap.source) * 4];
        // Colour is scaled by alpha in 0..1, while sum[3] keeps alpha in 0..255; the column pass
        // divides by 255 before undoing the scaling.
        const double a = p[3] / 255.0;
        sum[0] += tap.weight * p[0] * a;
        sum[1] += tap.weight * p[1] * a;
        sum[2] += tap.weight * p[2] * a;
        sum[3] += tap.weight * static_cast<double>(p[3]);
      }
    }
  }
  std::vector<std::uint8_t> out(s * s * 4);
  // Clamping comes before the cast because float weights may add up to slightly more than 1, and
  // converting an out-of-range double to a byte is undefined.
  const auto to_byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); };
  for (std::size_t y = 0; y < s; ++y) {
    for (std::size_t x = 0; x < s; ++x) {
      std::array<double, 4> sum{};
      for (const ResampleTap& tap : down[y]) {
        const std::array<double, 4>& t = rows[tap.source * s + x];
        for (int c = 0; c < 4; ++c) sum[c] += tap.weight * t[c];
      }
      const double alpha = sum[3] / 255.0;
      std::uint8_t* q = &out[(y * s + x) * 4];
      // Opaque red and fully transparent green at half weight each sum to (127.5, 0, 0, 127.5);
      // alpha is 0.5, so the result is red 255 with alpha 128. The threshold avoids dividing by an
      // alpha near zero.
      for (int c = 0; c < 3; ++c) q[c] = alpha > 0.000001 ? to_byte(sum[c] / alpha) : 0;
      q[3] = to_byte(sum[3]);
    }
  }
  return out;
}

std::vector<std::vector<std::uint8_t>> build_detail_mips(std::span<const std::uint8_t> rgba, std::uint32_t side) {
  std::vector<std::vector<std::uint8_t>> levels;
  levels.emplace_back(rgba.begin(), rgba.end());
  std::uint32_t a = side;
  while (a > 1) {
    const std::uint32_t next = a / 2;
    // Refers into `levels`, so it must not be used after the push_back below, which may move the
    // elements.
    const std::vector<std::uint8_t>& current = levels.back();
    std::vector<std::uint8_t> level(std::size_t{next} * next * 4);
    for (std::uint32_t y = 0; y < next; ++y) {
      for (std::uint32_t x = 0; x < next; ++x) {
        std::array<std::uint32_t, 4> sum{};
        for (std::uint32_t dy = 0; dy < 2; ++dy) {
          for (std::uint32_t dx = 0; dx < 2; ++dx) {
            const std::size_t sx = std::min(2 * x + dx, a - 1);
            const std::size_t sy = std::min(2 * y + dy, a - 1);
            const std::size_t at = (sy * a + sx) * 4;
            // A texel past the end of the data adds nothing, yet the divisor stays 4, so it counts
            // as zero in all channels.
            if (at + 4 > current.size()) continue;
            for (int c = 0; c < 4; ++c) sum[c] += current[at + c];
          }
        }
        // Adding 2 before the shift rounds to nearest: 1, 2, 2, 2 sum to 7, and 9 >> 2 is 2.
        for (int c = 0; c < 4; ++c)
          level[(std::size_t{y} * next + x) * 4 + c] = static_cast<std::uint8_t>((sum[c] + 2) >> 2);
      }
    }
    levels.push_back(std::move(level));
    a = next;
  }
  return levels;
}

}  // namespace vesk_render
