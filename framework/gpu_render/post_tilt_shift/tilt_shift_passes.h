#pragma once
// The tilt-shift pass bodies: "tilt-shift-horizontal" and "tilt-shift-vertical", each one
// full-screen pass from `input` into `output` with the "tilt-shift" uniform the per-frame side wrote.
#include <cstdint>

#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/render_graph.h"

namespace vesk_render {

PassBody tilt_shift_body(ScenePostStack& stack, bool vertical, std::uint32_t input, std::uint32_t output);

}  // namespace vesk_render
