/*
 * Records draws whose arguments and instance rows already lie in GPU buffers. Each scene hook at
 * the end builds a CulledDraws view with culled_draws_of and passes a state binder to
 * draw_culled_batches or draw_sorted_set. Those walk the batches or ranks, call the binder when
 * the state changes, bind rows at slot 1 and issue indirect draws. The binders share culled_bind
 * and differ in the pipeline lookup and the family. A record is found by its position in the
 * argument buffer, so skipped batches still occupy their place.
 */
#include "framework/gpu_render/gpu_culling/culled_draws.h"

#include <string>

#include "framework/base/fatal.h"
#include "framework/gpu_render/gpu_culling/occlusion_cull.h"
#include "framework/gpu_render/morph_gpu/morph_packing.h"
#include "framework/gpu_render/scene_pass/arena_binding.h"
#include "framework/gpu_render/scene_pass/scene_draw.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"

namespace vesk_render {
namespace culled_draws_detail {

// Slot `slot` = `rows` from row `first` x `stride` to the end; the culling sized every row buffer
// for the rows it compacts, so a row past the end is a fault of the set-up.
void culled_bind_slice(DrawSink& sink, std::uint32_t slot, const CulledBuffer& rows, std::uint64_t first,
                       std::uint64_t stride, const char* what) {
  // Static row 3 starts at 3 x 64 = 192 bytes. An offset equal to the size stops the program too,
  // since the slice would be empty.
  const std::uint64_t offset = first * stride;
  if (rows.buffer == nullptr || offset >= rows.size) {
    vesk::fatal(std::string("culled draws: ") + what + " row " + std::to_string(first) + " lies beyond the " +
                std::to_string(rows.size) + "-byte buffer");
  }
  sink.set_vertex_buffer(slot, *rows.buffer, offset, rows.size - offset);
}

// Slot 1 = the phase's static rows from row x 64, or its skinned rows from row x 80.
void culled_bind_rows(DrawSink& sink, const CulledPhase& phase, bool skinned, std::uint64_t row) {
  // Both kinds use slot 1, so each call replaces the rows bound before, and the kind must match
  // the bound pipeline.
  if (skinned) {
    culled_bind_slice(sink, 1, phase.skinned_rows, row, skinned_row_size, "skinned");
  } else {
    culled_bind_slice(sink, 1, phase.rows, row, instance_row_size, "static");
  }
}

const vesk_gpu::BufferHandle& culled_args_or_stop(const CulledPhase& phase) {
  if (phase.args.buffer == nullptr) vesk::fatal("culled draws: the phase has no argument buffer");
  return *phase.args.buffer;
}

// first_row is left out, since batches that differ only there can share one binding. The state
// comparison includes the morph, because the morphing mesh decides what group 1 holds.
bool same_group(const CullBatch& a, const CullBatch& b) {
  return a.batch_class == b.batch_class && a.state == b.state;
}

std::uint32_t culled_mesh_flags(const SortedDrawState& state, bool with_colors) {
  return (state.skinned ? mesh_flag::skinned : 0u) | (state.morph ? mesh_flag::morph : 0u) |
         (with_colors && state.vertex_colors ? mesh_flag::vertex_color : 0u);
}

enum class CulledFamily : std::uint8_t { lit, outline, prepass };

// The binders' common steps: pipeline (with the colour fallback), the arena's vertex and index
// buffers, the pipeline, and group 1 of the morph record or the kind's default set.
template <class Find>
bool culled_bind(CulledBindEnvironment& env, DrawSink& sink, const SortedDrawState& state, CulledFamily family,
                 Find&& find) {
  // A state that names a morph without a record keeps its morph flag but takes the default group 1
  // set below.
  const SceneDrawSources& sources = env.sources;
  const MorphRecord* morph = nullptr;
  if (state.morph) {
    const auto found = sources.morph_records.find(*state.morph);
    if (found != sources.morph_records.end()) morph = &found->second;
  }
  // The pipeline is looked up before the sink is touched, so a false result leaves the earlier
  // bindings as they were.
  std::optional<vesk_gpu::RenderPipelineHandle> pipeline = with_colour_fallback(culled_mesh_flags(state, true), find);
  if (!pipeline) return false;
  bind_arena_vertex_buffers(sources.meshes, sink, state.skinned);
  bind_arena_index_buffer(sources.meshes, sink, state.index_u32 ? arena_index_format::u32 : arena_index_format::u16,
                          env.index_format);
  // Slot 2 also carries the previous-model rows when motion is on; the outline hook draws with
  // motion off, so the two do not collide.
  if (family == CulledFamily::outline) {
    MeshArenaGroup& group = state.skinned ? sources.meshes.skinned_group() : sources.meshes.static_group();
    sink.set_vertex_buffer(2, group.outline_normals.buffer(), 0, vesk_gpu::c::WGPU_WHOLE_SIZE);
  }
  sink.set_pipeline(*pipeline);
  const SceneGroup1& set =
      morph != nullptr ? morph->groups : (state.skinned ? sources.group1.skinned_meshes : sources.group1.static_meshes);
  // Outlines take the lit set; only the prepass has one of its own.
  sink.set_bind_group(1, family == CulledFamily::prepass ? set.prepass : set.lit, {});
  return true;
}

}  // namespace culled_draws_detail

void draw_culled_batches(const CulledDraws& culled, DrawSink& sink, std::uint32_t phase, CullBatchClass batch_class,
                         bool motion, const CulledStateBinder& bind) {
  namespace d = culled_draws_detail;
  // Checked before the candidate count, so a bad phase stops the program even in a frame with
  // nothing to draw.
  if (phase > 1) vesk::fatal("draw_culled_batches: phase " + std::to_string(phase) + " is out of range (0 or 1)");
  if (culled.candidate_count == 0) return;
  const CulledPhase& buffers = culled.phases[phase];
  const std::span<const CullBatch> batches = culled.batches;
  for (std::size_t first = 0; first < batches.size();) {
    // Grows the run while neighbours match. With batches 0 and 1 in one state and 2 to 4 in
    // another, the second run has first = 2 and end = 5: three records starting at record 2. Equal
    // batches that are not adjacent form separate runs.
    std::size_t end = first + 1;
    while (end < batches.size() && d::same_group(batches[first], batches[end])) ++end;
    const CullBatch& head = batches[first];
    const std::size_t group_first = first;
    // Advanced before the skip below; otherwise a skipped run would be visited again without end.
    first = end;
    // The class is tested first, so the binder is not called, and the sink not changed, for
    // batches of other classes.
    if (head.batch_class != batch_class || !bind(sink, head.state)) continue;
    const bool skinned = head.state.skinned;
    // Previous rows exist for static rows only, so skinned runs leave slot 2 alone.
    const bool previous = motion && !skinned;
    const vesk_gpu::BufferHandle& args = d::culled_args_or_stop(buffers);
    if (culled.first_instance) {
      d::culled_bind_rows(sink, buffers, skinned, 0);
      if (previous) d::culled_bind_slice(sink, 2, buffers.prev_rows, 0, previous_model_size, "previous-model");
      sink.multi_draw_indexed_indirect(args, indirect_draw_size * group_first,
                                       static_cast<std::uint32_t>(end - group_first));
      continue;
    }
    for (std::size_t b = group_first; b < end; ++b) {
      // The row and the record are indexed separately: batch 5 with first_row 12 binds static rows
      // from 12 x 64 = 768 bytes but draws record 5.
      const std::uint32_t row = batches[b].first_row;
      d::culled_bind_rows(sink, buffers, skinned, row);
      if (previous) d::culled_bind_slice(sink, 2, buffers.prev_rows, row, previous_model_size, "previous-model");
      sink.draw_indexed_indirect(args, indirect_draw_size * b);
    }
  }
}

// Fixed to phase 0, the phase whose arguments draw_sorted_set reads, so rows and records match.
void bind_culled_rows(const CulledDraws& culled, DrawSink& sink, bool skinned, std::uint32_t row) {
  culled_draws_detail::culled_bind_rows(sink, culled.phases[0], skinned, row);
}

void draw_sorted_set(const CulledDraws& culled, DrawSink& sink, std::uint32_t set, const CulledStateBinder& bind) {
  if (set != 1 && set != 2) vesk::fatal("draw_sorted_set: set " + std::to_string(set) + " is out of range (1 or 2)");
  // Sets count from 1 and the span from 0, so set 2 needs at least two entries.
  if (culled.candidate_count == 0 || culled.sets.size() < set) return;
  const SortedSet& sorted = culled.sets[set - 1];
  const std::uint32_t ranks = sorted.ranks;
  const auto pipelines = static_cast<std::uint32_t>(sorted.pipelines.size());
  if (ranks == 0 || pipelines == 0) return;
  // Every rank of the set is in the first phase's arguments.
  const vesk_gpu::BufferHandle& args = culled_draws_detail::culled_args_or_stop(culled.phases[0]);
  // Static and skinned rows lie in separate buffers, so each kind has its own base.
  const auto row_base = [&sorted](const SortedDrawState& state) {
    return state.skinned ? sorted.skinned_row_base : sorted.static_row_base;
  };
  // With one pipeline, rank r is record first_draw + r, so the ranks are contiguous and a single
  // multi-draw keeps their order.
  if (culled.first_instance && pipelines == 1) {
    const SortedDrawState& state = sorted.pipelines[0];
    if (!bind(sink, state)) return;
    bind_culled_rows(culled, sink, state.skinned, 0);
    sink.multi_draw_indexed_indirect(args, indirect_draw_size * sorted.first_draw, ranks);
    return;
  }
  // Rank-major: the depth order is the rank order, so each rank's P records go in turn.
  std::optional<std::uint32_t> bound;
  // Remembers a failed bind, so a lone pipeline that cannot bind is not tried again for each rank.
  bool bound_ok = false;
  for (std::uint32_t r = 0; r < ranks; ++r) {
    for (std::uint32_t p = 0; p < pipelines; ++p) {
      const SortedDrawState& state = sorted.pipelines[p];
      // With several pipelines each draw switches state, because grouping draws by pipeline would
      // break the depth order. With one, the binding lasts through all ranks.
      if (bound != p) {
        bound = p;
        bound_ok = bind(sink, state);
        if (bound_ok && culled.first_instance) bind_culled_rows(culled, sink, state.skinned, 0);
      }
      if (!bound_ok) continue;
      // With a static base of 40, rank 3 binds row 43, which is byte 2752. Pipelines of the same
      // kind bind the same row at a given rank.
      if (!culled.first_instance) bind_culled_rows(culled, sink, state.skinned, row_base(state) + r);
      // With first_draw 10 and three pipelines, rank 2 of pipeline 1 is record 10 + 2 x 3 + 1 =
      // 17. Widening r keeps the product from wrapping at 32 bits.
      sink.draw_indexed_indirect(args, indirect_draw_size * (sorted.first_draw + std::uint64_t{r} * pipelines + p));
    }
  }
}

bool bind_culled_lit_state(CulledBindEnvironment& env, DrawSink& sink, const SortedDrawState& state,
                           DrawClass draw_class) {
  namespace d = culled_draws_detail;
  const ScenePipelines& pipelines = env.sources.pipelines;
  // The lookup is passed as a callback, so the colour fallback chooses the flags it is called
  // with.
  return d::culled_bind(env, sink, state, d::CulledFamily::lit, [&](std::uint32_t flags) {
    return find_lit_pipeline(pipelines, flags, state.features, draw_class);
  });
}

bool bind_culled_outline_state(CulledBindEnvironment& env, DrawSink& sink, const SortedDrawState& state) {
  namespace d = culled_draws_detail;
  const ScenePipelines& pipelines = env.sources.pipelines;
  // Found by mesh flags alone: states that differ only in features look up the same outline
  // pipeline.
  return d::culled_bind(env, sink, state, d::CulledFamily::outline,
                        [&](std::uint32_t flags) { return find_outline_pipeline(pipelines, flags); });
}

bool bind_culled_prepass_state(CulledBindEnvironment& env, DrawSink& sink, const SortedDrawState& state) {
  namespace d = culled_draws_detail;
  const ScenePipelines& pipelines = env.sources.pipelines;
  // Must agree with the motion given to draw_culled_batches, which binds the previous-model rows
  // at slot 2; draw_culled_prepass sets both from one argument.
  const bool motion = env.motion;
  return d::culled_bind(env, sink, state, d::CulledFamily::prepass, [&](std::uint32_t flags) {
    return find_prepass_pipeline(pipelines, flags, state.features, motion);
  });
}

CulledDraws culled_draws_of(const SceneDrawSources& sources) {
  CulledDraws out;
  // The default value has no candidates, so the draw functions return before they look at the null
  // buffers.
  if (sources.culling == nullptr || sources.culled == nullptr) return out;
  const OcclusionSetup& setup = sources.culled->setup;
  const OcclusionCullingObjects& objects = sources.culling->occlusion;
  out.candidate_count = setup.active ? setup.candidate_count : 0;
  out.first_instance = sources.culling->first_instance;
  // The batches and sets are views into the setup, and the buffers below are pointers, so the
  // result must not outlive the sources or be kept across a change to them.
  out.batches = setup.batches;
  out.sets = setup.sorted_sets;
  const auto of = [](const GrowableBuffer& buffer) { return CulledBuffer{&buffer.buffer(), buffer.size()}; };
  for (std::size_t phase = 0; phase < 2; ++phase) {
    out.phases[phase] = CulledPhase{.args = of(objects.args[phase]),
                                    .rows = of(objects.rows[phase]),
                                    .prev_rows = of(objects.prev_rows[phase]),
                                    .skinned_rows = of(objects.skinned_rows[phase])};
  }
  return out;
}

// The scene recorders' hooks (scene_draw.h).

void draw_sorted_set(const SceneDrawSources& sources, DrawSink& sink, std::uint32_t set, DrawClass draw_class) {
  if (!sources.gpu_culling) return;
  // Starts at none because this call has not bound an index buffer yet; the binder then carries
  // the format from state to state.
  CulledBindEnvironment env{.sources = sources, .index_format = arena_index_format::none};
  draw_sorted_set(culled_draws_of(sources), sink, set, [&](DrawSink& to, const SortedDrawState& state) {
    return bind_culled_lit_state(env, to, state, draw_class);
  });
}

void draw_culled_opaque(const SceneDrawSources& sources, DrawSink& sink, std::uint32_t phase) {
  CulledBindEnvironment env{.sources = sources, .index_format = arena_index_format::none};
  draw_culled_batches(culled_draws_of(sources), sink, phase, CullBatchClass::shaded, false,
                      [&](DrawSink& to, const SortedDrawState& state) { return bind_culled_lit_state(env, to, state); });
}

void draw_culled_outlines(const SceneDrawSources& sources, DrawSink& sink) {
  CulledBindEnvironment env{.sources = sources, .index_format = arena_index_format::none};
  const CulledDraws culled = culled_draws_of(sources);
  // One environment serves both phases, so the index format bound in phase 0 is still known in
  // phase 1.
  for (std::uint32_t phase = 0; phase < 2; ++phase) {
    draw_culled_batches(culled, sink, phase, CullBatchClass::outline, false,
                        [&](DrawSink& to, const SortedDrawState& state) {
                          return bind_culled_outline_state(env, to, state);
                        });
  }
}

void draw_culled_prepass(const SceneDrawSources& sources, DrawSink& sink, std::uint32_t phase, bool motion) {
  CulledBindEnvironment env{.sources = sources, .index_format = arena_index_format::none, .motion = motion};
  // Shaded batches are drawn here as in the opaque hook, so both read the same records and rows of
  // a phase.
  draw_culled_batches(culled_draws_of(sources), sink, phase, CullBatchClass::shaded, motion,
                      [&](DrawSink& to, const SortedDrawState& state) {
                        return bind_culled_prepass_state(env, to, state);
                      });
}

}  // namespace vesk_render
