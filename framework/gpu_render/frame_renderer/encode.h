#pragma once
// `scene_frame_encode`: the per-frame entry of one scene view. It validates the submitted scene,
// keeps the renderer's own copy with the look's defaults applied, and either clears the scene's
// colour target ("scene-clear") or hands the scene to the frame's graph.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/compositor_targets.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/scene_renderer_port.h"
#include "framework/gpu_render/vector_layer.h"
#include "framework/render/asset_lease.h"
#include "framework/render/error.h"
#include "framework/render/scene/frame.h"
#include "framework/render/sky/stylised_sky.h"
#include "framework/vector/vector_items.h"

namespace vesk_render {

// A scene view's 2D vector layer: the paths asked for, and the resources made for them at the
// scene target's size. `dirty` says the resources do not hold the request yet.
struct SceneVectorLayer {
  std::optional<vesk_vector::VectorItems> request;  // none: the view has no vector layer
  std::optional<VectorLayer> resources;
  bool dirty = false;
};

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
  SceneVectorLayer vector;
  // Leases the coming frame uses, and every lease a frame that was drawn used: only a frame that
  // encoded successfully moves its leases over, so a failed frame never counts as having shown
  // them.
  std::unordered_set<AssetLease> frame_leases;
  std::unordered_set<AssetLease> drawn_leases;
};

// The look's post settings, written over a camera whose post settings are all default.
camera::PostSettings look_post_preset(const PreparedScene& view);

// The sky a look above 0 gives a scene that has none: one noon key of a clear blue day, seven
// soft clouds and a sun disc that turns into the moon at night, over a 24-hour cycle.
sky::StylisedSky default_stylised_sky();

// The look's defaults on the renderer's copy (only for a camera that is not orthographic):
// shadow caps from the tier, the post preset over default settings, depth of field only where
// the view allows it, the default environment and sky, the sky-blue clear for an untouched
// black, soft particles off at look 0.
void apply_look_rules(scene::FrameDrawList& list, const PreparedScene& view);

// What decides the size "off-color" is made at for a frame.
struct SceneTargetFacts {
  TargetSize output;
  TargetSize render;
  bool upscaler = false;         // the view's post stack has the upscaler's pipelines
  std::uint32_t samples = 1;     // of the scene pass
  bool camera_layers = false;    // the list in use has some
};
// The output size when the post stack upscales into the target (sizes differ, upscaler present,
// single-sampled, no camera layers); the render size otherwise.
TargetSize scene_frame_target_size(const SceneTargetFacts& facts);

// Asks for a vector layer over the view (none drops it); the next frame fills its resources.
void set_vector_request(PreparedScene& prepared, std::optional<vesk_vector::VectorItems> request);

// The view's vector layer for a frame at `size` (each side taken as at least 1): made again when
// absent or made for another size, filled while dirty. Without a request the resources are
// released and there is no layer (null). Errors of the fill come back unchanged.
std::expected<const VectorLayer*, RenderError> scene_vector_layer_prepare(SceneVectorLayer& layer,
                                                                           const GpuContext& context,
                                                                           const FrameRenderer& frame,
                                                                           TargetSize size);

// `retained`: `submitted` already is the renderer's copy, so nothing is copied and the look's
// defaults are not applied again. `view` is the scene renderer `renderer` belongs to: its output
// and render sizes decide the size "off-color" has this frame (scene_target_resize).
std::expected<void, RenderError> scene_frame_encode(PreparedScene& prepared, OffscreenRenderer& renderer,
                                                    SceneRenderer& view, const scene::SceneFrame& submitted,
                                                    bool retained, vesk_gpu::CommandEncoder& encoder);
// The same for a renderer outside a scene view: "off-color" keeps its size, and the frame
// renders at it.
std::expected<void, RenderError> scene_frame_encode(PreparedScene& prepared, OffscreenRenderer& renderer,
                                                    const scene::SceneFrame& submitted, bool retained,
                                                    vesk_gpu::CommandEncoder& encoder);

}  // namespace vesk_render
