/*
 * Derives tangents in two passes over a scratch array of sums that runs parallel to the vertices.
 * The first pass reads positions and first UVs and adds each usable triangle's directions to its
 * corners; the second reads the normals and writes the tangents. Old tangents are not read, so
 * their contents do not matter. Normals are used as they come and need unit length for the
 * projection to be exact.
 */
#include "framework/render/mesh/tangents.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "framework/math/vector.h"

namespace vesk_render::mesh {
namespace {

using vesk_math::Vec3;

Vec3 tangent_vec3(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }
Vec3 tangent_add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 tangent_scale(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 tangent_divide(Vec3 a, float d) { return {a.x / d, a.y / d, a.z / d}; }
float tangent_length(Vec3 a) { return std::sqrt(vesk_math::dot(a, a)); }

// Side by side per vertex, so a triangle's corner touches one place.
struct TangentSum {
  Vec3 tangent;
  // Used only for its direction relative to the normal and tangent, which decides the sign stored
  // in w.
  Vec3 bitangent;
};

void accumulate_triangle(std::span<const MeshVertex> vertices, std::size_t i0, std::size_t i1, std::size_t i2,
                         std::vector<TangentSum>& sums) {
  const std::size_t n = vertices.size();
  // Needed for raw lists that come here directly; mesh_gpu_from_cpu_mesh has already refused such
  // indices.
  if (i0 >= n || i1 >= n || i2 >= n) return;
  const MeshVertex& v0 = vertices[i0];
  const MeshVertex& v1 = vertices[i1];
  const MeshVertex& v2 = vertices[i2];
  const Vec3 p0 = tangent_vec3(v0.position);
  const Vec3 e1 = tangent_vec3(v1.position) - p0;
  const Vec3 e2 = tangent_vec3(v2.position) - p0;
  const float ds1 = v1.uv0[0] - v0.uv0[0];
  const float dt1 = v1.uv0[1] - v0.uv0[1];
  const float ds2 = v2.uv0[0] - v0.uv0[0];
  const float dt2 = v2.uv0[1] - v0.uv0[1];
  // Twice the signed area of the triangle in UV space, negative when the UVs are mirrored. Near
  // zero the division below would blow up.
  const float det = ds1 * dt2 - dt1 * ds2;
  if (std::fabs(det) < 1e-12f) return;
  const float r = 1.0f / det;
  // Solves e1 = ds1 * S + dt1 * T and e2 = ds2 * S + dt2 * T for S and T. With UVs (0, 0), (1, 0),
  // (0, 1) det is 1, so S is e1 and T is e2. Neither is normalised, which is what gives triangles
  // their weight.
  const Vec3 sdir = tangent_scale(tangent_scale(e1, dt2) - tangent_scale(e2, dt1), r);
  const Vec3 tdir = tangent_scale(tangent_scale(e2, ds1) - tangent_scale(e1, ds2), r);
  for (const std::size_t corner : {i0, i1, i2}) {
    sums[corner].tangent = tangent_add(sums[corner].tangent, sdir);
    sums[corner].bitangent = tangent_add(sums[corner].bitangent, tdir);
  }
}

}  // namespace

void generate_tangents(std::span<MeshVertex> vertices, std::span<const std::uint32_t> indices) {
  const std::size_t n = vertices.size();
  if (n == 0) return;
  std::vector<TangentSum> sums(n);
  if (indices.empty()) {
    for (std::size_t i = 0; i + 3 <= n; i += 3) accumulate_triangle(vertices, i, i + 1, i + 2, sums);
  } else {
    for (std::size_t i = 0; i + 3 <= indices.size(); i += 3) {
      accumulate_triangle(vertices, indices[i], indices[i + 1], indices[i + 2], sums);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 normal = tangent_vec3(vertices[i].normal);
    const Vec3 sum = sums[i].tangent;
    // For normal (0.6, 0.8, 0) and sum (1, 0, 0) the dot is 0.6, leaving (0.64, -0.48, 0) of
    // length 0.8, hence the tangent (0.8, -0.6, 0).
    const Vec3 orthogonal = sum - tangent_scale(normal, vesk_math::dot(normal, sum));
    const float length = tangent_length(orthogonal);
    Vec3 tangent;
    // A NaN length fails this comparison too and takes the fallback.
    if (length >= 1e-8f) {
      tangent = tangent_divide(orthogonal, length);
    } else {
      // The axis must not be nearly parallel to the normal, or the cross product would vanish.
      // Normal (0, 1, 0) takes the x axis and gives (0, 0, -1).
      const Vec3 axis = std::fabs(normal.y) < 0.9f ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{1.0f, 0.0f, 0.0f};
      const Vec3 side = vesk_math::cross(normal, axis);
      // The floor avoids dividing by zero when the normal itself is zero.
      tangent = tangent_divide(side, std::fmax(tangent_length(side), 1e-8f));
    }
    // A vertex with no bitangent sum has a dot of 0 and so gets +1.
    const float w = vesk_math::dot(vesk_math::cross(normal, tangent), sums[i].bitangent) < 0.0f ? -1.0f : 1.0f;
    vertices[i].tangent = {tangent.x, tangent.y, tangent.z, w};
  }
}

}  // namespace vesk_render::mesh
