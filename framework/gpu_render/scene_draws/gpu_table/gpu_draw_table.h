#pragma once
// The CPU side of the GPU-culled path: per frame camera, every prepared draw that takes the path
// becomes one entry of this table (a slot holding its row, a candidate record naming the slot and
// its batch), and the culling shader decides which entries are drawn, in which order and in which
// indirect draw. The entries are never sorted here: only the batches and the sorted sets' pipeline
// keys are ordered before upload.
//
// The sorted sets' pipeline key lives in the nested namespace `gpu_table`: `vesk_render::PipelineKey`
// is already the pipeline cache's request key (pipeline_cache.h), a different thing.
#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "framework/gpu_render/instance_table/instance_rows.h"
#include "framework/gpu_render/scene_draws/prepared_draw.h"

namespace vesk_render {

// Shadow batches (the shadow-cull rows' batches) are kind 4; they count their instances like the
// opaque and outline ones so that their first compacted rows can be summed.
enum class BatchKind : std::uint8_t { opaque = 0, outline = 1, transmissive = 2, translucent = 3, shadow = 4 };

struct BatchKey {
  std::uint32_t features = 0;
  bool skinned = false;
  BatchKind kind = BatchKind::opaque;
  std::uint32_t mesh = 0;
  friend bool operator==(const BatchKey&, const BatchKey&) = default;
};
struct BatchKeyHash {
  std::size_t operator()(const BatchKey& key) const noexcept;
};

// 20 bytes as the culling set-up reads them. `first_row` is 0 until the draw preparation assigns
// the compacted rows; `count` counts the entries of counted kinds; `variant` is the vertex-colour
// variant of the draw that created the batch.
struct BatchRow {
  std::uint32_t mesh = 0;
  std::uint32_t features = 0;
  std::uint32_t first_row = 0;
  std::uint32_t count = 0;
  std::uint8_t kind = 0;
  std::uint8_t skinned = 0;
  std::uint8_t variant = 0;
  std::uint8_t padding = 0;
  friend bool operator==(const BatchRow&, const BatchRow&) = default;
};
static_assert(sizeof(BatchRow) == 20);

namespace gpu_table {

// One 64-bit word: skinned in bits 0-7, vertex-colour variant in 8-15, 16-31 zero, the feature
// word in 32-63.
struct PipelineKey {
  std::uint64_t word = 0;
  static constexpr PipelineKey of(std::uint8_t skinned, std::uint8_t variant, std::uint32_t features) {
    return {std::uint64_t{skinned} | std::uint64_t{variant} << 8 | std::uint64_t{features} << 32};
  }
  constexpr std::uint8_t skinned() const { return static_cast<std::uint8_t>(word & 0xff); }
  constexpr std::uint8_t variant() const { return static_cast<std::uint8_t>((word >> 8) & 0xff); }
  constexpr std::uint32_t features() const { return static_cast<std::uint32_t>(word >> 32); }
  friend bool operator==(const PipelineKey&, const PipelineKey&) = default;
};

}  // namespace gpu_table

struct CandidateRecord {
  std::uint32_t has_outline = 0;
  std::uint32_t outline_batch = 0;  // meaningful only with has_outline 1
  std::array<float, 3> centre{};    // in the view's bent world
  float radius = 0.0f;
  std::uint32_t slot = 0;
  std::uint32_t batch = 0;
  std::uint32_t pipeline = 0;  // index of the key in its sorted set; 0 for opaque entries
  std::uint8_t skinned = 0;
  friend bool operator==(const CandidateRecord&, const CandidateRecord&) = default;
};

struct SortedCandidateSet {
  std::vector<CandidateRecord> candidates;
  // Each key once, in order of first appearance.
  std::vector<gpu_table::PipelineKey> keys;
};

// Set 0 holds the transmissive, set 1 the translucent entries. A slot indexes `rows` and
// `previous_models` for a static entry and `skinned_rows` for a skinned one: two numberings.
struct GpuDrawTable {
  std::vector<GpuInstance> rows;
  std::vector<vesk_math::Mat4> previous_models;
  std::vector<SkinnedInstanceRow> skinned_rows;
  std::vector<CandidateRecord> opaque;
  std::array<SortedCandidateSet, 2> sets;
  std::vector<BatchRow> batches;
  std::unordered_map<std::uint64_t, std::uint32_t> slots;
  std::unordered_map<BatchKey, std::uint32_t, BatchKeyHash> batch_map;

  void clear();
};

// The draw's slot (its row appended the first time its identity is asked for this frame) and its
// batch of `kind`, as a record without outline and with pipeline index 0.
CandidateRecord table_slot(GpuDrawTable& table, BatchKind kind, const PreparedDraw& draw, const DrawView& view);
// The batch of (features, skinned, kind, mesh), created on first use; counted kinds add 1.
std::uint32_t batch_of(GpuDrawTable& table, BatchKind kind, const PreparedDraw& draw);

// Batch indices by (kind, skinned, variant, features, mesh) of the rows they name.
void order_batches(std::span<std::uint32_t> indices, std::span<const BatchRow> batches);
// Keys by (skinned, variant, features).
void order_pipeline_keys(std::span<gpu_table::PipelineKey> keys);
void order_pipeline_key_indices(std::span<std::uint32_t> indices, std::span<const gpu_table::PipelineKey> keys);

}  // namespace vesk_render
