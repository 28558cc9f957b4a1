/*
 * Tests one world-space ray against one placed mesh and keeps the nearest hit over repeated calls
 * in a record the caller passes along. The ray is taken into the mesh's local space, tried against
 * a cached bounding box and then, if the target asks for it, against the triangles; the normal is
 * brought back to world space. The local direction is deliberately not renormalised, so a distance
 * means the same in both spaces and hits on differently scaled targets compare directly.
 */
#include "framework/render/pick/pick.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "framework/math/transform.h"

namespace vesk_render::pick {
namespace pick_detail {

using vesk_math::Mat4;
using vesk_math::Vec3;

constexpr float kTiny = 1e-12f;

Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 scaled(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
float axis(Vec3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// Gives nothing for a vector without a usable length. A zero vector makes the inverse infinite, a
// NaN fails isfinite, and a squared length that overflows makes the inverse 0.
std::optional<Vec3> normalized(Vec3 v) {
  const float inverse = 1.0f / std::sqrt(vesk_math::dot(v, v));
  if (!std::isfinite(inverse) || !(inverse > 0.0f)) return std::nullopt;
  return scaled(v, inverse);
}

// The first argument of at is the column, so at(3, r) holds the translation. A w of 1 moves a
// point and 0 leaves a direction untranslated. The bottom row is ignored, so the matrix has to be
// affine.
Vec3 apply(const Mat4& m, Vec3 v, float w) {
  return {m.at(0, 0) * v.x + m.at(1, 0) * v.y + m.at(2, 0) * v.z + m.at(3, 0) * w,
          m.at(0, 1) * v.x + m.at(1, 1) * v.y + m.at(2, 1) * v.z + m.at(3, 1) * w,
          m.at(0, 2) * v.x + m.at(1, 2) * v.y + m.at(2, 2) * v.z + m.at(3, 2) * w};
}

// The transpose of the upper 3×3 part applied to v.
Vec3 apply_transposed(const Mat4& m, Vec3 v) {
  return {m.at(0, 0) * v.x + m.at(0, 1) * v.y + m.at(0, 2) * v.z,
          m.at(1, 0) * v.x + m.at(1, 1) * v.y + m.at(1, 2) * v.z,
          m.at(2, 0) * v.x + m.at(2, 1) * v.y + m.at(2, 2) * v.z};
}

Vec3 position_of(const mesh::MeshVertex& vertex) { return {vertex.position[0], vertex.position[1], vertex.position[2]}; }

LocalBounds compute_bounds(const mesh::MeshGpuData& mesh) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  // Starts inverted, so a mesh without vertices keeps min above max; pick_ray recognises it by
  // that.
  LocalBounds box{{inf, inf, inf}, {-inf, -inf, -inf}};
  for (const mesh::MeshVertex& vertex : mesh.vertices) {
    const Vec3 p = position_of(vertex);
    // The running value comes first on purpose: std::min and std::max return their first argument
    // when the second is NaN, so such a coordinate is passed over.
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
  }
  return box;
}

// The slab test: the entry distance, or nothing on a miss.
std::optional<float> box_entry(const LocalBounds& box, Vec3 origin, Vec3 direction) {
  // Starting at 0 makes an origin inside the box enter at once, and rejects a box behind the ray,
  // whose exit is negative.
  float entry = 0.0f;
  float exit = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    const float o = axis(origin, i);
    const float d = axis(direction, i);
    const float lo = axis(box.min, i);
    const float hi = axis(box.max, i);
    // Parallel to this pair of planes the ray never crosses them, so it misses unless it already
    // runs between them.
    if (std::fabs(d) < kTiny) {
      if (o < lo || o > hi) return std::nullopt;
      continue;
    }
    // For planes at -1 and 1, origin -3 and direction 2, these are 1 and 2. A negative direction
    // swaps them, hence the sorting below.
    const float t1 = (lo - o) / d;
    const float t2 = (hi - o) / d;
    // fmin and fmax pass over a NaN from either division.
    entry = std::fmax(entry, std::fmin(t1, t2));
    exit = std::fmin(exit, std::fmax(t1, t2));
    if (exit < entry) return std::nullopt;
  }
  return entry;
}

// The box face the local point lies on, in the centre-relative sense: the largest of the offsets
// from the centre over the half extents, x before y before z on a tie.
Vec3 box_face_normal(const LocalBounds& box, Vec3 point) {
  int best = 0;
  float best_magnitude = -1.0f;
  float best_value = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float lo = axis(box.min, i);
    const float hi = axis(box.max, i);
    // The floor keeps a box that is flat along this axis from dividing by zero.
    const float half = std::max((hi - lo) * 0.5f, 1e-9f);
    const float value = (axis(point, i) - (lo + hi) * 0.5f) / half;
    if (std::fabs(value) > best_magnitude) {
      best = i;
      best_magnitude = std::fabs(value);
      best_value = value;
    }
  }
  const float sign = best_value < 0.0f ? -1.0f : 1.0f;
  return {best == 0 ? sign : 0.0f, best == 1 ? sign : 0.0f, best == 2 ? sign : 0.0f};
}

struct TriangleHit {
  float distance;
  Vec3 normal;
};

// Finds the smallest ray parameter over the complete triangles, counting hits from either side.
// Equal distances keep the earlier triangle, and leftover corners at the end are ignored.
std::optional<TriangleHit> nearest_triangle(const mesh::MeshGpuData& mesh, Vec3 origin, Vec3 direction) {
  const bool indexed = !mesh.indices.empty();
  const std::size_t count = indexed ? mesh.indices.size() : mesh.vertices.size();
  if (count < 3) return std::nullopt;
  std::optional<TriangleHit> nearest;
  for (std::size_t i = 0; i + 3 <= count; i += 3) {
    std::size_t corner[3] = {i, i + 1, i + 2};
    if (indexed) {
      for (std::size_t& c : corner) c = mesh.indices[c];
      // A hand-made mesh may name a vertex it lacks; that triangle cannot be tested.
      if (corner[0] >= mesh.vertices.size() || corner[1] >= mesh.vertices.size() ||
          corner[2] >= mesh.vertices.size()) {
        continue;
      }
    }
    const Vec3 a = position_of(mesh.vertices[corner[0]]);
    const Vec3 e1 = position_of(mesh.vertices[corner[1]]) - a;
    const Vec3 e2 = position_of(mesh.vertices[corner[2]]) - a;
    const Vec3 p = vesk_math::cross(direction, e2);
    const float det = vesk_math::dot(e1, p);
    // Near zero the ray runs parallel to the triangle or the triangle has no area. The sign of det
    // tells the side, and fabs discards it so that both sides count.
    if (std::fabs(det) < kTiny) continue;
    const Vec3 s = origin - a;
    const float u = vesk_math::dot(s, p) / det;
    const Vec3 q = vesk_math::cross(s, e1);
    const float v = vesk_math::dot(direction, q) / det;
    // u and v are the weights of the second and third corners: 0.25 and 0.25 lie inside, while
    // 0.75 and 0.5 sum to 1.25 and lie outside.
    if (u < 0.0f || u > 1.0f || v < 0.0f || u + v > 1.0f) continue;
    const float t = vesk_math::dot(e2, q) / det;
    // Negated so that a NaN is rejected along with hits behind the origin.
    if (!(t >= 0.0f)) continue;
    if (nearest && !(t < nearest->distance)) continue;
    nearest = TriangleHit{t, normalized(vesk_math::cross(e1, e2)).value_or(Vec3{})};
  }
  return nearest;
}

}  // namespace pick_detail

// The same best must be passed for each target of a ray, starting with hit not equal to 1.
void pick_ray(BoundsCache& bounds, AssetLease mesh_lease, const mesh::MeshGpuData& mesh, const PickTarget& target,
              const PickRay& ray, PickHit& best) {
  using namespace pick_detail;
  auto cached = bounds.find(mesh_lease);
  // Computed once per lease and reused from then on; a mesh whose vertices change under the same
  // lease needs its entry removed by the caller.
  if (cached == bounds.end()) cached = bounds.emplace(mesh_lease, compute_bounds(mesh)).first;
  const LocalBounds& box = cached->second;
  if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z) return;

  // A flattened transform has no inverse. A uniform scale of 0.001 gives 1e-9 and passes, a zero
  // scale does not, and the negated comparison turns away NaN too.
  if (!(std::fabs(vesk_math::mat4_determinant3(target.global)) >= kTiny)) return;
  const Mat4 inverse = vesk_math::mat4_inverse(target.global);
  const Vec3 origin = apply(inverse, ray.origin, 1.0f);
  // With a scale of 2 a unit direction becomes 0.5 long, so a surface 1.5 local units away is met
  // at 3, its world distance.
  const Vec3 direction = apply(inverse, ray.direction, 0.0f);

  const std::optional<float> entry = box_entry(box, origin, direction);
  if (!entry) return;
  float distance = *entry;
  Vec3 local_normal;
  if (target.triangles) {
    const std::optional<TriangleHit> hit = nearest_triangle(mesh, origin, direction);
    if (!hit) return;
    // The box entry was only a lower bound; the surface may lie deeper.
    distance = hit->distance;
    local_normal = hit->normal;
  } else {
    local_normal = box_face_normal(box, add(origin, scaled(direction, distance)));
  }

  // On a tie the earlier target stays.
  if (best.hit == 1 && best.distance <= distance) return;
  // Normals need the inverse transpose to stay perpendicular under uneven scale: scaling x by 2
  // takes (1, 1, 0) to (0.5, 1, 0) before normalising. Without a usable normal the reversed ray
  // stands in.
  Vec3 normal = normalized(apply_transposed(inverse, local_normal)).value_or(scaled(ray.direction, -1.0f));
  // Turned to face the ray's origin, which also covers triangles hit from behind and mirrored
  // transforms.
  if (vesk_math::dot(normal, ray.direction) > 0.0f) normal = scaled(normal, -1.0f);
  best = PickHit{1, target.entity_index, target.entity_generation, add(ray.origin, scaled(ray.direction, distance)),
                 normal, distance};
}

}  // namespace vesk_render::pick
