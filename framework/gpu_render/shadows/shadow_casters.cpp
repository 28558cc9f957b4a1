/*
 * Builds the shadow caster batches of each view on the CPU: draws are filtered by the view's
 * planes, sorted by key and handed to the batch builders. All views append to the same batch and
 * row vectors, and each view keeps a start and end index into them. A second function uses those
 * ranges to count the instances of views that are not rendered again.
 */
#include "framework/gpu_render/shadows/shadow_casters.h"

#include <algorithm>

#include "framework/gpu_render/scene_draws/shadow_batches.h"

namespace vesk_render {

namespace shadow_casters_detail {

// The casters of one view and pass, sorted by key then draw index.
std::vector<SortPair> shadow_view_casters(std::span<const PreparedDraw> draws, const DrawView& view,
                                          ShadowCasterBatches& out) {
  std::vector<SortPair> pairs;
  for (std::size_t i = 0; i < draws.size(); ++i) {
    const PreparedDraw& draw = draws[i];
    if (!casts_shadow(draw)) continue;
    // Counted after the caster test and before the plane test, and summed over views: 10 casters
    // under 3 views add 30.
    ++out.tested;
    if (!sphere_visible(view, view_sphere(draw, view))) continue;
    pairs.push_back({shadow_caster_key(draw), static_cast<std::uint32_t>(i)});
  }
  // Equal keys fall back to the draw index, which makes the order total. std::sort is not stable,
  // so without this the order of equal keys would be unspecified.
  std::sort(pairs.begin(), pairs.end(), [](const SortPair& a, const SortPair& b) {
    return a.key != b.key ? a.key < b.key : a.draw < b.draw;
  });
  out.entered += static_cast<std::uint32_t>(pairs.size());
  return pairs;
}

}  // namespace shadow_casters_detail

ShadowCasterBatches build_shadow_caster_lists(std::span<const PreparedDraw> statics,
                                              std::span<const PreparedDraw> skinned,
                                              std::span<const vesk_math::FrustumPlanes> view_planes,
                                              const DrawView& main_view) {
  ShadowCasterBatches out;
  for (const vesk_math::FrustumPlanes& planes : view_planes) {
    // Copies the main view and replaces just the six planes, so whatever else the sphere tests
    // read from the view stays that of the main camera.
    DrawView view = main_view;
    for (std::size_t k = 0; k < 6; ++k) view.planes[k] = {planes[k].a, planes[k].b, planes[k].c, planes[k].d};

    // Taken before the builder appends; the size afterwards becomes the end. If the first view
    // adds 3 batches and the second 2, the ranges are {0, 3} and {3, 5}. A view without casters
    // still gets a range, so range i always belongs to view i.
    const auto static_start = static_cast<std::uint32_t>(out.static_batches.size());
    const auto sorted_static = shadow_casters_detail::shadow_view_casters(statics, view, out);
    build_static_shadow_batches(sorted_static, statics, out.static_batches, out.rows);
    out.static_views.push_back({static_start, static_cast<std::uint32_t>(out.static_batches.size())});

    const auto skinned_start = static_cast<std::uint32_t>(out.skinned_batches.size());
    const auto sorted_skinned = shadow_casters_detail::shadow_view_casters(skinned, view, out);
    build_skinned_shadow_batches(sorted_skinned, skinned, out.skinned_batches, out.rows);
    out.skinned_views.push_back({skinned_start, static_cast<std::uint32_t>(out.skinned_batches.size())});
  }
  return out;
}

// A flag of 0 marks a view whose instances are counted as skipped. With flags {1, 0} and view 1
// holding static counts 4 and 6 and a skinned count 2, the result is 12. Flags beyond the view
// lists add nothing.
std::uint32_t skipped_cascade_instances(const ShadowCasterBatches& casters, std::span<const std::uint8_t> rerender) {
  std::uint32_t skipped = 0;
  const auto sum = [&](const std::vector<DrawRange>& batches, const IndexRange& range) {
    for (std::uint32_t b = range.start; b < range.end && b < batches.size(); ++b) skipped += batches[b].count;
  };
  for (std::size_t i = 0; i < rerender.size(); ++i) {
    if (rerender[i] != 0) continue;
    if (i < casters.static_views.size()) sum(casters.static_batches, casters.static_views[i]);
    if (i < casters.skinned_views.size()) sum(casters.skinned_batches, casters.skinned_views[i]);
  }
  return skipped;
}

}  // namespace vesk_render
