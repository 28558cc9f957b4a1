#pragma once
// The GPU-culling side of the scene graph's "prepass": the workgroup count of a culling
// dispatch, the size of a counter readback slot, and the pyramid build that follows the depth
// pass so that the next frame's first culling phase and the screen-space passes read this
// frame's depth.
#include <cstdint>

#include "framework/gpu/gpu.h"

namespace vesk_render {

struct ScenePass;

// One invocation per candidate in workgroups of 64.
std::uint32_t occlusion_cull_workgroups(std::uint32_t candidates);

// A readback slot holds both phases' arguments of every batch (20 bytes each): the next power of
// two of 40 x batches bytes. At most this many slots are ever in flight.
std::uint64_t occlusion_counters_size(std::uint32_t batches);
inline constexpr std::uint32_t occlusion_counter_slots = 8;

// Builds the view's pyramid from `depth` when the pass has the builder and a target this frame;
// the passes recorded.
std::uint32_t record_prepass_pyramid(const ScenePass& pass, const vesk_gpu::Device& device,
                                     vesk_gpu::CommandEncoder& encoder, const vesk_gpu::TextureViewHandle& depth);

}  // namespace vesk_render
