#pragma once
// The one-time sizing of the detail array: its side follows the largest painted texture, capped
// by the renderer's size cap, the device's largest side and the memory budget; its layer count
// follows how many there are, at most 16, never a multiple of six (such a count would let the
// array be taken for a cube array).
#include <cstdint>
#include <optional>
#include <span>

#include "framework/assets/texture/texture.h"

namespace vesk_render {

inline constexpr std::uint32_t kDetailLayersMax = 16;

// Why the side is below the one the largest texture asked for.
enum class DetailLimit : std::uint8_t { None = 0, SizeCap = 1, DeviceSide = 2, Budget = 3 };

struct DetailArrayPlan {
  std::uint32_t side = 0;
  std::uint32_t layers = 0;
  bool operator==(const DetailArrayPlan&) const = default;
};

struct DetailArrayReport {
  std::uint64_t bytes = 0;  // the whole mip chain of every layer
  std::uint32_t side = 0;
  std::uint32_t layers = 0;
  std::uint32_t largest_requested = 0;
  DetailLimit limit = DetailLimit::None;
  bool operator==(const DetailArrayReport&) const = default;
};

struct DetailSizing {
  std::uint32_t size_cap = 0;  // 0 turns the detail array off
  std::uint64_t budget_bytes = 0;
  std::uint32_t device_side = 0;
  std::uint32_t device_layers = 0;
};

struct DetailArraySizing {
  DetailArrayPlan plan;
  DetailArrayReport report;
};

// None when no texture is RGBA8, the device has no array layers or the side comes out 0.
std::optional<DetailArraySizing> plan_detail_array(std::span<const vesk_assets::texture::Texture* const> textures,
                                                   const DetailSizing& sizing);

// 1 below 2, else the smallest power of two at or above v.
std::uint32_t next_power_of_two(std::uint32_t v);

}  // namespace vesk_render
