/*
 * Turns shadow casters into what the shadow passes consume: sorted casters of a view become
 * instanced batches through the shared range builders, and a single caster becomes a cull row
 * through its GPU table entry.
 */
#include "framework/gpu_render/scene_draws/shadow_batches.h"

namespace vesk_render {

void build_static_shadow_batches(std::span<const SortPair> sorted, std::span<const PreparedDraw> draws,
                                 std::vector<DrawRange>& batches, DrawRowLists& rows) {
  append_static_ranges(sorted, draws, batches, rows.instances, rows.previous_models);
}

void build_skinned_shadow_batches(std::span<const SortPair> sorted, std::span<const PreparedDraw> draws,
                                  std::vector<DrawRange>& batches, DrawRowLists& rows) {
  append_skinned_ranges(sorted, draws, batches, rows.skinned);
}

ShadowCullRow shadow_cull_row(const PreparedDraw& draw, GpuDrawTable& table, const DrawView& view) {
  // The table is passed as mutable: asking for the slot can change it.
  const CandidateRecord record = table_slot(table, BatchKind::shadow, draw, view);
  ShadowCullRow row;
  row.sphere = {record.centre[0], record.centre[1], record.centre[2], record.radius};
  row.identity = draw.identity;
  row.slot = record.slot;
  row.batch = record.batch;
  row.skinned = record.skinned;
  return row;
}

}  // namespace vesk_render
