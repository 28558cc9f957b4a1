#pragma once
// The pass bodies of the post chain: each captures the graph resources it binds and the stack
// pieces it needs when its pass is added, and records one or more full-screen passes (or the
// exposure compute pass) when the graph runs it. Bind groups whose inputs recur every frame come
// from the stack's general bind-group cache. The bodies keep a reference to the stack: the graph
// they join is executed within the frame, while the stack lives.
#include <cstdint>
#include <optional>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/render_graph.h"

namespace vesk_render {

// The view of mip `level` of a graph texture (a level beyond its count stops the program).
const vesk_gpu::TextureViewHandle& bloom_mip_view(const GraphResources& resources, std::uint32_t resource,
                                                  std::uint32_t level);

// One bloom render pass "bloom": `source` through `pipeline` into `destination` (cleared to
// (0, 0, 0, 1) or loaded), with ring entry `step` as the dynamic offset.
void bloom_step(ScenePostStack& stack, PassContext& context, const vesk_gpu::TextureViewHandle& source,
                const vesk_gpu::TextureViewHandle& destination, const vesk_gpu::RenderPipelineHandle& pipeline,
                std::uint32_t step, bool clear);

struct TaaBodyInputs {
  std::uint32_t current = 0;
  std::uint32_t history_previous = 0;
  std::uint32_t history = 0;
  std::uint32_t motion = 0;
  std::uint32_t depth = 0;
  std::optional<std::uint32_t> layer_ids = {};  // with the layer variant
  std::optional<std::uint32_t> image = {};      // "taa-image", with the layer variant
};
PassBody taa_body(ScenePostStack& stack, const TaaBodyInputs& inputs);

// Step 0 (prefilter) into level 0, the downsamples into levels 1 … mips − 1, then the upsamples
// back to level 0, each with its ring entry.
PassBody bloom_body(ScenePostStack& stack, std::uint32_t source, std::uint32_t bloom, std::uint32_t mips);

// "histogram" over (⌈W/16⌉, ⌈H/16⌉) workgroups, then "adapt" once.
PassBody exposure_body(ScenePostStack& stack, std::uint32_t scene, std::uint32_t width, std::uint32_t height);

struct TonemapBodyInputs {
  std::uint32_t scene = 0;
  std::optional<std::uint32_t> bloom;  // absent: the "bloom-off" placeholder
  bool exposure = false;               // the exposure passes ran: the layout with binding 5
  std::uint32_t output = 0;
  std::uint8_t curve = 0;
};
PassBody tonemap_body(ScenePostStack& stack, const TonemapBodyInputs& inputs);

PassBody fxaa_body(ScenePostStack& stack, std::uint32_t input, std::uint32_t output);

}  // namespace vesk_render
