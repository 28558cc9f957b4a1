#pragma once
// A document primitive's accessors as the checked vertex streams of one asset primitive: which
// attribute keys are read, with which element types, and every count and range check. Each
// failure is the primitive's error ("mesh m primitive p: ..."); accessor-level failures pass
// through unchanged. Keys that are not imported are reported as warnings, never read.
//
// Every attribute key that is not imported is an IgnoredAttribute warning (a morph-target entry
// as "target <key>"), not only those of morph targets: the older description of the warning
// named morph-target attributes alone, the reading rules name every key, and these follow.
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "framework/assets/gltf/data_meshes.h"
#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/import_buffers.h"
#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

// Where a primitive sits in the document, for its errors and warnings.
struct PrimitiveSite {
  std::uint64_t mesh = 0;
  std::uint64_t primitive = 0;
};

GltfError primitive_error(PrimitiveSite site, std::string reason);

// "NORMAL accessor has type VEC4, expected [\"VEC3\"]" when the accessor is no VEC3 (VEC4).
std::expected<std::vector<model::Float3>, GltfError> read_vec3_attribute(const Root& root,
                                                                         const ResolvedBuffers& buffers, Index accessor,
                                                                         PrimitiveSite site, std::string_view name);
std::expected<std::vector<model::Float4>, GltfError> read_vec4_attribute(const Root& root,
                                                                         const ResolvedBuffers& buffers, Index accessor,
                                                                         PrimitiveSite site, std::string_view name);

// Positions (their count is the vertex count), the other streams in ascending key order, joint
// and weight sets paired from 0, indices below the vertex count, morph targets, and the mode as a
// topology. `material` and `name` are left for the caller. Warnings are appended in that order.
std::expected<model::GltfPrimitive, GltfError> read_primitive(const Root& root, const ResolvedBuffers& buffers,
                                                              const Primitive& primitive, PrimitiveSite site,
                                                              std::vector<model::GltfWarning>& warnings);

}  // namespace vesk_assets::gltf
