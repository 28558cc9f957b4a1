#pragma once
// The ambient occlusion and indirect diffuse pass bodies: "visibility" (the raw terms from the
// depth and last frame's image) and "visibility-denoise" (the edge-keeping filter of the raw
// terms). Both bind the "visibility" uniform; bind groups come from the stack's
// ambient-occlusion cache.
#include <cstdint>
#include <optional>

#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/render_graph.h"

namespace vesk_render {

// `history` absent: the 1 × 1 placeholder (the indirect term is off).
PassBody visibility_body(ScenePostStack& stack, std::uint32_t depth, std::optional<std::uint32_t> history,
                         std::uint32_t raw);
PassBody visibility_denoise_body(ScenePostStack& stack, std::uint32_t depth, std::uint32_t raw,
                                 std::uint32_t output);

}  // namespace vesk_render
