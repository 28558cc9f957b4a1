#pragma once
// The motion blur's pass bodies, one per step: "motion-row-max" (scene motion into the per-row
// tile maxima), "motion-tile-max", "motion-neighbor-max" and "motion-reconstruct" (the resolved
// colour blurred along the neighbourhood maxima). Bind groups come from the stack's motion-blur
// cache, since the same inputs recur every frame.
#include <cstdint>
#include <optional>

#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/render_graph.h"

namespace vesk_render {

enum class MotionBlurStep : std::uint32_t { row_max = 0, tile_max = 1, neighbor_max = 2, reconstruct = 3 };

// The pass label of a step ("motion-row-max", ...).
std::string_view motion_blur_step_label(MotionBlurStep step);

struct MotionBlurStepInputs {
  std::uint32_t input = 0;  // binding 0: the resolved colour, or the tile texture being reduced
  std::uint32_t motion = 0;
  std::uint32_t depth = 0;
  std::optional<std::uint32_t> neighbors;  // binding 5, for the reconstruction; else the placeholder
  std::uint32_t output = 0;
};
PassBody motion_blur_step_body(ScenePostStack& stack, MotionBlurStep step, const MotionBlurStepInputs& inputs);

}  // namespace vesk_render
