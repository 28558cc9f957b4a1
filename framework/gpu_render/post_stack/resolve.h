#pragma once
// `post_stack_resolve`: the post passes of one prepared frame added to the frame's graph, from the
// HDR scene colour to the display target, in the fixed order TAA, (upscaler, motion blur, depth of
// field, tilt-shift: with their effects), phase-0 custom passes, exposure, bloom, tone map, FXAA,
// phase-1 custom passes. A pass whose inputs are missing (no depth or motion vectors for TAA) is
// skipped silently and the chain tone maps what it has.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/render_graph.h"

namespace vesk_render {

// The indices of the records of `phase` (0 before exposure, 1 after tone mapping), in list order.
std::vector<std::size_t> custom_passes_of_phase(const std::vector<CustomPostPass>& passes, std::uint8_t phase);

// Returns the handle of the colour the last pass wrote (the target's new version when the chain
// ends in it).
GraphHandle post_stack_resolve(ScenePostStack& stack, RenderGraph& graph, GraphHandle scene_color,
                               std::optional<GraphHandle> depth, std::optional<GraphHandle> motion,
                               std::optional<GraphHandle> layer_ids, std::optional<GraphHandle> bloom_source,
                               std::uint32_t target, std::uint32_t render_width, std::uint32_t render_height);

}  // namespace vesk_render
