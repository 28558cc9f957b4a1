/*
 * Packs a skinned mesh and puts it in the mesh store in place of whatever its index held. The mesh
 * is validated before anything is touched; then the old entry goes, the packed vertices are
 * uploaded to the skinned group, and the location, joint boxes and vertex colours are recorded
 * under the same index.
 */
#include "framework/gpu_render/frame_renderer/frame_skinned_upload.h"

#include <algorithm>
#include <span>

#include "framework/gpu_render/mesh_store/mesh_arena.h"

namespace vesk_render {

std::vector<PackedSkinnedVertex> pack_skinned_vertices(const skinned_mesh::SkinnedMeshGpuData& mesh) {
  // The shortest list decides: 100 vertices, 100 joint sets and 98 weight sets give 98 packed
  // vertices, and no list is read past its end.
  const std::size_t n = std::min({mesh.mesh.vertices.size(), mesh.joints.size(), mesh.weights.size()});
  std::vector<PackedSkinnedVertex> packed;
  packed.reserve(n);
  for (std::size_t i = 0; i < n; ++i) packed.push_back(pack_skinned_vertex(mesh.mesh.vertices[i], mesh.joints[i], mesh.weights[i]));
  return packed;
}

std::expected<SkinnedJointBoxes, RenderError> upload_frame_skinned_mesh(MeshStore& store, JointBoxMap& joint_boxes,
                                                                        const vesk_gpu::Device& device,
                                                                        std::uint32_t index,
                                                                        const skinned_mesh::SkinnedMeshGpuData& mesh) {
  if (auto valid = skinned_mesh::validate_skinned_mesh(mesh); !valid) return std::unexpected(valid.error());
  // Comes after validation, so a refused mesh leaves the previous one in place.
  store.remove(index);
  // The mesh conversion already generated missing tangents, as for static meshes.
  const std::vector<PackedSkinnedVertex> packed = pack_skinned_vertices(mesh);
  const MeshLocation location =
      upload_mesh(store.skinned_group(), store.indices_u16(), store.indices_u32(), device,
                  std::as_bytes(std::span(packed)), static_cast<std::uint32_t>(packed.size()), mesh.mesh,
                  store.keep_local_indices());
  SkinnedJointBoxes boxes = skinned_joint_boxes(mesh);
  store.skinned_meshes()[index] = SkinnedMeshEntry{location};
  joint_boxes[index] = boxes.boxes;
  store.note_vertex_colors(index, mesh.mesh);
  return boxes;
}

}  // namespace vesk_render
