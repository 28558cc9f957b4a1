/*
 * Checks how culled geometry becomes indirect draws, mostly by running the draw functions against
 * a recording sink and comparing record offsets, counts and vertex buffer bindings. The expected
 * offsets rest on three strides: 20 bytes for a draw record, 64 for a static row and 80 for a
 * skinned row. The later tests cover the steps around those draws: building batches and sorted
 * sets from the draw table, ordering pipeline keys, choosing the prepass steps and handing out
 * counter buffers. Only the counter buffers need a device.
 */
#include "framework/gpu_render/gpu_culling/culled_draws.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/gpu_render/frame_renderer/culling_graph_passes.h"
#include "framework/gpu_render/gpu_culling/occlusion_counters.h"
#include "framework/gpu_render/gpu_culling/occlusion_setup.h"
#include "framework/gpu_render/scene_draws/scene_draws_steps.h"
#include "framework/gpu_render/tests/draw_sink_fake.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::RecordingSink;
using vesk_render_testing::SinkCall;

// Buffers the draws only slice: null handles of generous sizes (the sink records offsets).
struct CulledBuffers {
  vesk_gpu::BufferHandle args, rows, prev, skinned;
  // The phases are given the addresses of this object's handles, so it must outlive the result.
  // Both phases get identical slices, which means recorded offsets do not reveal which phase was
  // drawn.
  CulledDraws draws(std::span<const CullBatch> batches, std::span<const SortedSet> sets, bool first_instance) const {
    CulledDraws out{.candidate_count = 5, .first_instance = first_instance, .batches = batches, .sets = sets};
    for (CulledPhase& phase : out.phases) {
      phase = {.args = {&args, 4096}, .rows = {&rows, 4096}, .prev_rows = {&prev, 4096},
               .skinned_rows = {&skinned, 4096}};
    }
    return out;
  }
};

// Features are 3 for every batch, so two states built here can differ only in the morph key or the
// skinned flag.
CullBatch culled_batch(std::uint32_t first_row, CullBatchClass batch_class = CullBatchClass::shaded,
                       std::optional<std::uint32_t> morph = std::nullopt, bool skinned = false) {
  return CullBatch{.state = {.features = 3, .skinned = skinned, .morph = morph},
                   .first_row = first_row,
                   .batch_class = batch_class};
}

// The draws and the vertex slots they bound, without the binder's own calls.
struct Draw {
  SinkCall::Kind kind;
  std::uint64_t offset;
  // Number of records in a multi-draw; a single indirect draw is expected to leave it 0.
  std::uint32_t count;
  bool operator==(const Draw&) const = default;
};
std::vector<Draw> draws_of(const RecordingSink& sink) {
  std::vector<Draw> out;
  for (const SinkCall& call : sink.calls) {
    if (call.kind == SinkCall::draw_indexed_indirect || call.kind == SinkCall::multi_draw_indexed_indirect) {
      out.push_back({call.kind, call.offset, call.count});
    }
  }
  return out;
}
// Pairs of vertex slot and byte offset in call order. Slot 1 takes the current rows, slot 2 the
// previous models of a motion pass.
std::vector<std::pair<std::uint32_t, std::uint64_t>> slots_of(const RecordingSink& sink) {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> out;
  for (const SinkCall& call : sink.calls) {
    if (call.kind == SinkCall::set_vertex_buffer) out.emplace_back(call.index, call.offset);
  }
  return out;
}

// Batches 1 and 2 differ from batch 0 only in the morph key; 2 and 3 are equal; 4 is an outline;
// 5 skinned.
struct CulledBatchCase : ::testing::Test {
  CulledBuffers buffers;
  // By index, 0 is plain, 1 and 2 share morph key 7, 3 is the outline and 4 is skinned. The first
  // rows are 0, 4, 6, 9 and 2, and the last of these counts in the skinned buffer, so it may
  // overlap the static ones.
  std::vector<CullBatch> batches{culled_batch(0),          culled_batch(4, CullBatchClass::shaded, 7),
                                 culled_batch(6, CullBatchClass::shaded, 7), culled_batch(9, CullBatchClass::outline),
                                 culled_batch(2, CullBatchClass::shaded, std::nullopt, true)};
  std::vector<SortedDrawState> bound;
  // The binder notes every state it is asked for, even one it refuses, and its result tells the
  // draw code whether to go on with that group. It captures the fixture, so it must not outlive
  // the test.
  CulledStateBinder binder(bool refuse_morph = false) {
    return [this, refuse_morph](DrawSink&, const SortedDrawState& state) {
      bound.push_back(state);
      return !(refuse_morph && state.morph);
    };
  }
};

TEST_F(CulledBatchCase, GroupsOfEqualStateAreOneMultiDrawEachWithTheFirstInstance) {
  RecordingSink sink;
  draw_culled_batches(buffers.draws(batches, {}, true), sink, 0, CullBatchClass::shaded, false, binder());
  // Three groups of the shaded class: the morph key alone splits 0 from 1..2.
  ASSERT_EQ(bound.size(), 3u);
  using K = SinkCall::Kind;
  // A record sits at batch index * 20: batch 0 at 0, batches 1 and 2 as one draw of two from 20,
  // and batch 4 at 80. The outline's record at 60 belongs to another class and is left out.
  EXPECT_EQ(draws_of(sink), (std::vector<Draw>{{K::multi_draw_indexed_indirect, 0, 1},
                                               {K::multi_draw_indexed_indirect, 20, 2},
                                               {K::multi_draw_indexed_indirect, 80, 1}}));
  // Rows from the start of the compacted buffers: the records carry the first rows.
  EXPECT_EQ(slots_of(sink), (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{1, 0}, {1, 0}, {1, 0}}));
}

TEST_F(CulledBatchCase, WithoutTheFirstInstanceEachBatchBindsItsRowsAndDrawsOnce) {
  struct Row {
    const char* name;
    bool motion;
    CullBatchClass batch_class;
    std::vector<Draw> draws;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> slots;
  };
  using K = SinkCall::Kind;
  // Without a first instance in the records, the binding offset has to select the rows: batch 1
  // starts at 4 * 64 and the skinned batch at 2 * 80. Equal states no longer merge into one draw,
  // since batches 1 and 2 need different offsets. In the motion pass the skinned batch still binds
  // slot 1 alone.
  const Row rows[] = {
      {"shaded", false, CullBatchClass::shaded,
       {{K::draw_indexed_indirect, 0, 0}, {K::draw_indexed_indirect, 20, 0}, {K::draw_indexed_indirect, 40, 0},
        {K::draw_indexed_indirect, 80, 0}},
       {{1, 0}, {1, 4 * 64}, {1, 6 * 64}, {1, 2 * 80}}},
      {"motion: static batches also bind their previous models", true, CullBatchClass::shaded,
       {{K::draw_indexed_indirect, 0, 0}, {K::draw_indexed_indirect, 20, 0}, {K::draw_indexed_indirect, 40, 0},
        {K::draw_indexed_indirect, 80, 0}},
       {{1, 0}, {2, 0}, {1, 4 * 64}, {2, 4 * 64}, {1, 6 * 64}, {2, 6 * 64}, {1, 2 * 80}}},
      {"outline", false, CullBatchClass::outline, {{K::draw_indexed_indirect, 60, 0}}, {{1, 9 * 64}}},
  };
  for (const Row& row : rows) {
    RecordingSink sink;
    draw_culled_batches(buffers.draws(batches, {}, false), sink, 1, row.batch_class, row.motion, binder());
    EXPECT_EQ(draws_of(sink), row.draws) << row.name;
    EXPECT_EQ(slots_of(sink), row.slots) << row.name;
  }
}

TEST_F(CulledBatchCase, ARefusedGroupNoCandidatesAndABadPhaseDrawNothingOrStop) {
  RecordingSink refused;
  draw_culled_batches(buffers.draws(batches, {}, true), refused, 0, CullBatchClass::shaded, false, binder(true));
  // Of the three groups, batch 0 and the skinned batch remain; batches 1 and 2 fall together
  // because they were one multi-draw.
  EXPECT_EQ(draws_of(refused).size(), 2u) << "the morphing group's records stay undrawn";
  CulledDraws none = buffers.draws(batches, {}, true);
  none.candidate_count = 0;
  RecordingSink empty;
  draw_culled_batches(none, empty, 0, CullBatchClass::shaded, false, binder());
  // The whole call list is empty, so with no candidates not even a vertex buffer is bound.
  EXPECT_TRUE(empty.calls.empty());
  // An invalid phase ends the process rather than being ignored. The statement runs in a child
  // process, so `empty` is unchanged in this one.
  EXPECT_DEATH(draw_culled_batches(buffers.draws(batches, {}, true), empty, 2, CullBatchClass::shaded, false,
                                   binder()),
               "phase 2");
}

TEST_F(CulledBatchCase, SortedSetsDrawRankMajorUnlessOneMultiDrawCoversThem) {
  const SortedDrawState glass{.features = 1};
  const SortedDrawState skinned_glass{.features = 1, .skinned = true};
  // Set 1: P = 2, N = 3, records from 10; set 2: P = 1, N = 3, records from 16.
  const std::vector<SortedSet> sets{
      {.pipelines = {glass, skinned_glass}, .static_row_base = 5, .skinned_row_base = 1, .first_draw = 10, .ranks = 3},
      {.pipelines = {glass}, .static_row_base = 8, .skinned_row_base = 4, .first_draw = 16, .ranks = 3}};
  using K = SinkCall::Kind;
  using Slots = std::vector<std::pair<std::uint32_t, std::uint64_t>>;
  struct Row {
    const char* name;
    // Sets are numbered from 1: set 1 is the first entry of `sets`.
    std::uint32_t set;
    bool first_instance;
    std::vector<Draw> draws;
    Slots slots;
    // How often the binder runs. With two pipelines the state changes at every draw, 2 * 3 = 6
    // times; with one pipeline a single bind serves all ranks.
    std::size_t binds;
  };
  // The record index is first_draw + rank * P + pipeline. In set 1, rank 1 of the skinned pipeline
  // is 10 + 1 * 2 + 1 = 13, at byte 260. A pipeline's row advances by one per rank from its base,
  // so static rows go 5, 6, 7 and skinned rows 1, 2, 3. A multi-draw runs under one pipeline, so
  // it can cover a set only when P = 1; with P = 2 it would break the rank order.
  const Row rows[] = {
      {"P = 2, N = 3 without multi-draws: six draws, rank-major", 1, false,
       {{K::draw_indexed_indirect, 200, 0}, {K::draw_indexed_indirect, 220, 0}, {K::draw_indexed_indirect, 240, 0},
        {K::draw_indexed_indirect, 260, 0}, {K::draw_indexed_indirect, 280, 0}, {K::draw_indexed_indirect, 300, 0}},
       {{1, 5 * 64}, {1, 1 * 80}, {1, 6 * 64}, {1, 2 * 80}, {1, 7 * 64}, {1, 3 * 80}},
       6},
      {"P = 2 with the first instance: rows from 0 per bind", 1, true,
       {{K::draw_indexed_indirect, 200, 0}, {K::draw_indexed_indirect, 220, 0}, {K::draw_indexed_indirect, 240, 0},
        {K::draw_indexed_indirect, 260, 0}, {K::draw_indexed_indirect, 280, 0}, {K::draw_indexed_indirect, 300, 0}},
       {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}},
       6},
      {"P = 1 with the first instance: one multi-draw", 2, true, {{K::multi_draw_indexed_indirect, 320, 3}},
       {{1, 0}}, 1},
      {"P = 1 without: one bind, three draws at their rows", 2, false,
       {{K::draw_indexed_indirect, 320, 0}, {K::draw_indexed_indirect, 340, 0}, {K::draw_indexed_indirect, 360, 0}},
       {{1, 8 * 64}, {1, 9 * 64}, {1, 10 * 64}},
       1},
  };
  for (const Row& row : rows) {
    // `bound` belongs to the fixture and would otherwise carry the previous row's binds into this
    // count.
    bound.clear();
    RecordingSink sink;
    draw_sorted_set(buffers.draws({}, sets, row.first_instance), sink, row.set, binder());
    EXPECT_EQ(draws_of(sink), row.draws) << row.name;
    EXPECT_EQ(slots_of(sink), row.slots) << row.name;
    EXPECT_EQ(bound.size(), row.binds) << row.name;
  }
  // A pipeline that cannot bind leaves its records undrawn; the others draw.
  RecordingSink partial;
  // Refusing the skinned pipeline loses its draw in each of the three ranks, leaving 6 - 3 = 3.
  draw_sorted_set(buffers.draws({}, sets, false), partial, 1,
                  [](DrawSink&, const SortedDrawState& state) { return !state.skinned; });
  EXPECT_EQ(draws_of(partial).size(), 3u);
  RecordingSink none;
  // With two sets, 0 and 3 are the nearest numbers outside the valid range on either side.
  EXPECT_DEATH(draw_sorted_set(buffers.draws({}, sets, false), none, 0, binder()), "set 0");
  EXPECT_DEATH(draw_sorted_set(buffers.draws({}, sets, false), none, 3, binder()), "set 3");
}

TEST(CulledRows, ARowPastTheCompactedBufferStops) {
  CulledBuffers buffers;
  CulledDraws culled = buffers.draws({}, {}, false);
  // Room for two 64-byte rows: row 1 starts at 64 and fits, while row 2 would start exactly at the
  // end, 128, and must already stop.
  culled.phases[0].rows.size = 128;
  RecordingSink sink;
  bind_culled_rows(culled, sink, false, 1);
  EXPECT_EQ(slots_of(sink), (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{1, 64}}));
  EXPECT_DEATH(bind_culled_rows(culled, sink, false, 2), "beyond the 128-byte buffer");
}

TEST(OcclusionSetupDraws, BatchesCarryClassStateAndTheSetsTheirRanksAndRowBases) {
  GpuDrawTable table;
  // The kinds 0, 1 and 3 come out below as the classes shaded, outline and other. Batches 0 and 1
  // own 2 + 1 static rows, and batch 2 is reached only through the sorted set.
  table.batches = {BatchRow{.mesh = 10, .features = 4, .first_row = 0, .count = 2, .kind = 0},
                   BatchRow{.mesh = 10, .features = 4, .first_row = 2, .count = 1, .kind = 1},
                   BatchRow{.mesh = 11, .features = 8, .kind = 3, .skinned = 0, .variant = 1}};
  table.opaque = {CandidateRecord{.slot = 0, .batch = 0}, CandidateRecord{.slot = 1, .batch = 0}};
  table.sets[1].keys = {gpu_table::PipelineKey::of(0, 1, 8)};
  table.sets[1].candidates = {CandidateRecord{.slot = 2, .batch = 2}, CandidateRecord{.slot = 3, .batch = 2}};
  // One entry per batch, in batch order, so mesh 10 appears twice.
  const std::vector<CullBatchMesh> meshes{
      {.location = MeshLocation{.index_count = 36}, .morph = true},
      {.location = MeshLocation{.index_count = 36}, .morph = true},
      {.location = MeshLocation{.index_count = 6, .index_u32 = true}}};
  const OcclusionSetup setup =
      build_occlusion_setup(OcclusionInputs{.table = &table, .meshes = meshes, .enabled = true});
  ASSERT_EQ(setup.batches.size(), 3u);
  // The morph key is the mesh number, 10, and is filled in because the batch's mesh entry has
  // `morph` set.
  EXPECT_EQ(setup.batches[0], (CullBatch{.state = {.features = 4, .morph = 10}, .first_row = 0,
                                         .batch_class = CullBatchClass::shaded}));
  EXPECT_EQ(setup.batches[1].batch_class, CullBatchClass::outline);
  EXPECT_EQ(setup.batches[2].batch_class, CullBatchClass::other);
  const SortedSet& translucent = setup.sorted_sets[1];
  EXPECT_EQ(translucent.pipelines,
            (std::vector<SortedDrawState>{{.features = 8, .vertex_colors = true, .index_u32 = true}}));
  // Two candidates make two ranks. The set's draw records follow the three batch records, and its
  // rows follow the three static rows of batches 0 and 1; the empty set before it takes up
  // neither.
  EXPECT_EQ(translucent.ranks, 2u);
  EXPECT_EQ(translucent.first_draw, 3u);
  EXPECT_EQ(translucent.static_row_base, 3u);
  EXPECT_EQ(setup.sorted_sets[0].ranks, 0u);
}

TEST(SortedSetKeys, KeysAreOrderedAndTheRecordsFollowThem) {
  std::array<SortedCandidateSet, 2> sets;
  sets[0].keys = {gpu_table::PipelineKey::of(0, 0, 5), gpu_table::PipelineKey::of(0, 0, 1),
                  gpu_table::PipelineKey::of(1, 0, 0)};
  sets[0].candidates = {CandidateRecord{.pipeline = 0}, CandidateRecord{.pipeline = 1},
                        CandidateRecord{.pipeline = 2}, CandidateRecord{.pipeline = 0}};
  // Sorting swaps the first two keys and leaves the third, so the pipeline indices 0, 1, 2, 0 must
  // be rewritten to 1, 0, 2, 1. The records keep their own order; without the rewrite they would
  // point at another key.
  order_sorted_set_keys(sets);
  EXPECT_EQ(sets[0].keys, (std::vector<gpu_table::PipelineKey>{gpu_table::PipelineKey::of(0, 0, 1),
                                                               gpu_table::PipelineKey::of(0, 0, 5),
                                                               gpu_table::PipelineKey::of(1, 0, 0)}));
  std::vector<std::uint32_t> pipelines;
  for (const CandidateRecord& record : sets[0].candidates) pipelines.push_back(record.pipeline);
  EXPECT_EQ(pipelines, (std::vector<std::uint32_t>{1, 0, 2, 1}));
  EXPECT_TRUE(sets[1].keys.empty());
}

TEST(PrepassSteps, CullingOffIsOneDepthPassAndCullingOnBothPhasesAroundThePyramid) {
  using S = PrepassStep;
  struct Row {
    const char* name;
    PrepassFacts facts;
    std::vector<PrepassStep> steps;
  };
  // The order carries the data: the pyramid comes after the early depth pass and before the late
  // cull, and the final pyramid follows the last depth pass. Counters come after the late cull,
  // once both culls have run. In the last row sorted draws are set but culling is not, so the cull
  // and rank steps drop out while both depth passes and the pyramid between them stay.
  const Row rows[] = {
      {"culling off, no builder", {}, {S::early_depth}},
      {"culling off with a builder", {.pyramid_builder = true}, {S::early_depth, S::final_pyramid}},
      {"culling on, two phases",
       {.culling = true, .two_phase = true, .pyramid_builder = true, .counters = true},
       {S::early_cull, S::early_depth, S::pyramid, S::late_cull, S::counters, S::late_depth, S::final_pyramid}},
      {"sorted sets rank after the early cull",
       {.culling = true, .two_phase = true, .pyramid_builder = true, .sorted_draws = true},
       {S::early_cull, S::rank, S::early_depth, S::pyramid, S::late_cull, S::late_depth, S::final_pyramid}},
      {"the switch on without candidates: no compute",
       {.two_phase = true, .pyramid_builder = true, .sorted_draws = true},
       {S::early_depth, S::pyramid, S::late_depth, S::final_pyramid}},
  };
  for (const Row& row : rows) EXPECT_EQ(prepass_steps(row.facts), row.steps) << row.name;
}

TEST(OcclusionCounterSlots, EightBusySlotsSkipTheCopiesAndAFreeOneIsReusedOrGrown) {
  VESK_CONTEXT_OR_END(context, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  OcclusionCounterPool pool;
  const std::optional<OcclusionCounterSlot> first = take_counter_slot(pool, context.device, 3);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 128u) << "next power of two of 40 x 3";
  EXPECT_EQ(first->in_use->load(), 1);
  // The returned slots are discarded at once, yet they stay busy: a slot is freed by setting its
  // shared `in_use` flag to 0, not by dropping the returned value.
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(take_counter_slot(pool, context.device, 3));
  EXPECT_EQ(pool.slots.size(), 8u);
  EXPECT_FALSE(take_counter_slot(pool, context.device, 3)) << "all eight in use";
  EXPECT_EQ(pool.slots.size(), 8u);
  // A slot whose counters were read is taken again, with a larger buffer when it is too small.
  pool.slots[5].in_use->store(0);
  const std::optional<OcclusionCounterSlot> again = take_counter_slot(pool, context.device, 4);
  ASSERT_TRUE(again);
  // The same flag object proves that slot 5 was reused. Four batches need 40 * 4 = 160 bytes, more
  // than the 128 it had, so its buffer grows to 256.
  EXPECT_EQ(again->in_use.get(), pool.slots[5].in_use.get());
  EXPECT_EQ(again->size, 256u);
}

}  // namespace
