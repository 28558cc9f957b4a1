// The GPU draw table's slots and batches, and the per-view batching into instanced ranges: layers,
// frustum, merge rules, sorted-set order and the choice between the CPU and the GPU path.
#include "framework/gpu_render/scene_draws/batching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/gpu_render/scene_draws/gpu_table/gpu_draw_table.h"
#include "framework/gpu_render/scene_draws/shadow_batches.h"

namespace scene_batching_test {

using namespace vesk_render;

// Every plane keeps every finite sphere; the eye at the origin looks down -z.
DrawView open_view() {
  // A zero normal with distance 1 gives 0 + 1 for any finite centre, which is never below minus
  // the radius, so nothing finite is culled.
  DrawView view;
  for (DrawPlane& p : view.planes) p = {0.0f, 0.0f, 0.0f, 1.0f};
  view.forward = {0.0f, 0.0f, -1.0f};
  return view;
}

// A draw marked by its table row, so that written rows tell which draw they came from.
PreparedDraw draw_at(std::uint32_t marker, float depth, std::uint32_t mesh = 1, std::uint32_t features = 0) {
  // The marker is stored in three places, so a test can recognise the draw by its identity, by its
  // instance row or by its previous model. The centre lies at z = -depth, and with the view's
  // forward of (0, 0, -1) the depth along the view is again `depth`.
  PreparedDraw draw;
  draw.identity = marker;
  draw.row.instance.table_row = marker;
  draw.previous_model.m[0] = static_cast<float>(marker);
  draw.mesh = mesh;
  draw.features = features;
  draw.centre = {0.0f, 0.0f, -depth};
  draw.radius = 1.0f;
  return draw;
}

std::vector<std::uint32_t> markers(const std::vector<GpuInstance>& rows) {
  std::vector<std::uint32_t> out;
  for (const GpuInstance& row : rows) out.push_back(row.table_row);
  return out;
}

// Keeps the outputs of batch_draws together. Rows and ranges accumulate over several runs of one
// object, so tests that want a clean result use a new one. Without the table the pointer is null,
// which forces the CPU path.
struct Batched {
  std::vector<SortPair> sort;
  DrawRowLists rows;
  ViewDrawRanges ranges;
  GpuDrawTable table;
  void run(const std::vector<PreparedDraw>& draws, bool with_table, std::uint32_t mask = 1) {
    batch_draws(draws, open_view(), mask, sort, rows, ranges, with_table ? &table : nullptr);
  }
};

// One draw with an outline is stored once and drawn twice: a single row and a single candidate,
// which points at an opaque batch (kind 0) and an outline batch (kind 1), each counting 1.
TEST(GpuDrawTable, AnOutlinedDrawSharesOneSlotBetweenTwoBatches) {
  PreparedDraw draw = draw_at(0, 5.0f, 3, kFeatureOutline);
  draw.gpu_culled = 1;
  Batched b;
  b.run({draw}, true);
  ASSERT_EQ(b.table.opaque.size(), 1u);
  EXPECT_EQ(b.table.rows.size(), 1u);
  ASSERT_EQ(b.table.batches.size(), 2u);
  const CandidateRecord& record = b.table.opaque[0];
  EXPECT_EQ(record.has_outline, 1u);
  EXPECT_EQ(b.table.batches[record.batch].kind, 0);
  EXPECT_EQ(b.table.batches[record.outline_batch].kind, 1);
  EXPECT_EQ(b.table.batches[record.batch].count, 1u);
  EXPECT_EQ(b.table.batches[record.outline_batch].count, 1u);
  EXPECT_TRUE(b.ranges.opaque_static.empty() && b.rows.instances.empty()) << "the GPU path writes no CPU rows";
}

TEST(GpuDrawTable, SlotsAndBatchesFollowTheirKeys) {
  GpuDrawTable table;
  const DrawView view = open_view();
  PreparedDraw a = draw_at(0, 1.0f, 7, 0x8);
  PreparedDraw b = draw_at(1, 1.0f, 7, 0x8);
  PreparedDraw skinned = draw_at(2, 1.0f, 7, 0x8);
  skinned.skinned = 1;
  a.variant = 1;
  // Slots are handed out in order of first request, separately for static and skinned rows. The
  // two static draws get 0 and 1, then the skinned one starts at 0 in its own list.
  EXPECT_EQ(table_slot(table, BatchKind::opaque, a, view).slot, 0u);
  EXPECT_EQ(table_slot(table, BatchKind::opaque, b, view).slot, 1u);
  const CandidateRecord s = table_slot(table, BatchKind::opaque, skinned, view);
  EXPECT_EQ(s.slot, 0u) << "skinned slots count skinned rows only";
  EXPECT_EQ(s.skinned, 1);
  EXPECT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.skinned_rows.size(), 1u);
  // Previous models run parallel to the rows, so slot 1 must hold the matrix of the draw with
  // marker 1.
  EXPECT_EQ(table.previous_models[1].m[0], 1.0f);
  // One mesh and word: static and skinned in two batches; the first draw's variant stays.
  ASSERT_EQ(table.batches.size(), 2u);
  EXPECT_EQ(table.batches[0].count, 2u);
  EXPECT_EQ(table.batches[0].variant, 1);
  EXPECT_EQ(table.batches[1].skinned, 1);
  // Asked again for another kind: the same slot, a batch of its own that keeps a count of 0.
  const CandidateRecord again = table_slot(table, BatchKind::translucent, a, view);
  EXPECT_EQ(again.slot, 0u);
  EXPECT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.batches[again.batch].count, 0u);
  // No transmissive batch exists for this mesh yet, so the call appends one and back() is that new
  // batch.
  table_slot(table, BatchKind::transmissive, b, view);
  EXPECT_EQ(table.batches.back().count, 0u);
}

TEST(GpuDrawTable, OrderingsAreLexicographic) {
  const std::vector<BatchRow> batches = {{.mesh = 2, .features = 1, .kind = 1},
                                         {.mesh = 9, .features = 1, .kind = 0, .skinned = 1},
                                         {.mesh = 3, .features = 1, .kind = 0},
                                         {.mesh = 1, .features = 2, .kind = 0},
                                         {.mesh = 1, .features = 1, .kind = 0, .variant = 1}};
  std::vector<std::uint32_t> indices = {0, 1, 2, 3, 4};
  order_batches(indices, batches);
  // The fields weigh in the order kind, skinned, variant, features, mesh. Index 2 precedes 3
  // because features 1 < 2 although its mesh is larger; 4 follows for its variant, 1 for being
  // skinned, and 0 comes last for its kind.
  EXPECT_EQ(indices, (std::vector<std::uint32_t>{2, 3, 4, 1, 0}));
  using gpu_table::PipelineKey;
  std::vector<PipelineKey> keys = {PipelineKey::of(1, 0, 1), PipelineKey::of(0, 1, 0), PipelineKey::of(0, 0, 7),
                                   PipelineKey::of(0, 0, 0xffffffffu)};
  std::vector<std::uint32_t> key_indices = {0, 1, 2, 3};
  order_pipeline_key_indices(key_indices, keys);
  // The third argument weighs least: (0, 0, 0xffffffff) still precedes (0, 1, 0). It sits in the
  // upper half of the word, so comparing the words as plain integers would give a different order.
  EXPECT_EQ(key_indices, (std::vector<std::uint32_t>{2, 3, 1, 0}));
  // Sorted only now, because the indices checked above refer to positions in the unsorted list.
  order_pipeline_keys(keys);
  EXPECT_EQ(keys[0], PipelineKey::of(0, 0, 7));
  EXPECT_EQ(keys[3], PipelineKey::of(1, 0, 1));
  // The third argument fills the upper 32 bits, 0x200 << 32, and the two ones each take a byte of
  // the lower half, giving 0x0101.
  EXPECT_EQ(PipelineKey::of(1, 1, 0x200).word, 0x0000'0200'0000'0101ull);
}

TEST(SceneBatching, EmptyListsAndForeignLayersAppendNothing) {
  Batched empty;
  // A leftover pair from an imagined earlier view; the call has to clear the scratch list even
  // when there are no draws.
  empty.sort.push_back({1, 2});
  empty.run({}, true);
  EXPECT_TRUE(empty.sort.empty());
  EXPECT_TRUE(empty.rows.instances.empty() && empty.ranges.opaque_static.empty() && empty.table.rows.empty());

  PreparedDraw elsewhere = draw_at(0, 1.0f);
  // Layers are matched as bits: 2 & 1 is 0, so the view mask 1 leaves this draw out on both the
  // GPU and the CPU path.
  elsewhere.layers = 2;
  elsewhere.gpu_culled = 1;
  PreparedDraw blended = elsewhere;
  blended.kind = DrawClass::translucent;
  Batched b;
  b.run({elsewhere, blended}, true, 1);
  EXPECT_TRUE(b.table.rows.empty() && b.table.opaque.empty() && b.table.sets[1].candidates.empty());
  b.run({elsewhere, blended}, false, 1);
  EXPECT_TRUE(b.rows.instances.empty() && b.ranges.opaque_static.empty() && b.ranges.translucent.empty());
}

TEST(SceneBatching, AdjacentOpaqueDrawsMergeIntoOneRange) {
  PreparedDraw near = draw_at(0, 1.0f, 4, 0x8);
  PreparedDraw far = draw_at(1, 9.0f, 4, 0x8);
  // The farther draw gets the smaller material row, which shows that material, not distance,
  // decides the order inside the merged range.
  near.material_row = 5;
  far.material_row = 2;
  PreparedDraw other_mesh = draw_at(2, 3.0f, 6, 0x8);
  Batched b;
  b.run({near, far, other_mesh}, false);
  ASSERT_EQ(b.ranges.opaque_static.size(), 2u);
  // The last two numbers of a range are its first instance row and its row count: mesh 4 takes
  // rows 0 and 1, mesh 6 takes row 2.
  EXPECT_EQ(b.ranges.opaque_static[0], (DrawRange{4, 0x8, 0, 2}));
  EXPECT_EQ(b.ranges.opaque_static[1], (DrawRange{6, 0x8, 2, 1}));
  EXPECT_EQ(markers(b.rows.instances), (std::vector<std::uint32_t>{1, 0, 2})) << "material row 2 before row 5";
  // The previous models have to be written in the same sorted order as the instances, so the first
  // one carries marker 1.
  EXPECT_EQ(b.rows.previous_models[0].m[0], 1.0f);
  // A second call never merges into the first call's ranges.
  b.run({near}, false);
  EXPECT_EQ(b.ranges.opaque_static.size(), 3u);
}

TEST(SceneBatching, SkinnedAndOutlinedDrawsFillTheirOwnLists) {
  PreparedDraw outlined = draw_at(0, 1.0f, 4, kFeatureOutline);
  PreparedDraw suppressed = draw_at(1, 2.0f, 4, kFeatureOutline);
  // The flag takes away only the outline. The feature word is unchanged, so the draw still merges
  // with the outlined one into an opaque range of 2.
  suppressed.flags = kFlagNoOutline;
  PreparedDraw skinned = draw_at(2, 1.0f, 4, kFeatureOutline);
  skinned.skinned = 1;
  skinned.row.pose = {3, 0, 0, 0};
  Batched b;
  b.run({outlined, suppressed, skinned}, false);
  EXPECT_EQ(b.ranges.opaque_static, (std::vector<DrawRange>{{4, kFeatureOutline, 0, 2}}));
  // Outline rows are appended after the opaque ones, so the outline range starts at row 2 and
  // repeats the row of marker 0.
  EXPECT_EQ(b.ranges.outline_static, (std::vector<DrawRange>{{4, kFeatureOutline, 2, 1}}));
  EXPECT_EQ(markers(b.rows.instances), (std::vector<std::uint32_t>{0, 1, 0})) << "the outlined row twice";
  // Skinned rows live in a list of their own, so their ranges count from 0 again: opaque at 0,
  // outline at 1.
  EXPECT_EQ(b.ranges.opaque_skinned, (std::vector<DrawRange>{{4, kFeatureOutline, 0, 1}}));
  EXPECT_EQ(b.ranges.outline_skinned, (std::vector<DrawRange>{{4, kFeatureOutline, 1, 1}}));
  EXPECT_EQ(b.rows.skinned.size(), 2u);
  EXPECT_EQ(b.rows.skinned[0].pose[0], 3u);
  // On the GPU path the suppressed draw has no outline batch either.
  suppressed.gpu_culled = 1;
  Batched g;
  g.run({suppressed}, true);
  ASSERT_EQ(g.table.opaque.size(), 1u);
  EXPECT_EQ(g.table.opaque[0].has_outline, 0u);
  EXPECT_EQ(g.table.batches.size(), 1u);
}

TEST(SceneBatching, SortedSetsOrderByDepthAndKeepListOrderOnTies) {
  std::vector<PreparedDraw> draws;
  // The two draws at 2.0 form a tie, and -1.0 lies behind the eye. The open view does not cull
  // that one, so it is sorted as the nearest and comes last.
  for (const float depth : {2.0f, 8.0f, 2.0f, -1.0f, 5.0f}) {
    // The marker is the position in `draws` and keeps counting in the next loop, so the
    // transmissive draws carry 5, 6 and 7.
    PreparedDraw draw = draw_at(static_cast<std::uint32_t>(draws.size()), depth);
    draw.kind = DrawClass::translucent;
    draws.push_back(draw);
  }
  for (const float depth : {4.0f, 1.0f, 4.0f}) {
    PreparedDraw draw = draw_at(static_cast<std::uint32_t>(draws.size()), depth);
    draw.kind = DrawClass::transmissive;
    draws.push_back(draw);
  }
  Batched b;
  b.run(draws, false);
  // Transmissive first, near to far; then translucent, far to near; equal depths in list order.
  EXPECT_EQ(markers(b.rows.instances), (std::vector<std::uint32_t>{6, 5, 7, 1, 4, 0, 2, 3}));
  // The last two numbers are first row and count. All draws of a set share mesh and features, so
  // each set collapses into one range: rows 0 to 2, then 3 to 7.
  EXPECT_EQ(b.ranges.transmissive, (std::vector<SortedDrawRange>{{0, 1, 0, 0, 3}}));
  EXPECT_EQ(b.ranges.translucent, (std::vector<SortedDrawRange>{{0, 1, 0, 3, 5}}));
}

TEST(SceneBatching, ASortedSetTakesTheGpuPathOnlyWhenEveryDrawMay) {
  std::vector<PreparedDraw> draws;
  for (std::uint32_t i = 0; i < 3; ++i) {
    // Draws 0 and 1 have the same feature word and draw 2 another, so three candidates need two
    // pipeline keys, with indices 0, 0 and 1.
    PreparedDraw draw = draw_at(i, 1.0f + i, 1, i == 2 ? 0x40u : 0x48u);
    draw.kind = DrawClass::transmissive;
    draw.gpu_culled = 1;
    draws.push_back(draw);
  }
  Batched gpu;
  gpu.run(draws, true);
  const SortedCandidateSet& set = gpu.table.sets[0];
  ASSERT_EQ(set.candidates.size(), 3u);
  EXPECT_EQ(set.keys.size(), 2u);
  EXPECT_EQ(set.candidates[1].pipeline, 0u);
  EXPECT_EQ(set.candidates[2].pipeline, 1u);
  EXPECT_TRUE(gpu.ranges.transmissive.empty());

  // A single draw that may not be culled on the GPU sends the whole set to the CPU path, including
  // the two that could have stayed in the table.
  draws[1].gpu_culled = 0;
  Batched cpu;
  cpu.run(draws, true);
  EXPECT_TRUE(cpu.table.sets[0].candidates.empty());
  EXPECT_EQ(cpu.rows.instances.size(), 3u) << "the GPU-capable draws are batched on the CPU too";
}

TEST(SceneBatching, ANanSphereIsCulledOnTheCpuPath) {
  PreparedDraw nan_centre = draw_at(0, 1.0f);
  // The zero normals of the open view do not hide this, since 0 * NaN is NaN. A comparison with
  // NaN is false, so the visibility test must keep a sphere on a true comparison and not drop it
  // on one.
  nan_centre.centre.x = std::nanf("");
  PreparedDraw nan_radius = draw_at(1, 1.0f);
  nan_radius.radius = std::nanf("");
  PreparedDraw blended = nan_centre;
  blended.kind = DrawClass::translucent;
  Batched b;
  b.run({nan_centre, nan_radius, blended, draw_at(3, 1.0f)}, false);
  EXPECT_EQ(markers(b.rows.instances), (std::vector<std::uint32_t>{3}));
  // A plane that leaves a sphere just touching it keeps it.
  DrawView view = open_view();
  // This plane keeps z >= 0. The centre at -1 with radius 1 just reaches it (-1 + 1 = 0) and
  // stays; at -1.5 it falls short by 0.5 and is culled.
  view.planes[0] = {0.0f, 0.0f, 1.0f, 0.0f};
  EXPECT_TRUE(sphere_visible(view, {{0.0f, 0.0f, -1.0f}, 1.0f}));
  EXPECT_FALSE(sphere_visible(view, {{0.0f, 0.0f, -1.5f}, 1.0f}));
}

TEST(SceneBatching, ShadowCastersBatchAndCullRowsShareTheTable) {
  PreparedDraw a = draw_at(0, 1.0f, 2, 0x2);
  PreparedDraw b = draw_at(1, 1.0f, 2, 0x2);
  PreparedDraw c = draw_at(2, 1.0f, 1, 0x2);
  PreparedDraw excluded = draw_at(3, 1.0f);
  excluded.flags = kFlagNoShadow;
  const std::vector<PreparedDraw> draws = {a, b, c, excluded};
  std::vector<SortPair> casters;
  for (std::uint32_t i = 0; i < draws.size(); ++i) {
    // The pair stores the index into `draws`, not into `casters`, so `draws` must keep its order
    // until the batches are built. The excluded draw never enters the list.
    if (casts_shadow(draws[i])) casters.push_back({shadow_caster_key(draws[i]), i});
  }
  sort_draw_pairs(casters);
  std::vector<DrawRange> batches;
  DrawRowLists rows;
  build_static_shadow_batches(casters, draws, batches, rows);
  // Sorting puts c with mesh 1 first and then a and b side by side with mesh 2, so the latter
  // merge into one range of two rows starting at row 1.
  EXPECT_EQ(batches, (std::vector<DrawRange>{{1, 0x2, 0, 1}, {2, 0x2, 1, 2}}));
  GpuDrawTable table;
  // The table is still empty, so b gets slot 0 although its identity is 1; the row carries both
  // numbers.
  const ShadowCullRow row = shadow_cull_row(b, table, open_view());
  EXPECT_EQ(row.slot, 0u);
  EXPECT_EQ(row.identity, 1u);
  EXPECT_EQ(table.batches[row.batch].kind, static_cast<std::uint8_t>(BatchKind::shadow));
  EXPECT_EQ(table.batches[row.batch].count, 1u);
  EXPECT_EQ(table_slot(table, BatchKind::opaque, b, open_view()).slot, 0u) << "the camera reuses the row";
}

}  // namespace scene_batching_test
