#pragma once
// The CPU shadow casters of a frame, used while GPU shadow culling is off: for every shadow view
// the opaque casters whose sphere (bent as the main view bends) meets the view's frustum, sorted
// by pipeline and mesh so batching merges them, as instanced batches with rows of their own, and
// the range of batches each view received.
#include <cstdint>
#include <span>
#include <vector>

#include "framework/gpu_render/render_bundle/draw_sink.h"
#include "framework/gpu_render/scene_draws/batching.h"
#include "framework/gpu_render/scene_draws/prepared_draw.h"
#include "framework/math/spatial.h"

namespace vesk_render {

struct ShadowCasterBatches {
  std::vector<DrawRange> static_batches;
  std::vector<DrawRange> skinned_batches;
  std::vector<IndexRange> static_views;   // per view, into static_batches
  std::vector<IndexRange> skinned_views;  // per view, into skinned_batches
  DrawRowLists rows;                      // the batches' instance rows
  std::uint32_t tested = 0;               // casters tested against a view
  std::uint32_t entered = 0;              // casters that passed, over all views
};

// Per view in order, the static draws then the skinned ones. `main_view` gives the bend (and
// the eye it bends around); its planes are not used.
ShadowCasterBatches build_shadow_caster_lists(std::span<const PreparedDraw> statics,
                                              std::span<const PreparedDraw> skinned,
                                              std::span<const vesk_math::FrustumPlanes> view_planes,
                                              const DrawView& main_view);

// The instances of the batches of cascades that are not re-rendered this frame (flag 0; view i
// is cascade i), which the shadow-draw statistic leaves out.
std::uint32_t skipped_cascade_instances(const ShadowCasterBatches& casters, std::span<const std::uint8_t> rerender);

}  // namespace vesk_render
