/*
 * Turns quality levels and a view rectangle into the concrete numbers a scene view is built with.
 * The functions read only their arguments and keep no state, so they can be called in any order.
 * Input out of range is clamped or saturated, not reported, and both axes of a view size go
 * through the same helper.
 */
#include "framework/gpu_render/frame_renderer/quality_application.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace vesk_render {

namespace quality_application_detail {

// One axis: the extent in 64 bits, since the corners' difference may not fit 32.
std::uint32_t scaled_view_extent(std::int32_t from, std::int32_t to, float scale) {
  const std::int64_t size = std::max<std::int64_t>(std::int64_t{to} - from, 1);
  const double scaled = std::round(static_cast<double>(size) * static_cast<double>(scale));
  std::uint64_t n = 0;
  // Saturating before the cast keeps it in range; converting a double that the integer type cannot
  // hold is undefined.
  if (scaled >= 4294967295.0) {
    n = 4294967295u;
  } else if (scaled > 0) {  // NaN and negatives saturate to 0
    n = static_cast<std::uint64_t>(scaled);
  }
  if (n == 0) return 1;
  // A scale above 1 does not enlarge: 1000 at 1.5 rounds to 1500 and comes back as 1000.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, static_cast<std::uint64_t>(size)));
}

}  // namespace quality_application_detail

using namespace quality_application_detail;

std::uint32_t msaa_sample_count(std::uint8_t level) { return 1u << std::min<std::uint8_t>(level, 3); }

std::uint8_t effective_msaa_level(std::uint8_t requested, std::uint32_t sample_count_mask) {
  for (std::uint8_t level = 3; level >= 1; --level) {
    // With `requested` 3 and mask bits 1 and 4 set, bit 8 fails and level 2 is returned.
    if (level <= requested && ((sample_count_mask >> msaa_sample_count(level)) & 1u) != 0) return level;
  }
  return 0;
}

std::uint32_t clamped_shadow_map_size(std::uint32_t tier_size, std::uint32_t limit) {
  return tier_size == 0 ? 1 : std::min(tier_size, limit);
}

IblCubeSizes ibl_cube_sizes(std::uint8_t ibl_level) {
  const std::uint32_t specular = 32u << std::min<std::uint8_t>(ibl_level, 3);
  // Edge 64 gives 7 mips, 64 down to 1, and irradiance 16.
  return {specular, static_cast<std::uint32_t>(std::bit_width(specular)), specular / 4};
}

std::optional<IblCubeSizes> ibl_cubes_to_create(std::uint8_t ibl_level, std::uint32_t specular_edge,
                                                std::uint32_t irradiance_edge) {
  const IblCubeSizes wanted = ibl_cube_sizes(ibl_level);
  if (wanted.specular == specular_edge && wanted.irradiance == irradiance_edge) return std::nullopt;
  return wanted;
}

std::pair<std::uint32_t, std::uint32_t> scaled_view_size(const std::optional<QualityTier>& tier, std::int32_t x0,
                                                         std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  const float scale = tier ? tier->render_scale : 1.0f;
  return {scaled_view_extent(x0, x1, scale), scaled_view_extent(y0, y1, scale)};
}

}  // namespace vesk_render
