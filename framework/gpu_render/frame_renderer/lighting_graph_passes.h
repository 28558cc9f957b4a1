#pragma once
// The lighting passes of a scene frame's render graph, which prepare what the colour passes
// read: the clustered light assignment, the shadow maps, and the atmosphere's tables with the
// froxel volume, added before the depth prepass; and the clear of the camera-layer id target,
// added after "motion". Each joins only when its state exists this frame, and each writes an
// imported resource standing for the scene pass's own objects, so whatever reads them later is
// ordered after them and the passes are never culled.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

// The prepass's culling helpers come with the other scene-graph pass helpers.
#include "framework/gpu_render/frame_renderer/culling_graph_passes.h"
#include "framework/gpu_render/atmosphere/sky_prepare.h"
#include "framework/gpu_render/render_graph.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/shadows/shadow_view_draws.h"

namespace vesk_render {

// The versions the later passes read ("opaque"/"forward", "transparent"); none where the feature
// does not run this frame.
struct LightingGraphHandles {
  std::optional<GraphHandle> cluster_records;
  std::optional<GraphHandle> shadow_cascades;
  std::optional<GraphHandle> froxel_volume;
};

// The atmosphere's switch word from what the sky preparation found this frame: the sky-view
// table follows the sun every frame of an atmosphere, all three tables are redone when the medium
// changed, and the froxel volume renders when its blocks were written.
std::uint32_t atmosphere_switch_word(const SkyFlags& flags);

// Whether the frame's shadows render: the pass has a cascade map or a local atlas and the
// frame's shadow views are on.
bool lighting_shadows_on(const ScenePass& pass);

// In this order, each with its resource:
// - "cluster-records" and "light-assign", which writes it, with clustered lights not switched off;
// - "shadow-cascades" and "shadows", which writes it, when `lighting_shadows_on`;
// - "froxel-volume" and "atmosphere", which reads the two above where they exist and writes it,
//   when the pass has its atmosphere and froxel volume and the switch word's froxel bit is set.
// The bodies read the scene pass when the graph runs them; the pass outlives the graph.
LightingGraphHandles add_lighting_passes(RenderGraph& graph, ScenePass& pass);

// "layer-id" (R8Uint, width x height, at least 1 each) and "layer-id-clear", which clears it to
// 0; for a frame whose post plan runs a temporal resolve and whose list has camera layers. The
// cleared version, for the prepass and the post stack.
GraphHandle add_layer_id_clear(RenderGraph& graph, std::uint32_t width, std::uint32_t height);

// The shadow draws' view of the scene pass: its unshadowed group 0 (the maps being drawn are not
// sampled), the "scene-shadow-view" group, the arena's buffers, the uploaded instance rows, the
// shadow pipelines and group-1 members. `morph_groups` and `colour_meshes` are filled here and
// must outlive the sources. A pass without its albedo group stops the program.
ShadowDrawSources scene_shadow_draw_sources(ScenePass& pass,
                                            std::unordered_map<std::uint32_t, vesk_gpu::BindGroupHandle>& morph_groups,
                                            std::unordered_set<std::uint32_t>& colour_meshes);

}  // namespace vesk_render
