#pragma once
// One call turns a recorded RenderGraph into GPU work on a command encoder: it reports the
// recording errors, checks that every read has content, derives the dependencies from the
// versioned handles, culls the passes whose results reach no imported resource, orders the rest
// (the same order every frame for the same graph), gives transient resources with disjoint
// lifetimes the same texture, takes the textures from a pool that outlives the frame, and runs
// each body once.
//
// A compile error is returned before any texture is made or any body runs; the pool is then left
// as it was. GPU failures inside bodies surface through the caller's error scopes and fault
// capture, not here. Everything runs on the caller's thread.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_pass_timer.h"
#include "framework/gpu_render/render_graph.h"

namespace vesk_render {

struct PoolTexture {
  vesk_gpu::TextureHandle texture;
  vesk_gpu::TextureViewHandle view;                  // all mip levels
  std::vector<vesk_gpu::TextureViewHandle> mip_views;  // level i alone
  std::uint64_t last_used = 0;                       // the pool frame that last used it
};

// The caller's textures across frames (one pool per presenter, one per scene view target). It
// grows on demand and releases a texture after two consecutive executions that did not use it.
struct TransientPool {
  std::unordered_map<GraphTextureDesc, std::vector<PoolTexture>, GraphTextureDescHash> textures;
  std::uint64_t frame = 0;  // executions so far

  std::size_t texture_count() const;
};

// Timing of one execution: with a timer and this frame's slot, a timestamp follows each body,
// labelled with the prefix and the pass name.
struct PassTimingContext {
  GpuPassTimer* timer = nullptr;
  std::string label_prefix;
  std::optional<std::uint32_t> slot;
};

struct RenderGraphStats {
  std::uint32_t passes_run = 0;
  std::uint32_t passes_culled = 0;
  std::uint32_t transient_resources = 0;  // resources that received a slot
  std::uint32_t transient_textures = 0;   // slots
  bool operator==(const RenderGraphStats&) const = default;
};

std::expected<RenderGraphStats, RenderGraphError> render_graph_compile_execute(RenderGraph graph,
                                                                               const vesk_gpu::Device& device,
                                                                               vesk_gpu::CommandEncoder& encoder,
                                                                               TransientPool& pool,
                                                                               const PassTimingContext& timing = {});

// The view of a resource a body uses. A resource with no entry (an imported resource its owner
// never bound, or a transient that no scheduled pass declared) stops the program.
const ResourceView& graph_bound_resource(const GraphResources& resources, std::uint32_t resource);

}  // namespace vesk_render
