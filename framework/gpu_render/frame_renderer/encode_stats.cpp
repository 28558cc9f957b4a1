/*
 * Small decisions around encoding a frame: whether a scene has content, which colour it clears to,
 * and what the frame cost. The first two work on submitted data alone, with the look's colour
 * chosen in sRGB and decoded to linear afterwards. The statistics read the lists, counters and
 * bundle cache left in the scene pass, so they describe a frame once its encoding has filled them.
 */
#include "framework/gpu_render/frame_renderer/encode_stats.h"

#include <algorithm>

#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/math/colour.h"

namespace vesk_render {

bool draw_list_is_empty(const scene::FrameDrawList& list) {
  // A text entry without glyphs draws nothing, so a list holding just such entries still counts as
  // empty.
  const bool texts_empty =
      std::ranges::all_of(list.texts, [](const scene::SceneText& text) { return text.glyphs.empty(); });
  return list.instances.empty() && list.debug_lines.empty() && list.skinned.empty() && texts_empty &&
         !list.sky.has_value() && !list.fog.has_value();
}

std::array<float, 4> look_clear_color(std::array<float, 4> srgb) {
  // The match is exact and includes alpha: (0, 0, 0, 0) and (0.001, 0, 0, 1) both pass through
  // unchanged.
  if (srgb == std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}) return {0.55f, 0.72f, 0.92f, 1.0f};
  return srgb;
}

vesk_gpu::ClearColor scene_clear_linear(const std::array<float, 4>& srgb) {
  // Alpha is passed through because the sRGB curve applies to colour channels alone.
  return {vesk_math::srgb_to_linear(srgb[0]), vesk_math::srgb_to_linear(srgb[1]),
          vesk_math::srgb_to_linear(srgb[2]), srgb[3]};
}

namespace encode_stats_detail {

std::uint64_t triangles_of(const MeshStore& meshes, std::uint32_t mesh, bool skinned, std::uint32_t instances) {
  const std::optional<MeshLocation> location = meshes.lookup(mesh, skinned);
  if (!location) return 0;
  // The division drops leftover indices before the multiplication, which runs in 64 bits so large
  // instance counts do not wrap. For example, 100 indices with 1000 instances give 33 * 1000 =
  // 33000.
  return static_cast<std::uint64_t>(location->index_count / 3) * instances;
}

}  // namespace encode_stats_detail

scene::SceneDrawStats scene_draw_stats(const ScenePass& pass) {
  scene::SceneDrawStats stats;
  const SceneFrameLists& lists = pass.frame_lists;
  // Without a mesh store the triangle total keeps its default, while the counters below are still
  // reported.
  if (pass.meshes) {
    const MeshStore& meshes = pass.meshes->store;
    const ViewDrawRanges& main = lists.main;
    for (const DrawRange& range : main.opaque_static)
      stats.triangles += encode_stats_detail::triangles_of(meshes, range.mesh, false, range.count);
    for (const DrawRange& range : main.opaque_skinned)
      stats.triangles += encode_stats_detail::triangles_of(meshes, range.mesh, true, range.count);
    // These lists mix both mesh kinds, so each range's tag picks the skinned lookup, unlike the
    // opaque lists, which are split by kind.
    for (const auto* list : {&main.transmissive, &main.translucent}) {
      for (const SortedDrawRange& range : *list)
        stats.triangles += encode_stats_detail::triangles_of(meshes, range.mesh, range.tag == 1, range.count);
    }
  }
  const SceneDrawCounters& c = lists.counters;
  stats.skinned_bytes_uploaded = c.skinned_bytes;
  stats.bytes_uploaded = c.uploaded_bytes;
  // Filled by position, so the order here must follow the field order of the preparation struct;
  // swapping two counters would mislabel them without an error.
  stats.preparation = {c.draw_entries,  c.instances_batched, c.other_draws,         c.gpu_culled_draws,
                       c.draw_calls,    c.instances_batched_again, c.instanced_batches, c.casters_tested,
                       c.gpu_shadow_rows, c.shadow_draws,      c.pipelines};
  stats.bundle_executions = pass.bundles.executed;
  stats.bundles_built = pass.bundles.built;
  stats.missing_baked_draws = c.missing_baked;
  return stats;
}

}  // namespace vesk_render
