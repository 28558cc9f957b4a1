#include "framework/gpu_render/frame_renderer/culling_graph_passes.h"

#include "framework/gpu_render/growable_buffer.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/screen_space/depth_pyramid_build.h"

namespace vesk_render {

std::uint32_t occlusion_cull_workgroups(std::uint32_t candidates) { return (candidates + 63) / 64; }

std::uint64_t occlusion_counters_size(std::uint32_t batches) {
  return next_power_of_two(std::uint64_t{40} * batches);
}

std::uint32_t record_prepass_pyramid(const ScenePass& pass, const vesk_gpu::Device& device,
                                     vesk_gpu::CommandEncoder& encoder, const vesk_gpu::TextureViewHandle& depth) {
  if (!pass.screen_space || !pass.screen_space->pyramid || !pass.culling_frame.pyramid) return 0;
  return build_depth_pyramid(*pass.screen_space->pyramid, &*pass.culling_frame.pyramid, device, encoder, depth);
}

}  // namespace vesk_render
