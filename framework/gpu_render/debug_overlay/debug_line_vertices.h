#pragma once
// The overlay's line vertices for one frame, built on the CPU from the draw list's debug lines:
// each line's two ends already in clip space, so the line program transforms nothing and binds
// nothing. Kept free of the GPU so that the rule is checked without a device.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/math/vector.h"
#include "framework/render/scene/frame.h"

namespace vesk_render {

// 32 bytes: the clip position, then the colour the target is given.
struct DebugLineVertex {
  std::array<float, 4> clip{};
  std::array<float, 4> color{};
  friend bool operator==(const DebugLineVertex&, const DebugLineVertex&) = default;
};
static_assert(sizeof(DebugLineVertex) == 32);

// `view_proj` x (point, 1), column-major as the shaders read it.
std::array<float, 4> debug_line_clip(const vesk_math::Mat4& view_proj, vesk_math::Vec3 point);

// Replaces `out` with two vertices per line, start then end. With `linear_colors` (the target
// stores sRGB, so the blend unit encodes what the fragment writes) the line's sRGB colour is
// decoded to linear, alpha unchanged; otherwise it goes to the target as it is.
void build_debug_line_vertices(std::span<const scene::DebugLine> lines, const vesk_math::Mat4& view_proj,
                               bool linear_colors, std::vector<DebugLineVertex>& out);

// A vertex count as the draw takes it: saturated to 2^32 - 1.
std::uint32_t debug_line_draw_count(std::size_t vertices);

}  // namespace vesk_render
