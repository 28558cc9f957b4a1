#pragma once
// The bodies of the passes that prepare what the colour passes read: the clustered light
// assignment, the shadow maps, the atmosphere's tables and the clear of the camera-layer id
// target. Each records into the frame's command encoder from explicit inputs; the frame graph
// adds them (in that order) when their feature runs this frame.
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/atmosphere/atmosphere_luts.h"
#include "framework/gpu_render/scene_pass/cluster_assign.h"
#include "framework/gpu_render/shadows/shadow_views.h"

namespace vesk_render {

// 3456 froxels, 64 invocations a workgroup.
inline constexpr std::uint32_t light_assign_workgroups = 54;

// The atmosphere state's switch word.
inline constexpr std::uint32_t atmosphere_switch_luts = 1u << 8;       // update the tables
inline constexpr std::uint32_t atmosphere_switch_froxels = 1u << 16;   // render the froxel volume
inline constexpr std::uint32_t atmosphere_switch_all_luts = 1u << 24;  // all three, not only the sky view

// "cluster-assign" over the whole grid; nothing without clusters or when they are switched off.
// True when it recorded.
bool record_light_assign(vesk_gpu::CommandEncoder& encoder, const SceneLightBuffers& lights, bool disabled);

struct ShadowPassTargets {
  std::span<const vesk_gpu::TextureViewHandle> cascade_layers;  // one depth view per cascade
  std::span<const std::uint8_t> cascade_flags;                  // 1: render this frame
  vesk_gpu::TextureViewHandle atlas;                            // empty: no atlas
  bool local_enabled = false;
  std::uint32_t tile = 0;
  std::span<const LocalShadow> locals;
  std::atomic<std::uint32_t>* pass_counter = nullptr;
};
// The culling of one view before its pass (may be empty), and its draws.
using ShadowCullStep = std::function<void(vesk_gpu::CommandEncoder&, std::uint32_t view)>;
using ShadowDrawStep = std::function<void(vesk_gpu::RenderPass&, std::uint32_t view)>;

// "scene-shadow-cascade" for each flagged cascade, then "scene-shadow-local" per local view in
// its atlas tile (the first clears the atlas, the rest load it); local view e draws shadow view
// cascade count + e. Sets `shadows_rendered`.
void record_shadow_passes(vesk_gpu::CommandEncoder& encoder, const ShadowPassTargets& targets,
                          const ShadowCullStep& cull, const ShadowDrawStep& draw, bool& shadows_rendered);

// "atmosphere-lut" per table to update: 0, 1 and 2 with the all-tables bit, else only 2; nothing
// without the tables bit. The number of passes recorded.
std::uint32_t record_atmosphere_luts(vesk_gpu::CommandEncoder& encoder, std::uint32_t switch_word,
                                     const AtmosphereLuts& luts);

// The froxel volume's slices in order, each its own pass onto its layer, cleared to (0, 0, 0, 1);
// after every slice but the last, that layer is copied into the previous-slice texture (origin
// 0, `previous_width` x `previous_height`) for the next slice to read. `draw` binds and draws.
struct FroxelSliceTargets {
  std::span<const vesk_gpu::TextureViewHandle> slices;
  vesk_gpu::TextureHandle volume;
  vesk_gpu::TextureHandle previous;
  std::uint32_t previous_width = 0;
  std::uint32_t previous_height = 0;
};
using FroxelSliceDraw = std::function<void(vesk_gpu::RenderPass&, std::uint32_t slice)>;
void record_froxel_slices(vesk_gpu::CommandEncoder& encoder, const FroxelSliceTargets& targets,
                          const FroxelSliceDraw& draw);

// One slice's draw: the froxel pipeline, group 0 the albedo group at the frame view's slot, 1 the
// slice's group, 2 the lights; a full-screen triangle. A missing albedo group stops the program.
void draw_froxel_slice(vesk_gpu::RenderPass& pass, const vesk_gpu::RenderPipelineHandle& pipeline,
                       const vesk_gpu::BindGroupHandle* albedo, std::uint32_t frame_view_offset,
                       const vesk_gpu::BindGroupHandle& slice_group, const vesk_gpu::BindGroupHandle& lights);

// "layer-id-clear": the target cleared to 0 and stored, no depth.
void record_layer_id_clear(vesk_gpu::CommandEncoder& encoder, const vesk_gpu::TextureViewHandle& layer_id);

}  // namespace vesk_render
