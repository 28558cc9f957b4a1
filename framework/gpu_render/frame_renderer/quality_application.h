#pragma once
// The decisions a quality tier makes for a scene view before anything is rebuilt: the sample
// count its scene pipelines use on this device, the size of its cascade shadow maps, the
// image-based-lighting cubes it asks for, and the size of its targets under the render scale.
// The tier's fields are QualityTier's and the scene block's (SceneSettings: `scene_level` the
// cascade count, `tier` the look, `tier_again` the IBL level, the three switches depth of field,
// ambient occlusion and bloom).
#include <cstdint>
#include <optional>
#include <utility>

#include "framework/gpu_render/quality_tier.h"

namespace vesk_render {

// 0, 1, 2, 3 give 1, 2, 4, 8 samples; larger levels are taken as 3.
std::uint32_t msaa_sample_count(std::uint8_t level);

// The highest of levels 3, 2, 1 that is not above `requested` and whose sample count has its bit
// in `sample_count_mask` (bit n, counted from 0, set when n samples are usable); else 0. Level 0
// never reads the mask.
std::uint8_t effective_msaa_level(std::uint8_t requested, std::uint32_t sample_count_mask);

// 1 for a size of 0, else the size at most `limit` (the view's shadow map size limit, at least 1).
std::uint32_t clamped_shadow_map_size(std::uint32_t tier_size, std::uint32_t limit);

struct IblCubeSizes {
  std::uint32_t specular = 0;
  std::uint32_t specular_mips = 0;
  std::uint32_t irradiance = 0;
  bool operator==(const IblCubeSizes&) const = default;
};
// Index 0..3: specular 32..256 with floor(log2 edge) + 1 mips, irradiance 8..64; larger indices
// are taken as 3.
IblCubeSizes ibl_cube_sizes(std::uint8_t ibl_level);
// The cubes to create for `ibl_level`, or none when the current edges already match.
std::optional<IblCubeSizes> ibl_cubes_to_create(std::uint8_t ibl_level, std::uint32_t specular_edge,
                                                std::uint32_t irradiance_edge);

// The view's target size for the rectangle x0, y0, x1, y1 (pixels): per axis max(extent, 1) times
// the tier's render scale (1 without a tier), rounded half away from zero and saturated, then 1
// for 0 and never above the unscaled extent.
std::pair<std::uint32_t, std::uint32_t> scaled_view_size(const std::optional<QualityTier>& tier, std::int32_t x0,
                                                         std::int32_t y0, std::int32_t x1, std::int32_t y1);

}  // namespace vesk_render
