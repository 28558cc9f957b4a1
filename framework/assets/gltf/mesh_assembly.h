#pragma once
// The mesh stage of the import: every document mesh as one asset mesh, primitive by primitive in
// document order (material check, attribute reading, then for triangle lists the length check,
// normals and tangents, and optimisation), warnings in the order the steps run.
//
// Morph target names whose number differs from the mesh's greatest target count are dropped
// with a TargetNamesMismatch warning (mesh, names found, targets) while the default weights are
// kept as the document gives them. An older description of that warning dropped the weights
// instead; keeping them loses nothing the document says, and the packed form is the same.
#include <cstddef>
#include <expected>
#include <vector>

#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/import_buffers.h"
#include "framework/assets/gltf/import_settings.h"
#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

// `material_count` is the number of document materials, all of which the material stage converts.
std::expected<std::vector<model::GltfMesh>, GltfError> import_meshes(const Root& root, const ResolvedBuffers& buffers,
                                                                     std::size_t material_count,
                                                                     const GltfImportSettings& settings,
                                                                     std::vector<model::GltfWarning>& warnings);

}  // namespace vesk_assets::gltf
