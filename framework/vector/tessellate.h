#pragma once
// Fill tessellation for the GPU: the outline, curves flattened, is cut by a sweep into horizontal
// slabs at every vertex and every crossing of two edges. Inside a slab no edges cross, so the
// spans between neighbouring edges are trapezoids (monotone pieces), and the fill rule decides
// from the winding which of them are inside; each becomes two triangles.
#include <cstdint>
#include <expected>
#include <vector>

#include "framework/vector/rasterize.h"

namespace vesk_vector {

struct TessellatedFill {
  std::vector<float> vertices;         // x, y pairs
  std::vector<std::uint32_t> indices;  // three per triangle
};

// Curves are flattened at this tolerance, in the outline's units.
inline constexpr double kTessellationTolerance = 0.05;

std::expected<TessellatedFill, VectorError> tessellate_fill(const vesk_ui::VectorPath& outline, vesk_ui::FillRule rule);

}  // namespace vesk_vector
