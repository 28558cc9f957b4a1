#pragma once
// The title's custom post passes in a frame: the preparation (inside the post stack's per-frame
// preparation) turns the view's slots into the frame's pass records, compiling each new source
// once and building its pipeline once per target format; the graph side adds one "custom-post"
// pass per record. A source whose compile failed is left out of every frame, and the rest of the
// chain runs as if it were not named.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/render_graph.h"
#include "framework/render/camera/frame_camera.h"
#include "framework/render/camera/post_settings.h"

namespace vesk_render {

// The 80-byte globals: (width, height), the time, 0, then the inverse of the camera's projection.
std::array<float, 20> custom_post_globals(std::uint32_t width, std::uint32_t height, double time,
                                          const camera::FrameCamera& camera);

// Fills `stack.state.custom_passes` (emptied by the caller) from the slots of `settings` that carry
// tag 1, in slot order; `width` × `height` is the frame's output size. Slots naming an id the
// registry does not hold, a phase that does not run or a failed source are skipped. A source whose
// pipeline the device refuses gets a Failed status (the device's message, no location).
void prepare_custom_post_passes(ScenePostStack& stack, const vesk_gpu::Device& device,
                                const camera::PostSettings& settings, const camera::FrameCamera& camera,
                                std::uint32_t width, std::uint32_t height);

// Pass "custom-post" for record `index`: reads `color` (and `depth` when given; else `placeholder`
// is bound), writes `target` when given, else a new transient "custom-post" of the phase's format
// and `width` × `height`. Returns the written handle; an index without a record or without the
// pipeline its preparation built adds nothing and returns `color`.
GraphHandle add_custom_post_pass(ScenePostStack& stack, RenderGraph& graph, std::size_t index, GraphHandle color,
                                 std::optional<GraphHandle> depth, const vesk_gpu::TextureViewHandle& placeholder,
                                 const vesk_gpu::SamplerHandle& sampler, std::optional<GraphHandle> target,
                                 std::uint32_t width, std::uint32_t height);

}  // namespace vesk_render
