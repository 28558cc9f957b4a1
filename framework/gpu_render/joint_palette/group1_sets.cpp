/*
 * Builds bind groups through one call, scene_group1_bind_groups, varying only the mesh kind and
 * the morph resources. The rebuild reads the palettes as they are at the time of the call, so it
 * has to run after a palette write has swapped its buffer or texture.
 */
#include "framework/gpu_render/joint_palette/group1_sets.h"

#include "framework/gpu_render/morph_gpu/morph_packing.h"

namespace vesk_render {

SceneGroup1 morph_group1_sets(const vesk_gpu::Device& device, const Group1Sources& sources, bool skinned,
                              const MorphResources& morph) {
  return scene_group1_bind_groups(device, sources.layouts, MeshKind{.skinned = skinned, .morphed = true},
                                  sources.light2d, sources.palette, sources.previous_palette, morph);
}

void rebuild_group1_bind_groups(const vesk_gpu::Device& device, const Group1Sources& sources, Group1Sets& sets,
                                MorphRecords& morph_records,
                                const std::unordered_map<std::uint32_t, SkinnedMeshEntry>& skinned_meshes) {
  // Neither of these two kinds morphs, so both pass an empty MorphResources.
  sets.static_meshes = scene_group1_bind_groups(device, sources.layouts, MeshKind{}, sources.light2d, sources.palette,
                                                sources.previous_palette, MorphResources{});
  sets.skinned_meshes = scene_group1_bind_groups(device, sources.layouts, MeshKind{.skinned = true}, sources.light2d,
                                                 sources.palette, sources.previous_palette, MorphResources{});
  // The map key is the mesh index, which is also looked up among the skinned meshes to choose the
  // skinned bit.
  for (auto& [mesh_index, record] : morph_records) {
    record.groups = morph_group1_sets(device, sources, skinned_meshes.contains(mesh_index),
                                      {record.deformation.view, record.mesh_block});
  }
}

}  // namespace vesk_render
