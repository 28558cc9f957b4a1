/*
 * Turns document meshes into asset meshes, running every primitive through one fixed chain of
 * steps and stopping at the first error. import_meshes passes each primitive's mesh and primitive
 * position to assemble_primitive as the site that its errors and warnings carry. Warnings go
 * straight into the caller's list, so those raised before a failure stay there although no meshes
 * are returned.
 */
#include "framework/assets/gltf/mesh_assembly.h"

#include <algorithm>
#include <utility>

#include "framework/assets/gltf/attribute_reading.h"
#include "framework/assets/gltf/attribute_topology.h"
#include "framework/assets/gltf/mesh_normals.h"
#include "framework/assets/gltf/morph_target_names.h"
#include "framework/assets/meshopt/optimize.h"

namespace vesk_assets::gltf {

namespace mesh_assembly_detail {

std::expected<model::GltfPrimitive, GltfError> assemble_primitive(const Root& root, const ResolvedBuffers& buffers,
                                                                  const Mesh& mesh, const Primitive& source,
                                                                  PrimitiveSite site, std::size_t material_count,
                                                                  const GltfImportSettings& settings,
                                                                  std::vector<model::GltfWarning>& warnings) {
  // A primitive may have no material. An index equal to the count is already out of range: with 3
  // materials, 2 passes and 3 fails.
  if (source.material && *source.material >= material_count) {
    return std::unexpected(GltfError{errors::Index{"material", *source.material, material_count}});
  }
  auto primitive = read_primitive(root, buffers, source, site, warnings);
  if (!primitive) return std::unexpected(std::move(primitive.error()));
  if (primitive->topology == model::Topology::Triangles) {
    if (auto fault = triangle_list_length_fault(*primitive)) {
      return std::unexpected(primitive_error(site, std::move(*fault)));
    }
    // Making normals can drop the index list and rewrite every vertex stream, so optimisation has
    // to come after it, when the attributes are final.
    generate_normals_and_tangents(*primitive, site, settings.generate_tangents, warnings);
    meshopt::optimize_mesh(*primitive);
  }
  primitive->name = mesh.name;
  primitive->material = source.material;
  return primitive;
}

}  // namespace mesh_assembly_detail

std::expected<std::vector<model::GltfMesh>, GltfError> import_meshes(const Root& root, const ResolvedBuffers& buffers,
                                                                     std::size_t material_count,
                                                                     const GltfImportSettings& settings,
                                                                     std::vector<model::GltfWarning>& warnings) {
  std::vector<model::GltfMesh> meshes;
  meshes.reserve(root.meshes.size());
  for (std::size_t m = 0; m < root.meshes.size(); ++m) {
    const Mesh& mesh = root.meshes[m];
    model::GltfMesh out;
    out.name = mesh.name;
    std::size_t most_targets = 0;
    for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
      auto primitive = mesh_assembly_detail::assemble_primitive(root, buffers, mesh, mesh.primitives[p], {m, p},
                                                                material_count, settings, warnings);
      if (!primitive) return std::unexpected(std::move(primitive.error()));
      most_targets = std::max(most_targets, primitive->targets.size());
      out.primitives.push_back(std::move(*primitive));
    }
    std::vector<std::string> names = morph_target_names(mesh);
    // The names are held against the largest target count of the mesh's primitives. With
    // primitives of 2 and 4 targets, 4 names are kept, while 2 names are cleared with a warning.
    // An empty list is simply a mesh without names and raises none.
    if (!names.empty() && names.size() != most_targets) {
      warnings.emplace_back(model::TargetNamesMismatch{m, names.size(), most_targets});
      names.clear();
    }
    out.weights = mesh.weights;
    out.target_names = std::move(names);
    meshes.push_back(std::move(out));
  }
  return meshes;
}

}  // namespace vesk_assets::gltf
