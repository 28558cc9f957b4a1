#pragma once
// Tangents from the UV gradient: each triangle adds its texture-space directions to its three
// corners (larger triangles weigh more), then every vertex's sum is made orthogonal to its normal.
// This is the renderer's own rule for meshes it builds or receives without tangents; the glTF
// import's MikkTSpace tangents are another rule and reach a mesh only as supplied tangents.
#include <cstdint>
#include <span>

#include "framework/render/mesh/mesh_data.h"

namespace vesk_render::mesh {

// Overwrites every vertex's tangent. Triangles are the index triples in order, or without indices
// the vertex triples (0, 1, 2), (3, 4, 5), ...; only complete triples count, and a triangle with an
// index past the vertices, or whose UVs have no area, adds nothing. A vertex without a usable sum
// gets a direction perpendicular to its normal. w is -1 where the bitangent sum points against
// normal x tangent, else +1.
void generate_tangents(std::span<MeshVertex> vertices, std::span<const std::uint32_t> indices);
inline void generate_tangents(MeshGpuData& mesh) { generate_tangents(mesh.vertices, mesh.indices); }

}  // namespace vesk_render::mesh
