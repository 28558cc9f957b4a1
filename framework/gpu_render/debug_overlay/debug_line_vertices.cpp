/*
 * Multiplies line ends by the view-projection matrix on the CPU and packs them with a colour, one
 * pair of vertices per line. The caller's vector is refilled in place, and the draw count is
 * derived from its size.
 */
#include "framework/gpu_render/debug_overlay/debug_line_vertices.h"

#include <algorithm>
#include <limits>

#include "framework/math/colour.h"

namespace vesk_render {

std::array<float, 4> debug_line_clip(const vesk_math::Mat4& view_proj, vesk_math::Vec3 point) {
  std::array<float, 4> clip{};
  for (std::size_t row = 0; row < 4; ++row) {
    // Elements are addressed column first, then row; the point's w is taken as 1, so column 3 is
    // added unscaled.
    clip[row] = view_proj.at(0, row) * point.x + view_proj.at(1, row) * point.y + view_proj.at(2, row) * point.z +
                view_proj.at(3, row);
  }
  // Left undivided by w, since the GPU clips and divides after the vertex stage.
  return clip;
}

void build_debug_line_vertices(std::span<const scene::DebugLine> lines, const vesk_math::Mat4& view_proj,
                               bool linear_colors, std::vector<DebugLineVertex>& out) {
  out.clear();
  out.reserve(lines.size() * 2);
  for (const scene::DebugLine& line : lines) {
    std::array<float, 4> color = line.color;
    if (linear_colors) {
      for (std::size_t i = 0; i < 3; ++i) color[i] = vesk_math::srgb_to_linear(color[i]);
    }
    out.push_back({debug_line_clip(view_proj, line.start), color});
    out.push_back({debug_line_clip(view_proj, line.end), color});
  }
}

std::uint32_t debug_line_draw_count(std::size_t vertices) {
  // A bare cast would wrap 2^32 vertices to 0; here they become 4294967295.
  constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::min(vertices, most));
}

}  // namespace vesk_render
