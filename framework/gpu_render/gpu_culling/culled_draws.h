#pragma once
// The draws that consume what the culling kernels wrote: the culled opaque and outline batches of
// both culling phases, and the two depth-ordered sorted sets. Nothing here is listed on the CPU:
// every draw is an indexed indirect record of the phase's argument buffer, and its instance rows
// are the phase's compacted rows.
//
// With a device that honours the first instance of an indirect draw, each record starts at its
// batch's first compacted row, so rows are bound once from offset 0 and one multi-draw covers a
// run of batches with the same state. Without it every record draws from instance 0 and each
// batch binds its own rows at its first row.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/render_bundle/draw_sink.h"
#include "framework/gpu_render/scene_draws/prepared_draw.h"

namespace vesk_render {

struct SceneDrawSources;

// What a culled batch or a sorted-set pipeline needs bound to draw: the pipeline's mesh kind and
// features, the index format, and the morphing mesh that supplies group 1 (none: the default set).
struct SortedDrawState {
  std::uint32_t features = 0;
  bool skinned = false;
  bool vertex_colors = false;
  bool index_u32 = false;
  std::optional<std::uint32_t> morph = std::nullopt;
  friend bool operator==(const SortedDrawState&, const SortedDrawState&) = default;
};

// The batch classes drawn from the argument list; other batches (sorted, shadow) only lend their
// records to other draws.
enum class CullBatchClass : std::uint8_t { shaded = 0, outline = 1, other = 2 };

// One record of the argument list, in batch order.
struct CullBatch {
  SortedDrawState state = {};
  std::uint32_t first_row = 0;
  CullBatchClass batch_class = CullBatchClass::other;
  friend bool operator==(const CullBatch&, const CullBatch&) = default;
};

// A buffer as the draws slice it.
struct CulledBuffer {
  const vesk_gpu::BufferHandle* buffer = nullptr;
  std::uint64_t size = 0;
};

// One culling phase's outputs.
struct CulledPhase {
  CulledBuffer args = {};
  CulledBuffer rows = {};     // 64 bytes per static row
  CulledBuffer prev_rows = {};  // 64 bytes per static row
  CulledBuffer skinned_rows = {};  // 80 bytes per skinned row
};

// One sorted set as the culling laid it out: rank r owns records first_draw + r x P + p.
struct SortedSet {
  std::vector<SortedDrawState> pipelines = {};
  std::uint32_t static_row_base = 0;
  std::uint32_t skinned_row_base = 0;
  std::uint32_t first_draw = 0;
  std::uint32_t ranks = 0;
};

// The frame's culling as the draws read it (borrowed from the culling state and its buffers).
struct CulledDraws {
  std::uint32_t candidate_count = 0;
  bool first_instance = false;
  std::span<const CullBatch> batches = {};
  std::span<const SortedSet> sets = {};  // transmissive, translucent
  std::array<CulledPhase, 2> phases{};
};

// Binds the pipeline and its state for one group of batches; false: the group is skipped.
using CulledStateBinder = std::function<bool(DrawSink&, const SortedDrawState&)>;

// Phase 0 or 1 (a higher phase stops the program), batches of `batch_class` only; nothing when no
// candidate was culled. `motion` binds the previous-model rows at slot 2 for static groups.
void draw_culled_batches(const CulledDraws& culled, DrawSink& sink, std::uint32_t phase, CullBatchClass batch_class,
                         bool motion, const CulledStateBinder& bind);

// Slot 1 = the first phase's compacted static rows from row x 64, or its skinned rows from
// row x 80; a row past the buffer stops the program (the culling sized it).
void bind_culled_rows(const CulledDraws& culled, DrawSink& sink, bool skinned, std::uint32_t row);

// `set` 1 the transmissive, 2 the translucent set (anything else stops the program); `bind`
// binds one of its pipelines. Records of a pipeline that cannot bind stay undrawn.
void draw_sorted_set(const CulledDraws& culled, DrawSink& sink, std::uint32_t set, const CulledStateBinder& bind);

// The state binders of the three pipeline families over the scene pass's sources. Each keeps the
// bound index format in `index_format` (the sink's, arena_index_format) between calls.
struct CulledBindEnvironment {
  const SceneDrawSources& sources;
  std::uint8_t index_format;
  bool motion = false;  // the prepass binder's pipeline: motion vectors or depth only
};
bool bind_culled_lit_state(CulledBindEnvironment& env, DrawSink& sink, const SortedDrawState& state,
                           DrawClass draw_class = DrawClass::opaque);
bool bind_culled_outline_state(CulledBindEnvironment& env, DrawSink& sink, const SortedDrawState& state);
bool bind_culled_prepass_state(CulledBindEnvironment& env, DrawSink& sink, const SortedDrawState& state);

// The culled draws of the sources' frame (no candidates when it has no culling).
CulledDraws culled_draws_of(const SceneDrawSources& sources);

}  // namespace vesk_render
