#pragma once
// The steps of the draw preparation that belong to the shadow, skinning, culling, probe, sky and
// cluster code. Each is called at its place in scene_draws_prepare; while the scene pass has not
// got the state a step works on, the step leaves the frame as it is (nothing culled on the GPU,
// no shadow views, no probes), which is how a scene pass without those features draws.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>

#include "framework/gpu_render/scene_draws/scene_draws_prepare.h"
#include "framework/gpu_render/scene_pass/scene_frame_block.h"
#include "framework/render/error.h"

namespace vesk_render {

struct ScenePass;

// Step 3: the shadow views of the frame (cascades, local-light views, atlas tiles) and what the
// frame block needs of them.
// They are kept in the pass for the casters, the cascade cache, the clustered lights and the
// shadow passes; the shadow-view buffer, its group and the local shadow matrix texture are written.
std::expected<FrameBlockShadows, RenderError> prepare_shadow_views(ScenePass& pass, const vesk_gpu::Device& device,
                                                                   const SceneFrameContext& context);

// Step 5: whether GPU occlusion culling and GPU shadow culling run this frame.
struct GpuCullingChoice {
  bool occlusion = false;
  bool shadows = false;
};
// Occlusion culling on a frame that is not a capture, with the draw list's switch on, the
// shadow-culling objects and the depth-pyramid state; shadow culling with the shadow-culling
// objects and at least one shadow view.
struct GpuCullingFacts {
  bool capture = false;
  bool switch_on = false;
  bool culling_objects = false;
  bool pyramid_state = false;
  std::size_t shadow_views = 0;
};
GpuCullingChoice decide_gpu_culling(const GpuCullingFacts& facts);
GpuCullingChoice choose_gpu_culling(const ScenePass& pass, const SceneFrameContext& context);

// Step 9 without GPU shadow culling: the CPU caster lists of every shadow view.
void build_cpu_shadow_casters(ScenePass& pass);
// Step 9 with it: one shadow-cull row per caster, counted.
void build_gpu_shadow_cull_rows(ScenePass& pass);

// The end of step 10: the occlusion culling's two sorted sets, keys ordered and the records'
// key indices rewritten.
void order_sorted_set_keys(ScenePass& pass);
void order_sorted_set_keys(std::array<SortedCandidateSet, 2>& sets);

// Step 11: which cached cascades are drawn again this frame.
void mark_cascade_rerenders(ScenePass& pass, const SceneFrameContext& context);

// Step 14: the joint palettes, then the morph frame data (rebuilding the group-1 sets when a
// palette or deformation texture was recreated); the bytes uploaded.
std::expected<std::uint64_t, RenderError> prepare_skin_and_morph(ScenePass& pass, const vesk_gpu::Device& device,
                                                                 const SceneFrameContext& context);

// Step 16: the depth pyramid and scene history, when the pass has the pyramid state.
struct PyramidAvailability {
  bool pyramid = false;
  bool previous_image_valid = false;
  bool kept = false;  // the pyramid survived from last frame: its depth is last frame's
};
PyramidAvailability prepare_pyramid_step(ScenePass& pass, const vesk_gpu::Device& device,
                                         const SceneFrameContext& context, bool gpu_occlusion);

// Steps 17 and 18: the culling set-ups; the bytes uploaded.
std::uint64_t prepare_occlusion_culling_step(ScenePass& pass, const vesk_gpu::Device& device,
                                             const SceneFrameContext& context, const GpuCullingChoice& choice,
                                             const PyramidAvailability& pyramid);
std::uint64_t prepare_shadow_culling_step(ScenePass& pass, const vesk_gpu::Device& device,
                                          const GpuCullingChoice& choice);

// Step 19: the reflection probes (none on capture frames) and the sky and atmosphere.
struct ProbesAndSky {
  FrameBlockProbes probes;
  std::optional<std::array<float, 2>> volume;
};
std::expected<ProbesAndSky, RenderError> prepare_probes_and_sky(ScenePass& pass, const vesk_gpu::Device& device,
                                                                const SceneFrameContext& context);

// Step 22: the clustered lights (or the uniform light list).
// A recreated light-row buffer remakes the pass's default "scene-lights" group and drops the
// per-view ones, which named the old buffer.
std::expected<void, RenderError> prepare_clustered_lights(ScenePass& pass, const vesk_gpu::Device& device,
                                                          const SceneFrameContext& context);

}  // namespace vesk_render
