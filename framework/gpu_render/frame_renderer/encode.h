#pragma once
// `scene_frame_encode`: the per-frame entry of one scene view. It validates the submitted scene,
// keeps the renderer's own copy with the look's defaults applied, and either clears the scene's
// colour target ("scene-clear") or hands the scene to the frame's graph.
#include <cstdint>
#include <expected>
#include <string_view>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/render/error.h"
#include "framework/render/scene/frame.h"

namespace vesk_render {

// The presenter's state for one scene view: its copy of the last submitted draw list and the
// view's look (0 to 3).
struct PreparedScene {
  scene::FrameDrawList list;
  // The view's quality settings the look reads.
  std::uint8_t look = 1;
  std::uint32_t shadow_map_size = 1024;
  std::uint32_t max_cascades = 2;
  std::uint8_t msaa_level = 2;
  std::uint8_t depth_of_field = 0;  // 0 half-resolution gather, 1 full, 2 off
  bool ambient_occlusion = false;
  std::uint8_t bloom = 1;
  // The transient textures of the view's frame graphs, kept across frames.
  TransientPool pool;
};

// The look's post settings, written over a camera whose post settings are all default.
camera::PostSettings look_post_preset(const PreparedScene& view);

// The look's defaults on the renderer's copy (only for a camera that is not orthographic):
// shadow caps from the tier, the post preset over default settings, depth of field only where
// the view allows it, the sky-blue clear for an untouched black, soft particles off at look 0.
void apply_look_rules(scene::FrameDrawList& list, const PreparedScene& view);

// `retained`: `submitted` already is the renderer's copy, so nothing is copied and the look's
// defaults are not applied again.
std::expected<void, RenderError> scene_frame_encode(PreparedScene& prepared, OffscreenRenderer& renderer,
                                                    const scene::SceneFrame& submitted, bool retained,
                                                    vesk_gpu::CommandEncoder& encoder);

}  // namespace vesk_render
