/*
 * Builds and orders the table of GPU-culled entries. table_slot turns a draw into a candidate
 * record, storing its row on first use and asking batch_of for its batch; the order functions then
 * sort batches and pipeline keys once filling is over. Slots and batch numbers are plain vector
 * indices, so whoever reorders the batches must rewrite the records that name them.
 */
#include "framework/gpu_render/scene_draws/gpu_table/gpu_draw_table.h"

#include <algorithm>
#include <tuple>

namespace vesk_render {

namespace gpu_draw_table_detail {

auto batch_order(const BatchRow& row) {
  return std::tuple(row.kind, row.skinned, row.variant, row.features, row.mesh);
}

auto key_order(gpu_table::PipelineKey key) { return std::tuple(key.skinned(), key.variant(), key.features()); }

}  // namespace gpu_draw_table_detail

std::size_t BatchKeyHash::operator()(const BatchKey& key) const noexcept {
  // Features and mesh fill the word without overlap; kind and skinned are mixed in through the
  // tag, so one mesh with one feature word hashes apart per kind. A skinned outline has tag 1 | 1
  // << 1 = 3.
  const std::uint64_t packed = std::uint64_t{key.features} << 32 | std::uint64_t{key.mesh};
  const std::uint64_t tag = (key.skinned ? 1u : 0u) | static_cast<std::uint64_t>(key.kind) << 1;
  return std::hash<std::uint64_t>{}(packed ^ (tag * 0x9e3779b97f4a7c15ull));
}

void GpuDrawTable::clear() {
  // The maps hold indices into the vectors, so all are emptied together; a leftover identity would
  // name a row that is gone.
  rows.clear();
  previous_models.clear();
  skinned_rows.clear();
  opaque.clear();
  for (SortedCandidateSet& set : sets) {
    set.candidates.clear();
    set.keys.clear();
  }
  batches.clear();
  slots.clear();
  batch_map.clear();
}

CandidateRecord table_slot(GpuDrawTable& table, BatchKind kind, const PreparedDraw& draw, const DrawView& view) {
  const DrawSphere sphere = view_sphere(draw, view);
  std::uint32_t slot = 0;
  // A draw tabled twice, say for two kinds, shares one row. The lookup ignores skinned, so an
  // identity must not be used for both a static and a skinned draw.
  if (const auto found = table.slots.find(draw.identity); found != table.slots.end()) {
    slot = found->second;
  } else if (draw.skinned != 0) {
    slot = static_cast<std::uint32_t>(table.skinned_rows.size());
    table.skinned_rows.push_back(draw.row);
    table.slots.emplace(draw.identity, slot);
  } else {
    slot = static_cast<std::uint32_t>(table.rows.size());
    table.rows.push_back(draw.row.instance);
    // Pushed in step with rows, so that one slot indexes both.
    table.previous_models.push_back(draw.previous_model);
    table.slots.emplace(draw.identity, slot);
  }
  CandidateRecord record;
  record.centre = {sphere.centre.x, sphere.centre.y, sphere.centre.z};
  record.radius = sphere.radius;
  record.slot = slot;
  // Runs even when the slot is reused: each call adds to a counted batch.
  record.batch = batch_of(table, kind, draw);
  record.skinned = draw.skinned;
  return record;
}

std::uint32_t batch_of(GpuDrawTable& table, BatchKind kind, const PreparedDraw& draw) {
  const BatchKey key{draw.features, draw.skinned != 0, kind, draw.mesh};
  // The index the batch gets if it is new; try_emplace leaves an existing entry alone.
  const auto next = static_cast<std::uint32_t>(table.batches.size());
  const auto [at, inserted] = table.batch_map.try_emplace(key, next);
  if (inserted) {
    table.batches.push_back(BatchRow{.mesh = draw.mesh,
                                     .features = draw.features,
                                     .kind = static_cast<std::uint8_t>(kind),
                                     .skinned = draw.skinned,
                                     .variant = draw.variant});
  }
  // The sorted sets rank their draws one by one, so their batches keep a count of 0.
  if (kind != BatchKind::transmissive && kind != BatchKind::translucent) ++table.batches[at->second].count;
  return at->second;
}

void order_batches(std::span<std::uint32_t> indices, std::span<const BatchRow> batches) {
  // Rows made by batch_of differ in at least one compared field, so there are no ties and the
  // order is repeatable.
  std::ranges::sort(indices, [batches](std::uint32_t a, std::uint32_t b) {
    return gpu_draw_table_detail::batch_order(batches[a]) < gpu_draw_table_detail::batch_order(batches[b]);
  });
}

void order_pipeline_keys(std::span<gpu_table::PipelineKey> keys) {
  std::ranges::sort(keys, [](gpu_table::PipelineKey a, gpu_table::PipelineKey b) {
    return gpu_draw_table_detail::key_order(a) < gpu_draw_table_detail::key_order(b);
  });
}

void order_pipeline_key_indices(std::span<std::uint32_t> indices, std::span<const gpu_table::PipelineKey> keys) {
  std::ranges::sort(indices, [keys](std::uint32_t a, std::uint32_t b) {
    return gpu_draw_table_detail::key_order(keys[a]) < gpu_draw_table_detail::key_order(keys[b]);
  });
}

}  // namespace vesk_render
