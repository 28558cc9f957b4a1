/*
 * Turns one view's prepared draws into sorted instanced ranges over CPU rows, or into candidates
 * in the GPU draw table. `batch_draws` handles the opaque draws first, static then skinned,
 * derives each half's outline ranges from the same sorted pairs, and then passes the transmissive
 * and translucent sets to `batch_sorted_set`. On the CPU path a draw passes the layer and frustum
 * tests, becomes a (key, index) pair, and after sorting has its row appended and its range grown
 * or opened. Ranges hold indices into the shared row lists, so those lists may only grow while the
 * ranges are in use.
 */
#include "framework/gpu_render/scene_draws/batching.h"

#include <algorithm>
#include <iterator>

#include "framework/gpu_render/scene_draws/float_order.h"

namespace vesk_render {

namespace batching_detail {

// A draw without layer bits is in no view, and a zero mask selects no draw.
bool shares_layer(const PreparedDraw& draw, std::uint32_t mask) { return (draw.layers & mask) != 0; }

// One sorted set: its draw class, its table kind and GPU set, its range list and its key order.
struct SortedSetPass {
  DrawClass kind;
  BatchKind table_kind;
  std::size_t gpu_set;
  bool far_first;
};

// The set takes one path as a whole: a single draw that is not GPU-culled sends all of it to the
// CPU, because two separately ordered halves could not be interleaved by depth.
void batch_sorted_set(std::span<const PreparedDraw> draws, const DrawView& view, std::uint32_t mask,
                      std::vector<SortPair>& sort, DrawRowLists& rows, std::vector<SortedDrawRange>& ranges,
                      GpuDrawTable* table, const SortedSetPass& pass) {
  bool any = false;
  bool all_gpu = true;
  for (const PreparedDraw& draw : draws) {
    // The frustum is not tested here, so a draw outside the view still counts towards `all_gpu`.
    if (draw.kind != pass.kind || !shares_layer(draw, mask)) continue;
    any = true;
    all_gpu = all_gpu && draw.gpu_culled != 0;
  }
  if (table != nullptr && any && all_gpu) {
    SortedCandidateSet& set = table->sets[pass.gpu_set];
    for (const PreparedDraw& draw : draws) {
      if (draw.kind != pass.kind || !shares_layer(draw, mask)) continue;
      CandidateRecord record = table_slot(*table, pass.table_kind, draw, view);
      const gpu_table::PipelineKey key = gpu_table::PipelineKey::of(draw.skinned, draw.variant, draw.features);
      const auto found = std::ranges::find(set.keys, key);
      // For a new key `found` is the end, so the difference is the slot the key is about to fill:
      // with two keys stored, a third gets pipeline 2. It is computed before `push_back`, which
      // may invalidate `found`.
      record.pipeline = static_cast<std::uint32_t>(found - set.keys.begin());
      if (found == set.keys.end()) set.keys.push_back(key);
      set.candidates.push_back(record);
    }
    return;
  }
  sort.clear();
  for (std::uint32_t i = 0; i < draws.size(); ++i) {
    const PreparedDraw& draw = draws[i];
    if (draw.kind != pass.kind || !shares_layer(draw, mask)) continue;
    if (!sphere_visible(view, view_sphere(draw, view))) continue;
    // `i` indexes the full draw list, not the filtered one, so `draws[pair.draw]` below finds the
    // draw again and equal depths keep list order.
    sort.push_back({sorted_set_key(view_depth(draw, view), pass.far_first), i});
  }
  sort_draw_pairs(sort);
  for (const SortPair& pair : sort) {
    const PreparedDraw& draw = draws[pair.draw];
    std::uint32_t instance = 0;
    if (draw.skinned != 0) {
      rows.skinned.push_back(draw.row);
      // The row is already appended, hence the minus one; `push_draw_range` is instead given the
      // index before its row is appended.
      instance = static_cast<std::uint32_t>(rows.skinned.size() - 1);
    } else {
      rows.instances.push_back(draw.row.instance);
      rows.previous_models.push_back(draw.previous_model);
      instance = static_cast<std::uint32_t>(rows.instances.size() - 1);
    }
    const std::uint32_t tag = draw.skinned != 0 ? 1 : 0;
    if (!ranges.empty()) {
      SortedDrawRange& last = ranges.back();
      // Only neighbours in depth order merge, so the drawing order survives. Static rows 5 and 6
      // of one mesh form a range (first 5, count 2); if a skinned draw follows, static row 7 opens
      // a new range although its index continues the first. The tag must match because static and
      // skinned indices count separate lists.
      if (last.tag == tag && last.mesh == draw.mesh && last.features == draw.features &&
          last.first + last.count == instance) {
        ++last.count;
        continue;
      }
    }
    ranges.push_back({tag, draw.mesh, draw.features, instance, 1});
  }
}

}  // namespace batching_detail

std::uint64_t opaque_sort_key(const PreparedDraw& draw, float depth) {
  // The masks stop a large value from spilling into the neighbouring field. Meshes 0x1005 and
  // 0x005 therefore share a mesh field and may interleave, but ranges compare full ids, so this
  // costs extra ranges and cannot merge different meshes.
  return std::uint64_t{draw.features & 0x3ffu} << 54 | std::uint64_t{draw.mesh & 0xfffu} << 42 |
         std::uint64_t{draw.material_row & 0x3ffu} << 32 | order_key(depth);
}

std::uint64_t sorted_set_key(float depth, bool far_first) {
  const std::uint32_t key = order_key(depth);
  // Complementing the 32-bit key reverses its order. Depths 1.0 and 2.0 give 0xbf800000 and
  // 0xc0000000, complemented 0x407fffff and 0x3fffffff, so 2.0 comes first. The draw index stays
  // out of the complement, so ties run in list order both ways.
  return std::uint64_t{far_first ? ~key : key} << 32;
}

void sort_draw_pairs(std::span<SortPair> pairs) {
  std::ranges::sort(pairs, [](const SortPair& a, const SortPair& b) {
    return a.key != b.key ? a.key < b.key : a.draw < b.draw;
  });
}

void push_draw_range(std::vector<DrawRange>& ranges, std::size_t start, std::uint32_t instance, std::uint32_t mesh,
                     std::uint32_t features) {
  if (ranges.size() > start) {
    DrawRange& last = ranges.back();
    // With a last range of first 10 and count 3, instance 13 makes the count 4, while instance 14
    // opens a new range.
    if (last.mesh == mesh && last.features == features && last.first + last.count == instance) {
      ++last.count;
      return;
    }
  }
  ranges.push_back({mesh, features, instance, 1});
}

void append_static_ranges(std::span<const SortPair> sorted, std::span<const PreparedDraw> draws,
                          std::vector<DrawRange>& ranges, std::vector<GpuInstance>& instances,
                          std::vector<vesk_math::Mat4>& previous_models) {
  const std::size_t start = ranges.size();
  for (const SortPair& pair : sorted) {
    const PreparedDraw& draw = draws[pair.draw];
    // The size before the append is the index this row will get; pushing the row first would shift
    // each range by one.
    push_draw_range(ranges, start, static_cast<std::uint32_t>(instances.size()), draw.mesh, draw.features);
    instances.push_back(draw.row.instance);
    // Must be appended together with the instance: the two lists share one index and need equal
    // lengths on entry.
    previous_models.push_back(draw.previous_model);
  }
}

void append_skinned_ranges(std::span<const SortPair> sorted, std::span<const PreparedDraw> draws,
                           std::vector<DrawRange>& ranges, std::vector<SkinnedInstanceRow>& skinned) {
  const std::size_t start = ranges.size();
  for (const SortPair& pair : sorted) {
    const PreparedDraw& draw = draws[pair.draw];
    push_draw_range(ranges, start, static_cast<std::uint32_t>(skinned.size()), draw.mesh, draw.features);
    skinned.push_back(draw.row);
  }
}

void batch_draws(std::span<const PreparedDraw> draws, const DrawView& view, std::uint32_t layer_mask,
                 std::vector<SortPair>& sort, DrawRowLists& rows, ViewDrawRanges& ranges, GpuDrawTable* table) {
  using batching_detail::shares_layer;
  // `outline_draws` yields a lazy filter over `sort`, while the append functions need contiguous
  // pairs, so the result is copied here.
  std::vector<SortPair> outlines;
  for (const std::uint8_t skinned : {std::uint8_t{0}, std::uint8_t{1}}) {
    sort.clear();
    for (std::uint32_t i = 0; i < draws.size(); ++i) {
      const PreparedDraw& draw = draws[i];
      if (draw.kind != DrawClass::opaque || draw.skinned != skinned || !shares_layer(draw, layer_mask)) continue;
      // Opaque draws choose their path one by one, unlike the sorted sets, so one view may fill
      // both the table and the ranges.
      if (table != nullptr && draw.gpu_culled != 0) {
        CandidateRecord record = table_slot(*table, BatchKind::opaque, draw, view);
        // A GPU draw never enters `sort`, so the outline filter below cannot see it; its outline
        // batch has to travel on the candidate.
        if (asks_outline(draw)) {
          record.has_outline = 1;
          record.outline_batch = batch_of(*table, BatchKind::outline, draw);
        }
        table->opaque.push_back(record);
        continue;
      }
      if (!sphere_visible(view, view_sphere(draw, view))) continue;
      sort.push_back({opaque_sort_key(draw, view_depth(draw, view)), i});
    }
    sort_draw_pairs(sort);
    outlines.clear();
    std::ranges::copy(outline_draws(sort, draws), std::back_inserter(outlines));
    if (skinned == 0) {
      append_static_ranges(sort, draws, ranges.opaque_static, rows.instances, rows.previous_models);
      // Outlined draws get a second row: three static draws with one outlined fill rows 0 to 2,
      // then row 3 for the outline.
      append_static_ranges(outlines, draws, ranges.outline_static, rows.instances, rows.previous_models);
    } else {
      append_skinned_ranges(sort, draws, ranges.opaque_skinned, rows.skinned);
      append_skinned_ranges(outlines, draws, ranges.outline_skinned, rows.skinned);
    }
  }
  batching_detail::batch_sorted_set(draws, view, layer_mask, sort, rows, ranges.transmissive, table,
                                    {DrawClass::transmissive, BatchKind::transmissive, 0, false});
  batching_detail::batch_sorted_set(draws, view, layer_mask, sort, rows, ranges.translucent, table,
                                    {DrawClass::translucent, BatchKind::translucent, 1, true});
}

}  // namespace vesk_render
