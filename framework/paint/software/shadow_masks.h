#pragma once
// Blurred shadow masks kept between draws. A card's shadow mask depends only on the shape's size,
// radius and blur and on where the shape sits inside its work rectangle (the rectangle cut to the
// target, since the blur's taps stop at its edge), not on where the card is: a list of equal cards
// blurs one mask, and a frame redrawn unchanged blurs none.
#include <cstdint>
#include <memory>
#include <vector>

namespace vesk_paint::software {

// Everything a shadow mask is computed from, compared bit for bit.
struct ShadowMaskKey {
  float x = 0.0f, y = 0.0f;  // the shape's corner inside the work rectangle
  float w = 0.0f, h = 0.0f, radius = 0.0f;
  std::uint32_t work_w = 0, work_h = 0;
  std::uint32_t half_window = 0;  // the box passes' k (window 2k + 1)
  bool operator==(const ShadowMaskKey&) const = default;
};

// A few recent masks, the newest last. Bounded by count and by bytes, so a frame of many
// different shadows keeps memory small and only loses the reuse.
struct ShadowMasks {
  static constexpr std::size_t kMaxMasks = 16;
  static constexpr std::size_t kMaxBytes = std::size_t{8} << 20;

  struct Entry {
    ShadowMaskKey key;
    std::shared_ptr<const std::vector<std::uint8_t>> mask;
  };
  std::vector<Entry> entries;

  std::shared_ptr<const std::vector<std::uint8_t>> find(const ShadowMaskKey& key);
  void keep(const ShadowMaskKey& key, std::shared_ptr<const std::vector<std::uint8_t>> mask);
  void clear() { entries.clear(); }
};

}  // namespace vesk_paint::software
