#pragma once
// Picking one mesh entity against a world-space ray: its mesh's local box first, then, for an
// entity marked with PickTriangles, its triangles. The call keeps the nearest hit over all the
// entities a pointer request tests, the first one tested on equal distance.
#include <array>
#include <cstdint>
#include <unordered_map>

#include "framework/math/vector.h"
#include "framework/render/asset_lease.h"
#include "framework/render/mesh/mesh_data.h"

namespace vesk_render::pick {

struct PickRay {
  vesk_math::Vec3 origin;
  // Need not be unit length: distances are multiples of it.
  vesk_math::Vec3 direction;
};

struct PickTarget {
  vesk_math::Mat4 global = vesk_math::Mat4::identity();
  std::uint32_t entity_index = 0;
  std::uint32_t entity_generation = 0;
  // The entity carries PickTriangles.
  bool triangles = false;
};

struct PickHit {
  std::uint32_t hit = 0;  // 1 once the record holds a hit
  std::uint32_t entity_index = 0;
  std::uint32_t entity_generation = 0;
  vesk_math::Vec3 point;   // world space
  vesk_math::Vec3 normal;  // world space, unit length, facing the ray's origin
  float distance = 0.0f;   // the ray parameter of the hit
  friend bool operator==(const PickHit&, const PickHit&) = default;
};

// A mesh's local bounding box: minimum, then maximum.
struct LocalBounds {
  vesk_math::Vec3 min;
  vesk_math::Vec3 max;
  friend bool operator==(const LocalBounds&, const LocalBounds&) = default;
};

// Each mesh's box, computed on its first pick. A reused asset slot comes with a new generation,
// hence a new key, so a stale box never serves a new mesh.
using BoundsCache = std::unordered_map<AssetLease, LocalBounds>;

// Replaces `best` when the entity is hit nearer than it. A singular transform, an empty mesh, a
// missed box or no triangle taken leave it as it was. A triangle naming a vertex outside the list
// is skipped, and the triangles stop where the index list ends.
void pick_ray(BoundsCache& bounds, AssetLease mesh_lease, const mesh::MeshGpuData& mesh, const PickTarget& target,
              const PickRay& ray, PickHit& best);

}  // namespace vesk_render::pick
