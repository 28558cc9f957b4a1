#pragma once
// Bounds for culling: boxes carried through affine matrices, and the clip planes of a camera.
#include <array>

#include "framework/math/vector.h"

namespace vesk_math {

// Axis-aligned box; min greater than max on any axis means empty.
struct Aabb {
  Vec3 min{};
  Vec3 max{};
  bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
  friend bool operator==(const Aabb&, const Aabb&) = default;
};

// A point p is inside when a·p.x + b·p.y + c·p.z + d ≥ 0.
struct Plane {
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 0.0f;
  friend bool operator==(const Plane&, const Plane&) = default;
};

// Left, right, bottom, top, near, far.
using FrustumPlanes = std::array<Plane, 6>;

// The box that bounds `box` after the affine `m`; an empty box comes back unchanged.
Aabb transform_aabb(const Aabb& box, const Mat4& m);

// The six planes of a view-projection matrix whose clip depth runs from 0 to w. A plane whose
// normal has no usable length becomes (0, 1, 0, +inf), which keeps every point.
FrustumPlanes frustum_planes(const Mat4& view_projection);

}  // namespace vesk_math
