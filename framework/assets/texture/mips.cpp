/*
 * Builds a mip chain for RGBA8 textures on the CPU. generate_mipmaps halves the size until it
 * reaches 1x1, filtering each level from the one before with separable weights from
 * box_filter_taps. Colour is averaged as linear light: a 256-entry table decodes the source bytes,
 * and a shared encoder turns the sums back into sRGB bytes. Normal maps are also brought back to
 * unit length after averaging.
 */
#include "framework/assets/texture/mips.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace vesk_assets::texture {
namespace {

using MipDecodeTable = std::array<float, 256>;

MipDecodeTable mip_decode_table(bool srgb) {
  MipDecodeTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    const float c = static_cast<float>(i) / 255.0f;
    // Bytes up to 10 (10 / 255 = 0.0392) fall on the linear part of the sRGB curve, and 11
    // (0.0431) is the first on the power part.
    table[i] = !srgb ? c : c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
  }
  // Pins white to exactly 1, whatever rounding the division and pow leave.
  table[255] = 1.0f;
  return table;
}

float mip_srgb_encode(float v) { return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f; }

std::uint8_t mip_byte_of(float v) {
  const float rounded = std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f);
  return static_cast<std::uint8_t>(std::clamp(rounded, 0.0f, 255.0f));
}

std::uint8_t mip_srgb_byte_of(float v) { return mip_byte_of(mip_srgb_encode(std::clamp(v, 0.0f, 1.0f))); }

// The sRGB byte of a linear value rises with the value, so it is the number of bytes whose lowest
// linear value lies at or below it. Each lowest value is found once per process by bisecting the
// float bit patterns of [0, 1] with the formula itself, so the lookup gives exactly its bytes
// without a pow per channel.
class MipSrgbEncoder {
 public:
  // Non-negative floats sort in the same order as their bit patterns, so integer bisection finds
  // the exact threshold in about 30 steps. high always encodes to at least the byte, starting from
  // 1.0, and every pattern below low encodes to less.
  MipSrgbEncoder() {
    for (unsigned byte = 1; byte < 256; ++byte) {
      std::uint32_t low = 0, high = std::bit_cast<std::uint32_t>(1.0f);
      while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (mip_srgb_byte_of(std::bit_cast<float>(middle)) >= byte) {
          high = middle;
        } else {
          low = middle + 1;
        }
      }
      lowest_[byte - 1] = std::bit_cast<float>(low);
    }
    // Must follow the loop, because the guesses are searched for in the finished lowest_ table.
    fill_guesses();
  }
  // A bucket of the value's range gives a first guess, which a step or two down or up makes exact:
  // the answer c is the one with lowest[c - 1] <= v < lowest[c].
  std::uint8_t operator()(float v) const {
    v = std::clamp(v, 0.0f, 1.0f);
    // A value of 1 gives index 4096, which is why first_guess_ has kBuckets + 1 entries.
    unsigned c = first_guess_[static_cast<std::size_t>(v * kBuckets)];
    while (c > 0 && v < lowest_[c - 1]) --c;
    while (c < 255 && v >= lowest_[c]) ++c;
    return static_cast<std::uint8_t>(c);
  }

 private:
  static constexpr std::size_t kBuckets = 4096;
  // Entry c - 1 belongs to byte c; byte 0 needs no entry because it starts at 0.
  std::array<float, 255> lowest_{};
  std::array<std::uint8_t, kBuckets + 1> first_guess_{};

  // Each guess is exact for the start of its bucket. For 0.0002 the bucket is 0 and the guess 0,
  // and one step up gives the right byte, 1.
  void fill_guesses() {
    for (std::size_t i = 0; i <= kBuckets; ++i) {
      const float start = static_cast<float>(i) / kBuckets;
      first_guess_[i] = static_cast<std::uint8_t>(std::upper_bound(lowest_.begin(), lowest_.end(), start) - lowest_.begin());
    }
  }
};

const MipSrgbEncoder& mip_srgb_encoder() {
  // A local static is initialised once even when several threads arrive together, and the encoder
  // is only read afterwards.
  static const MipSrgbEncoder encoder;
  return encoder;
}

}  // namespace

// Gives each destination texel the source texels under its span, weighted by the share they cover.
// From 5 to 2 the scale is 2.5: texel 0 takes sources 0, 1 and 2 with weights 0.4, 0.4 and 0.2,
// and texel 1 takes 2, 3 and 4 with 0.2, 0.4 and 0.4. Even lengths give two weights of 0.5.
std::vector<std::vector<FilterTap>> box_filter_taps(std::uint32_t source_length, std::uint32_t destination_length) {
  std::vector<std::vector<FilterTap>> taps(destination_length);
  if (destination_length == 0) return taps;
  const float scale = static_cast<float>(source_length) / static_cast<float>(destination_length);
  for (std::uint32_t j = 0; j < destination_length; ++j) {
    const float start = static_cast<float>(j) * scale;
    const float end = start + scale;
    for (auto s = static_cast<std::uint32_t>(std::floor(start)); s < source_length && static_cast<float>(s) < end; ++s) {
      const float overlap = std::min(end, static_cast<float>(s) + 1.0f) - std::max(start, static_cast<float>(s));
      if (overlap > 0.0f) taps[j].push_back({s, overlap / scale});
    }
  }
  return taps;
}

std::expected<void, TextureError> generate_mipmaps(Texture& texture, TextureUsage usage) {
  using FK = TextureFormat::Kind;
  const bool rgba8 = texture.format.kind == FK::Rgba8Unorm || texture.format.kind == FK::Rgba8UnormSrgb;
  const bool flat = texture.dimension == TextureDimension::D2 || texture.dimension == TextureDimension::D2Array;
  if (!rgba8 || !flat || texture.levels.empty()) {
    return std::unexpected(
        TextureError::with_format(TextureError::Kind::MipmapsUnsupported, texture.format, texture.dimension));
  }
  // Any existing smaller levels are dropped and rebuilt from level 0. Validation follows before
  // the loop indexes into the pixels by width, height and layers.
  texture.levels.resize(1);
  if (auto valid = texture.validate(); !valid) return valid;

  const bool srgb = texture.format.kind == FK::Rgba8UnormSrgb;
  const bool normal = usage == TextureUsage::Normal;
  const MipDecodeTable table = mip_decode_table(srgb);
  const MipSrgbEncoder& encode_srgb = mip_srgb_encoder();
  const std::size_t layers = texture.depth_or_layers;
  std::uint32_t w = texture.width;
  std::uint32_t h = texture.height;
  // 5x3 goes to 2x1 and then 1x1; a side that has reached 1 stays there. A 1x1 texture gains no
  // level.
  while (w > 1 || h > 1) {
    const std::uint32_t next_w = std::max(1u, w / 2);
    const std::uint32_t next_h = std::max(1u, h / 2);
    const auto across = box_filter_taps(w, next_w);
    const auto down = box_filter_taps(h, next_h);
    const std::size_t source_layer = std::size_t{w} * h * 4;
    const std::size_t next_layer = std::size_t{next_w} * next_h * 4;
    std::vector<std::uint8_t> next(next_layer * layers);
    // Fetched anew for each level, since the level pushed last is the source of the next one.
    const std::uint8_t* source_base = texture.levels.back().data();
    for (std::size_t layer = 0; layer < layers; ++layer) {
      const std::uint8_t* source = source_base + layer * source_layer;
      std::uint8_t* out = next.data() + layer * next_layer;
      for (std::uint32_t y = 0; y < next_h; ++y) {
        for (std::uint32_t x = 0; x < next_w; ++x) {
          std::array<float, 4> sum{};
          for (const FilterTap& row : down[y]) {
            const std::uint8_t* source_row = source + std::size_t{row.source} * w * 4;
            for (const FilterTap& column : across[x]) {
              const std::uint8_t* texel = source_row + std::size_t{column.source} * 4;
              // Averaging sRGB bytes 0 and 255 this way gives 0.5 in linear light, stored as 188
              // rather than 128. Alpha is not sRGB-encoded, so the next line skips the table.
              for (std::size_t c = 0; c < 3; ++c) sum[c] += table[texel[c]] * row.weight * column.weight;
              sum[3] += static_cast<float>(texel[3]) / 255.0f * row.weight * column.weight;
            }
          }
          if (normal) {
            // Maps 0..1 to -1..1. Averaging shortens vectors that point apart: (0.6, 0, 0.8) and
            // (-0.6, 0, 0.8) give (0, 0, 0.8), which is scaled back to (0, 0, 1).
            std::array<float, 3> n{sum[0] * 2.0f - 1.0f, sum[1] * 2.0f - 1.0f, sum[2] * 2.0f - 1.0f};
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (length > 0.000001f) {
              for (float& v : n) v /= length;
            } else {
              // Normals that cancel out leave no direction and would divide by almost zero, so the
              // result points straight out of the surface.
              n = {0.0f, 0.0f, 1.0f};
            }
            for (std::size_t c = 0; c < 3; ++c) sum[c] = n[c] * 0.5f + 0.5f;
          }
          std::uint8_t* texel = out + (std::size_t{y} * next_w + x) * 4;
          for (std::size_t c = 0; c < 3; ++c) texel[c] = srgb ? encode_srgb(sum[c]) : mip_byte_of(sum[c]);
          texel[3] = mip_byte_of(sum[3]);
        }
      }
    }
    texture.levels.push_back(std::move(next));
    w = next_w;
    h = next_h;
  }
  return {};
}

}  // namespace vesk_assets::texture
