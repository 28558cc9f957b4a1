/*
 * Chooses one side and layer count for an array shared by all RGBA8 textures. plan_detail_array
 * measures the textures, settles the layers first, then takes the smallest of the power-of-two
 * limits as the side and halves it until the mip chains fit the budget.
 */
#include "framework/gpu_render/material_textures/detail_plan.h"

#include <algorithm>
#include <bit>

namespace vesk_render {

namespace {

std::uint32_t floor_power_of_two(std::uint32_t v) { return v == 0 ? 0 : std::bit_floor(v); }

// Sums four bytes a pixel down to the 1 x 1 level: side 4 gives 64 + 16 + 4 = 84, and side 0 gives
// 0.
std::uint64_t chain_bytes(std::uint32_t side) {
  std::uint64_t bytes = 0;
  const int levels = std::bit_width(side);
  for (int k = 0; k < levels; ++k) {
    const std::uint64_t s = std::max<std::uint32_t>(side >> k, 1);
    bytes += s * s * 4;
  }
  return bytes;
}

}  // namespace

std::uint32_t next_power_of_two(std::uint32_t v) {
  if (v < 2) return 1;
  // std::bit_ceil is undefined when the result does not fit, so larger values are held at 2 to the
  // 31st.
  if (v > (1u << 31)) return 1u << 31;
  return std::bit_ceil(v);
}

std::optional<DetailArraySizing> plan_detail_array(std::span<const vesk_assets::texture::Texture* const> textures,
                                                   const DetailSizing& sizing) {
  std::uint32_t count = 0;
  std::uint32_t largest = 0;
  for (const vesk_assets::texture::Texture* texture : textures) {
    if (texture == nullptr || !texture->rgba8_pixels()) continue;
    ++count;
    largest = std::max({largest, texture->width, texture->height});
  }
  if (count == 0 || sizing.device_layers == 0) return std::nullopt;
  const std::uint32_t wanted_layers = std::max<std::uint32_t>(count, 4);
  const std::uint32_t layer_room = std::min(sizing.device_layers, kDetailLayersMax);
  std::uint32_t layers = std::min(wanted_layers, layer_room);
  // Steps up only if a layer is left: 6 textures with room for 16 get 7 layers, with room for 6
  // they get 5.
  if (layers % 6 == 0) layers = wanted_layers < layer_room ? layers + 1 : layers - 1;

  const std::uint32_t wanted = next_power_of_two(largest);
  const std::uint32_t cap = floor_power_of_two(sizing.size_cap);
  const std::uint32_t device = floor_power_of_two(sizing.device_side);
  std::uint32_t side = std::min({wanted, cap, device});
  DetailLimit limit = DetailLimit::None;
  // When both limits bind equally, the device is the one reported.
  if (device < wanted && device <= cap) {
    limit = DetailLimit::DeviceSide;
  } else if (cap < wanted) {
    limit = DetailLimit::SizeCap;
  }
  // Stops at 128 even if the budget is still exceeded. Four layers at 256 need 1398096 bytes, so a
  // budget of 1000000 halves the side to 128.
  while (side > 128 && std::uint64_t{layers} * chain_bytes(side) > sizing.budget_bytes) {
    limit = DetailLimit::Budget;
    side /= 2;
  }
  if (side == 0) return std::nullopt;
  return DetailArraySizing{
      .plan = {.side = side, .layers = layers},
      .report = {.bytes = std::uint64_t{layers} * chain_bytes(side),
                 .side = side,
                 .layers = layers,
                 .largest_requested = largest,
                 .limit = limit},
  };
}

}  // namespace vesk_render
