#pragma once
// The group-1 bind groups of the scene's mesh kinds, rebuilt whenever a joint palette or a morph
// deformation texture they name was recreated. The static and skinned sets belong to the scene
// pass; every morphing mesh's record holds its own set of the morph kind.
#include <cstdint>
#include <unordered_map>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/mesh_store/mesh_store.h"
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"

namespace vesk_render {

struct MorphRecord;
using MorphRecords = std::unordered_map<std::uint32_t, MorphRecord>;

// What every group-1 set is built from, as the scene pass holds it; borrowed for one call.
struct Group1Sources {
  const SceneLayouts& layouts;
  const vesk_gpu::BufferHandle& light2d;
  const JointPalette& palette;
  const JointPalette& previous_palette;
};

struct Group1Sets {
  SceneGroup1 static_meshes;
  SceneGroup1 skinned_meshes;
};

// The three group-1 bind groups of a morphing mesh: the morph kind, with the skinned bit when the
// mesh is skinned, binding its deltas and mesh block.
SceneGroup1 morph_group1_sets(const vesk_gpu::Device& device, const Group1Sources& sources, bool skinned,
                              const MorphResources& morph);

// Replaces the static and skinned sets and the set of every morph record; a record's mesh counts
// as skinned when its index is in `skinned_meshes` (the mesh store's skinned map).
void rebuild_group1_bind_groups(const vesk_gpu::Device& device, const Group1Sources& sources, Group1Sets& sets,
                                MorphRecords& morph_records,
                                const std::unordered_map<std::uint32_t, SkinnedMeshEntry>& skinned_meshes);

}  // namespace vesk_render
