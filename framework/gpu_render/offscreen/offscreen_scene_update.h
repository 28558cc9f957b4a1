#pragma once
// A scene view's per-frame update: the frame asset upload run against the view's own scene pass.
//
// The upload works on a SceneMaterialResources (table, row maps, texture handles and the three
// texture arrays), while the draw preparation reads the table, the row maps and the handles
// from the scene pass. The view keeps the arrays in its own record and lends the pass's three
// members into it for the length of each poll only, so that between polls (when a frame may be
// encoded) the pass is whole. Bind groups that sample what changed are rebuilt once the members
// are back.
#include <memory>

#include "framework/gpu_render/frame_renderer/frame_assets.h"
#include "framework/gpu_render/gpu_util.h"
#include "framework/gpu_render/material_textures/scene_texture_arrays.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/scene_renderer_port.h"
#include "framework/render/scene/frame.h"

namespace vesk_render {

// What a view keeps between its uploads besides the scene pass.
struct OffscreenSceneAssets {
  FrameAssetLeases leases;
  InternState mesh_indices;
  // The table, row maps and handles are empty here except while lent from the pass.
  SceneMaterialResources materials;
  bool vertex_colour_pipelines_made = false;
  // A hook asked for group 0 while the table was lent; rebuilt when it is back.
  bool group0_stale = false;
};

// The record for `renderer`'s scene pass, its arrays the renderer's albedo and detail arrays and
// the pass's block state; none without a scene pass. The record's hooks point at the pass, which
// never moves, and at the record itself, which the caller keeps boxed.
std::unique_ptr<OffscreenSceneAssets> offscreen_scene_assets(OffscreenRenderer& renderer);

// The upload of `frame` as the view's presentation sees it: pending while the upload is, then
// nothing for success and for a full material table, every other error unchanged. `renderer` and
// `assets` outlive the step.
std::unique_ptr<SceneStep> offscreen_scene_update(OffscreenRenderer& renderer, OffscreenSceneAssets& assets,
                                                  std::shared_ptr<const scene::SceneFrame> frame);

}  // namespace vesk_render
