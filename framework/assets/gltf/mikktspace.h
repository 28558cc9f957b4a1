#pragma once
// MikkTSpace tangent frames, after Mikkelsen's published algorithm, so that normal maps baked by
// tools that follow it shade without seams here:
//   1. corners are welded where position, normal and texture coordinate all agree;
//   2. each triangle gets a tangent from its position and texture-coordinate derivatives, and an
//      orientation (whether its texture mapping preserves the winding); a triangle with no texture
//      area takes the orientation of the first group that reaches it;
//   3. the corners of one welded vertex are grouped through triangles sharing an edge at that
//      vertex, only across triangles of the same orientation, so mirrored halves stay apart;
//   4. a group's tangent is the sum of its corners' triangle tangents projected onto the normal's
//      plane, each weighted by the corner's angle in that plane, normalised;
//   5. corners of degenerate triangles (two corners welded together or at one position) take the
//      frame of a non-degenerate corner of the same vertex, or get none.
// Groups are not split further by how far their triangles' tangents disagree. A group whose
// tangents cancel out gets a direction orthogonal to the normal rather than none.
#include <optional>
#include <vector>

#include "framework/assets/gltf/mikktspace_geometry.h"

namespace vesk_assets::gltf {

struct CornerTangent {
  model::Float3 direction{1.0f, 0.0f, 0.0f};  // unit, in the plane of the corner's normal
  bool preserves_orientation = true;          // handedness +1, else -1
  bool operator==(const CornerTangent&) const = default;
};

// One entry per corner, face by face (entry 3 f + c); empty for a corner that got no frame.
std::vector<std::optional<CornerTangent>> mikktspace_corner_tangents(const MikkTSpaceGeometry& geometry);

}  // namespace vesk_assets::gltf
