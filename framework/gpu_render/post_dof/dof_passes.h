#pragma once
// The depth-of-field pass bodies: "dof-prefilter" (scene into "dof-prefiltered" at the gather
// size, half or full resolution), "dof-gather" (into "dof-far" and "dof-near") and
// "dof-composite" (into "dof-scene-color"). All bind the "dof" layout; the bindings a pass does not
// read hold the 1 × 1 placeholder.
#include <cstdint>

#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/render_graph.h"

namespace vesk_render {

struct DofPassInputs {
  std::uint32_t scene = 0;
  std::uint32_t depth = 0;
  std::uint32_t prefiltered = 0;  // "dof-prefiltered"
  std::uint32_t far_field = 0;   // "dof-far"
  std::uint32_t near_field = 0;  // "dof-near"
  std::uint32_t output = 0;       // "dof-scene-color"
};

// The views a depth-of-field pass binds at 4 and 5 (the placeholder where the pass reads none).
struct DofFieldBindings {
  vesk_gpu::TextureViewHandle field;
  vesk_gpu::TextureViewHandle near_field;
};
// step 0 prefilter, 1 gather, 2 composite.
DofFieldBindings dof_field_bindings(const ScenePostStack& stack, std::uint32_t step,
                                    const vesk_gpu::TextureViewHandle& prefiltered,
                                    const vesk_gpu::TextureViewHandle& far_field,
                                    const vesk_gpu::TextureViewHandle& near_field);

PassBody dof_prefilter_body(ScenePostStack& stack, bool half_resolution, const DofPassInputs& inputs);
PassBody dof_gather_body(ScenePostStack& stack, const DofPassInputs& inputs);
PassBody dof_composite_body(ScenePostStack& stack, const DofPassInputs& inputs);

}  // namespace vesk_render
