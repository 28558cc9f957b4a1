/*
 * Joins pixel rectangles through region_union and converts float edges with a saturating cast,
 * because a plain cast of an out-of-range float is undefined.
 */
#include "framework/gpu_render/op_bounds.h"

#include <array>

#include "framework/base/saturating.h"
#include "framework/gpu_render/target_regions.h"

namespace vesk_render {

PixelRect united(PixelRect a, PixelRect b) { return region_union(std::array{a, b}); }

std::int32_t saturated_edge(float v) { return vesk::saturating_cast<std::int32_t>(v); }

}  // namespace vesk_render
