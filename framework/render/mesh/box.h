#pragma once
// The renderer's built-in box: six faces of four vertices each, two triangles per face. The UVs
// suit a unit block centred on the y axis (x and z in [-0.5, 0.5], y in [0, 1]); on other boxes
// they are clamped into [0, 1]. Tangents are left at (1, 0, 0, 1) for generate_tangents to fill.
#include <cstdint>
#include <vector>

#include "framework/math/vector.h"
#include "framework/render/mesh/mesh_data.h"

namespace vesk_render::mesh {

// Appends 24 vertices and 36 indices, the faces facing -z, +z, -x, +x, -y, +y in that order.
void append_box(std::vector<MeshVertex>& vertices, std::vector<std::uint32_t>& indices, vesk_math::Vec3 min_corner,
                vesk_math::Vec3 max_corner);

}  // namespace vesk_render::mesh
