#pragma once
// Normals and tangents for triangle primitives that arrive without them: flat face normals (the
// primitive is unwelded first, so each face owns its three vertices) and MikkTSpace tangents when
// the import asks for them and the primitive has a first texture-coordinate set.
#include <span>
#include <vector>

#include "framework/assets/gltf/attribute_reading.h"
#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

inline constexpr model::Float4 kDefaultTangent{1.0f, 0.0f, 0.0f, 1.0f};

// New vertex i is old vertex indices[i] in every stream and morph target; the index list goes.
// Without indices nothing changes.
void unweld_primitive(model::GltfPrimitive& primitive);

// One normal per position, taken three at a time: the unit face normal, or the cross product as it
// is when its length is not above 1e-12 (zero-area faces give (0, 0, 0)); a last run of one or
// two positions gets (0, 1, 0).
std::vector<model::Float3> flat_normals(std::span<const model::Float3> positions);

// One tangent per vertex, (1, 0, 0, 1) where no face corner gave one or when the primitive lacks
// normals or TEXCOORD_0; where corners of one vertex disagree, the last face visited wins.
std::vector<model::Float4> generate_mikktspace_tangents(const model::GltfPrimitive& primitive);

// Flat normals when the primitive has none, then tangents when it has none, `generate_tangents`
// is set and TEXCOORD_0 is present, each with its warning.
void generate_normals_and_tangents(model::GltfPrimitive& primitive, PrimitiveSite site, bool generate_tangents,
                                   std::vector<model::GltfWarning>& warnings);

}  // namespace vesk_assets::gltf
