#pragma once
// A skinned mesh of the frame's upsert list into the mesh store: validated, what the index held
// removed, its vertices packed with their joints and weights into the skinned group, the joint
// boxes and joint count beside its location, and its colours kept when every vertex has one.
#include <cstdint>
#include <expected>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/joint_palette/joint_boxes.h"
#include "framework/gpu_render/mesh_store/mesh_store.h"
#include "framework/gpu_render/mesh_store/present_vertex.h"
#include "framework/gpu_render/scene_draws/draw_entries.h"
#include "framework/render/error.h"
#include "framework/render/skinned_mesh/skinned_mesh_gpu_data.h"

namespace vesk_render {

// min(vertices, joint sets, weight sets) vertices, each with its joints and weights.
std::vector<PackedSkinnedVertex> pack_skinned_vertices(const skinned_mesh::SkinnedMeshGpuData& mesh);

// The error of `validate_skinned_mesh` as it is; nothing is changed then.
std::expected<SkinnedJointBoxes, RenderError> upload_frame_skinned_mesh(MeshStore& store, JointBoxMap& joint_boxes,
                                                                        const vesk_gpu::Device& device,
                                                                        std::uint32_t index,
                                                                        const skinned_mesh::SkinnedMeshGpuData& mesh);

}  // namespace vesk_render
