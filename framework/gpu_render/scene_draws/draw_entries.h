#pragma once
// The frame's draw entries: every instance of the draw list, then every skinned draw, each in list
// order, gathered into its GpuInstance and instance table row and given its bounding sphere, render
// class, previous model and GPU-culling eligibility. The first failure ends the frame's
// preparation; what was built before it is dropped with the next frame's clear.
//
// What the draw list's records do not carry is taken as the scene model defines it: the stable id
// for the history is `Instance::pick_id` (0: none), the opacity is the tint's alpha, and every draw
// casts shadows and may have an outline (flag word 0, shadow word 1).
#include <cstdint>
#include <expected>
#include <unordered_map>
#include <vector>

#include "framework/gpu_render/joint_palette/skin_draw_entry.h"
#include "framework/gpu_render/mesh_store/mesh_store.h"
#include "framework/gpu_render/scene_draws/frame_history.h"
#include "framework/gpu_render/scene_draws/gather.h"
#include "framework/gpu_render/scene_draws/prepared_draw.h"
#include "framework/render/error.h"
#include "framework/render/scene/frame.h"

namespace vesk_render {

// The presenter's map from a draw list's mesh lease to the mesh store's id.
using MeshKeyMap = std::unordered_map<AssetLease, std::uint32_t>;
// A skinned mesh's per-joint boxes, by mesh id.
using JointBoxMap = std::unordered_map<std::uint32_t, std::vector<JointBox>>;

struct DrawEntrySources {
  const MeshKeyMap& mesh_keys;
  MeshStore& meshes;
  const JointBoxMap& joint_boxes;
  const FrameHistory& history;
  // GPU culling runs this frame: only then is a draw's placement in the mesh store looked up.
  bool gpu_culling = false;
  // The pass's baked sets (none: no draw finds its set) and where the skinned draws' frame data
  // goes for the palette upload (none: dropped).
  const BakedSkins* baked = nullptr;
  SkinDrawFrame* skin = nullptr;
};

// Appends one entry per instance and then per skinned draw of `list` to `out`.
std::expected<void, RenderError> build_draw_entries(std::vector<PreparedDraw>& out, InstanceTable& table,
                                                    const scene::FrameDrawList& list, GatherResources& resources,
                                                    const DrawEntrySources& sources);

// The world-space sphere of object-space bounds (min xyz, max xyz) under `model`: the bounds'
// centre carried by the matrix, half the diagonal scaled by the longest of the first three
// columns (a NaN length is skipped).
DrawSphere bounds_sphere(const std::array<float, 6>& bounds, const vesk_math::Mat4& model);

}  // namespace vesk_render
