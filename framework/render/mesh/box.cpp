/*
 * Builds a box from a table of six faces and appends it to the caller's vertex and index lists,
 * leaving their earlier contents in place. Each corner of the box is written three times, once per
 * face meeting there, because the normals differ.
 */
#include "framework/render/mesh/box.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vesk_render::mesh {
namespace {

using vesk_math::Vec3;

// Which two coordinates of a corner, each moved by its offset, give the face's UVs.
struct BoxUvRule {
  int u_axis;  // 0 x, 1 y, 2 z
  float u_offset;
  int v_axis;
  float v_offset;
};

struct BoxFace {
  std::array<float, 3> normal;
  std::array<Vec3, 4> corners;
  BoxUvRule uv;
};

float box_axis(Vec3 p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

}  // namespace

void append_box(std::vector<MeshVertex>& vertices, std::vector<std::uint32_t>& indices, Vec3 lo, Vec3 hi) {
  const BoxUvRule xy{0, 0.5f, 1, 0.0f};
  const BoxUvRule zy{2, 0.5f, 1, 0.0f};
  const BoxUvRule xz{0, 0.5f, 2, 0.5f};
  // Corners run around every face in the same sense: (c1 - c0) x (c2 - c0) points against the
  // listed normal when lo is below hi. Reordering one face can turn its triangles over.
  const std::array<BoxFace, 6> faces{{
      {{0.0f, 0.0f, -1.0f}, {{{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}}}, xy},
      {{0.0f, 0.0f, 1.0f}, {{{hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}}}, xy},
      {{-1.0f, 0.0f, 0.0f}, {{{lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}}}, zy},
      {{1.0f, 0.0f, 0.0f}, {{{hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}}}, zy},
      {{0.0f, -1.0f, 0.0f}, {{{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}}}, xz},
      {{0.0f, 1.0f, 0.0f}, {{{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}}, xz},
  }};
  vertices.reserve(vertices.size() + 24);
  indices.reserve(indices.size() + 36);
  for (const BoxFace& face : faces) {
    // Taken before this face's vertices go in: with 24 already present, the first face gets the
    // indices 24, 25, 26, 24, 26, 27.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (const Vec3& corner : face.corners) {
      MeshVertex vertex;
      vertex.position = {corner.x, corner.y, corner.z};
      vertex.normal = face.normal;
      // On an xy face x = -0.5 gives u = 0 and x = 0.5 gives 1; x = 2 gives 2.5, clamped to 1.
      vertex.uv0 = {std::clamp(box_axis(corner, face.uv.u_axis) + face.uv.u_offset, 0.0f, 1.0f),
                    std::clamp(box_axis(corner, face.uv.v_axis) + face.uv.v_offset, 0.0f, 1.0f)};
      vertex.tangent = {1.0f, 0.0f, 0.0f, 1.0f};
      vertex.uv1 = vertex.uv0;
      vertices.push_back(vertex);
    }
    for (const std::uint32_t offset : {0U, 1U, 2U, 0U, 2U, 3U}) indices.push_back(base + offset);
  }
}

}  // namespace vesk_render::mesh
