/*
 * Checks the tables and bytes that GPU culling is set up from, with no device created. Small
 * builders make batches, meshes and candidates; the setup functions turn them into indirect draw
 * arguments, packed candidate records and uniform blocks, and the tests read those back as raw
 * words at fixed byte offsets. An offset or word order asserted here is therefore a layout rule,
 * so a change of packing has to change these numbers too. The last tests cover the rule that
 * chooses which culling runs, the view direction fallback and the workgroup rounding.
 */
#include "framework/gpu_render/gpu_culling/occlusion_setup.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/gpu_render/frame_renderer/culling_graph_passes.h"
#include "framework/gpu_render/scene_draws/scene_draws_steps.h"
#include "framework/gpu_render/shadow_culling/shadow_cull_setup.h"

namespace {

using namespace vesk_render;

// Copies with memcpy because a byte span promises neither alignment nor an object of type T. There
// is no bounds check, so offset + sizeof(T) must lie within the bytes and T must be trivially
// copyable.
template <class T>
T setup_read(std::span<const std::byte> bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}
using Words = std::array<std::uint32_t, 4>;

BatchRow setup_batch(BatchKind kind, std::uint32_t mesh, std::uint32_t first_row, std::uint32_t count,
                     std::uint8_t skinned = 0) {
  return BatchRow{.mesh = mesh, .first_row = first_row, .count = count, .kind = static_cast<std::uint8_t>(kind),
                  .skinned = skinned};
}

// Each mesh gets base vertex 7, a value that is not zero, so a filled argument record can be told
// from a default one.
CullBatchMesh setup_mesh(std::uint32_t first_index, std::uint32_t count, bool u32 = false, bool morph = false) {
  return CullBatchMesh{.location = MeshLocation{.base_vertex = 7, .first_index = first_index, .index_count = count,
                                                .index_u32 = u32},
                       .morph = morph};
}

CandidateRecord setup_record(std::uint32_t batch, std::uint32_t slot, std::uint32_t pipeline = 0) {
  return CandidateRecord{.centre = {1, 2, 3}, .radius = 0.5f, .slot = slot, .batch = batch, .pipeline = pipeline};
}

// Batches: 0 opaque (rows 0..2), 1 outline (rows 0..1), 2 translucent, 3 opaque skinned.
struct OcclusionSetupCase : ::testing::Test {
  GpuDrawTable table;
  // Runs parallel to table.batches: entry i is the mesh of batch i, so both lists need the same
  // length and order.
  std::vector<CullBatchMesh> meshes{setup_mesh(0, 36), setup_mesh(36, 12), setup_mesh(48, 6, true), setup_mesh(54, 3)};
  void SetUp() override {
    table.batches = {setup_batch(BatchKind::opaque, 10, 0, 3), setup_batch(BatchKind::outline, 10, 3, 2),
                     setup_batch(BatchKind::translucent, 11, 0, 0), setup_batch(BatchKind::opaque, 12, 0, 1, 1)};
    // Names batch 0 for its own draw and batch 1 for its outline; the second candidate has no
    // outline, which gives the packing tests both cases.
    CandidateRecord outlined = setup_record(0, 4);
    outlined.has_outline = 1;
    outlined.outline_batch = 1;
    table.opaque = {outlined, setup_record(0, 5)};
  }
  OcclusionInputs inputs(bool first_instance) const {
    return OcclusionInputs{.table = &table, .meshes = meshes, .enabled = true, .first_instance = first_instance};
  }
};

TEST_F(OcclusionSetupCase, AnOutlinedCandidateNamesBothBatchesAndTheirFirstRows) {
  const OcclusionSetup setup = build_occlusion_setup(inputs(true));
  ASSERT_EQ(setup.candidate_count, 2u);
  // A candidate takes 48 bytes and the four floats of its sphere fill the first 16, so the integer
  // words start at 16. Here the second word is slot 4.
  EXPECT_EQ(setup_read<Words>(setup.candidates, 16), (Words{0, 4, 0, 0}));
  // The outline batch is stored plus one, so 0 can mean none: batch 1 gives 2, and the candidate
  // without an outline reads 0 below. The next two words are the first rows of the two batches, 0
  // and 3.
  EXPECT_EQ(setup_read<Words>(setup.candidates, 32), (Words{2, 0, 3, 0}));
  EXPECT_EQ(setup_read<Words>(setup.candidates, 48 + 32), (Words{0, 0, 0, 0}));
  EXPECT_TRUE(setup.active);
}

TEST_F(OcclusionSetupCase, FirstInstanceOnlyWhereTheDeviceHasItAndNeverForSortedBatches) {
  const OcclusionSetup with = build_occlusion_setup(inputs(true));
  ASSERT_EQ(with.args.size(), 4u);
  // The order is index count, instance count, first index, base vertex, first instance. Batch 1
  // has 12 indices from 36 on and its rows start at 3; the instance count starts at 0.
  EXPECT_EQ(with.args[1], (IndirectDrawArgs{12, 0, 36, 7, 3}));
  EXPECT_EQ(with.args[2].first_instance, 0u);
  const OcclusionSetup without = build_occlusion_setup(inputs(false));
  for (const IndirectDrawArgs& args : without.args) EXPECT_EQ(args.first_instance, 0u);
  // One flag per batch, in batch order: 1 falls on the opaque batches 0 and 3, 0 on the outline
  // and the translucent one.
  EXPECT_EQ(std::vector<std::uint8_t>(with.draw_flags), (std::vector<std::uint8_t>{1, 0, 0, 1}));
}

TEST_F(OcclusionSetupCase, ABatchWhoseMeshIsMissingKeepsItsPlaceAndDrawsNothing) {
  // An empty mesh must not shorten the list, because candidates name batches by index. Batch 1
  // becomes an all-default draw, while batch 3 is still found at index 3.
  meshes[1] = CullBatchMesh{};
  const OcclusionSetup setup = build_occlusion_setup(inputs(true));
  ASSERT_EQ(setup.args.size(), 4u);
  EXPECT_EQ(setup.args[1], IndirectDrawArgs{});
  EXPECT_EQ(setup.args[3], (IndirectDrawArgs{3, 0, 54, 7, 0}));
}

TEST_F(OcclusionSetupCase, ASortedSetOfThreeEntriesOverTwoPipelinesGetsSixDrawsAfterTheBatches) {
  // Uses set 1 and leaves set 0 empty, so the spans and block offsets below also show that the
  // set's index is respected.
  SortedCandidateSet& set = table.sets[1];
  set.keys = {gpu_table::PipelineKey::of(0, 0, 1), gpu_table::PipelineKey::of(0, 0, 2)};
  set.candidates = {setup_record(2, 0, 0), setup_record(2, 1, 1), setup_record(2, 2, 0)};
  const OcclusionSetup setup = build_occlusion_setup(inputs(true));
  EXPECT_EQ(setup.pipelines[1].size(), 2u);
  const SortedSpan& span = setup.sorted[1];
  // The set's candidates follow the two opaque ones, so its three occupy 2, 3 and 4, with the end
  // exclusive.
  EXPECT_EQ(span.first_candidate, 2u);
  EXPECT_EQ(span.end_candidate, 5u);
  EXPECT_EQ(span.first_draw, 4u);
  EXPECT_EQ(span.pipelines, 2u);
  // The opaque batches fill 3 + 2 static rows and 1 skinned row; the set's rows follow.
  EXPECT_EQ(span.first_static_row, 5u);
  EXPECT_EQ(span.first_skinned_row, 1u);
  // 4 batches + 3 candidates × 2 pipelines = 10. Each pair of entry and pipeline has its own draw,
  // and the flags list grows with the arguments.
  EXPECT_EQ(setup.args.size(), 10u);
  EXPECT_EQ(setup.draw_flags.size(), 10u);
  for (std::size_t i = 4; i < 10; ++i) EXPECT_EQ(setup.args[i], IndirectDrawArgs{});
  // Translucent candidates: flags bits 1-2 = 2; ids.z names the pipeline in the set.
  EXPECT_EQ(setup_read<Words>(setup.candidates, 3 * 48 + 16), (Words{2, 1, 1, 0}));
  EXPECT_EQ(setup_read<Words>(setup.candidates, 3 * 48 + 32), (Words{0, 4, 0, 0}));
  const std::span<const std::byte> block = setup.blocks[0];
  // The block repeats the span for the shader. Set 1 lies 16 bytes into each table: candidates 2
  // to 5, first draw 4 and 2 pipelines at 240, then first rows 5 and 1 at 272.
  EXPECT_EQ(setup_read<Words>(block, 224 + 16), (Words{2, 5, 4, 2}));
  EXPECT_EQ(setup_read<Words>(block, 256 + 16), (Words{5, 1, 1, 0}));
}

TEST_F(OcclusionSetupCase, PhaseOneTrustsOnlyAPyramidKeptFromLastFrame) {
  struct Row {
    OcclusionPyramid pyramid;
    Words phase1, phase2;
  };
  // In the words at byte 160 the second is the phase, the third says whether the pyramid may be
  // tested, the fourth is its mip count. Phase one needs a kept pyramid with recorded history;
  // phase two accepts one that was not kept. Without a pyramid or its history both phases read 0
  // and a mip count of 1.
  const Row rows[] = {
      {{}, {2, 1, 0, 1}, {2, 2, 0, 1}},
      {{.exists = true, .kept = false, .history_recorded = true, .mips = 4, .width = 8, .height = 6},
       {2, 1, 0, 4},
       {2, 2, 1, 4}},
      {{.exists = true, .kept = true, .history_recorded = true, .mips = 4, .width = 8, .height = 6},
       {2, 1, 1, 4},
       {2, 2, 1, 4}},
      {{.exists = true, .kept = true, .history_recorded = false, .mips = 4, .width = 8, .height = 6},
       {2, 1, 0, 1},
       {2, 2, 0, 1}},
  };
  for (const Row& row : rows) {
    OcclusionInputs in = inputs(true);
    in.pyramid = row.pyramid;
    const OcclusionSetup setup = build_occlusion_setup(in);
    EXPECT_EQ(setup_read<Words>(setup.blocks[0], 160), row.phase1);
    EXPECT_EQ(setup_read<Words>(setup.blocks[1], 160), row.phase2);
  }
}

TEST_F(OcclusionSetupCase, IndicesPastTheListsStopTheProgram) {
  // Starts each case from a fresh copy of the fixture's table, so exactly one index is out of
  // range: batch 4 of 4, outline batch 9, then pipeline 1 in a set with a single key.
  GpuDrawTable bad = table;
  bad.opaque[1].batch = 4;
  EXPECT_DEATH(build_occlusion_setup(OcclusionInputs{.table = &bad, .meshes = meshes}), "gpu_culling");
  bad = table;
  bad.opaque[0].outline_batch = 9;
  EXPECT_DEATH(build_occlusion_setup(OcclusionInputs{.table = &bad, .meshes = meshes}), "gpu_culling");
  bad = table;
  bad.sets[0].candidates = {setup_record(2, 0, 1)};
  bad.sets[0].keys = {gpu_table::PipelineKey::of(0, 0, 1)};
  EXPECT_DEATH(build_occlusion_setup(OcclusionInputs{.table = &bad, .meshes = meshes}), "gpu_culling");
}

TEST(ShadowCullSetup, OnlyKindFourBatchesGetArgumentsAndRowsAndNoViewsStillWriteOneBlock) {
  const std::vector<BatchRow> batches = {setup_batch(BatchKind::opaque, 1, 0, 2),
                                         setup_batch(BatchKind::shadow, 1, 0, 3),
                                         setup_batch(BatchKind::shadow, 2, 0, 1, 1)};
  const std::vector<CullBatchMesh> meshes = {setup_mesh(0, 6), setup_mesh(0, 6), setup_mesh(6, 9)};
  ShadowCullRow row{.sphere = {0, 0, 0, 1}, .slot = 8, .batch = 2, .skinned = 1};
  const std::vector<ShadowCullRow> rows = {row};
  const ShadowCullSetup setup = build_shadow_cull_setup(
      ShadowCullInputs{.batches = batches, .meshes = meshes, .rows = rows, .view_stride = 256, .first_instance = true});
  // Lists batch indices, leaving out the opaque batch 0. The argument template is indexed by
  // position in this list, so batch 2 is found at template index 1.
  EXPECT_EQ(setup.shadow_batches, (std::vector<std::uint32_t>{1, 2}));
  ASSERT_EQ(setup.arg_template.size(), 2u);
  EXPECT_EQ(setup.arg_template[1], (IndirectDrawArgs{9, 0, 6, 7, 0}));
  EXPECT_EQ(setup_read<Words>(setup.candidates, 16), (Words{1, 8, 0, 1}));
  // With no planes given, one zeroed block of view_stride bytes is still written, although the
  // view count stays 0.
  EXPECT_EQ(setup.views, std::vector<std::byte>(256, std::byte{0}));
  EXPECT_EQ(setup.view_count, 0u);
  // Static and skinned rows are summed apart over the shadow batches alone: 3 and 1. The opaque
  // batch's 2 rows do not count.
  EXPECT_EQ(shadow_output_rows(batches), (std::array<std::uint32_t, 2>{3, 1}));

  const std::vector<vesk_math::FrustumPlanes> planes(2, vesk_math::FrustumPlanes{});
  const ShadowCullSetup two =
      build_shadow_cull_setup(ShadowCullInputs{.batches = batches, .meshes = meshes, .rows = rows, .planes = planes,
                                               .view_stride = 256});
  // Views are placed view_stride apart, so two take 2 × 256 = 512 bytes and the second begins at
  // 256.
  ASSERT_EQ(two.views.size(), 512u);
  EXPECT_EQ(setup_read<Words>(two.views, 256 + 96), (Words{1, 0, 0, 0}));

  // Valid batches are 0 to 2, so 3 is the first index past the end. The earlier rows vector holds
  // its own copy and still names batch 2.
  row.batch = 3;
  const std::vector<ShadowCullRow> past = {row};
  EXPECT_DEATH(build_shadow_cull_setup(ShadowCullInputs{.batches = batches, .meshes = meshes, .rows = past}),
               "gpu_culling");
}

TEST(GpuCullingChoiceRule, OcclusionNeedsEveryFactAndShadowsNeedObjectsAndAView) {
  struct Row {
    GpuCullingFacts facts;
    bool occlusion, shadows;
  };
  // Shadows do not depend on the switch: the third row has it off and still culls for its two
  // views. The last row has views but no culling objects, which turns both off.
  const Row rows[] = {
      {{.switch_on = true, .culling_objects = true, .pyramid_state = true, .shadow_views = 1}, true, true},
      {{.capture = true, .switch_on = true, .culling_objects = true, .pyramid_state = true}, false, false},
      {{.switch_on = false, .culling_objects = true, .pyramid_state = true, .shadow_views = 2}, false, true},
      {{.switch_on = true, .culling_objects = true, .pyramid_state = false}, false, false},
      {{.switch_on = true, .culling_objects = false, .pyramid_state = true, .shadow_views = 3}, false, false},
  };
  for (const Row& row : rows) {
    const GpuCullingChoice choice = decide_gpu_culling(row.facts);
    EXPECT_EQ(choice.occlusion, row.occlusion);
    EXPECT_EQ(choice.shadows, row.shadows);
  }
}

}  // namespace

namespace {

TEST(ViewCullForward, UnitTowardsTheTargetAndMinusZWithoutADirection) {
  using vesk_math::Vec3;
  // Equal eye and target give a zero difference that cannot be normalised, hence the fixed -Z. In
  // the next case (0, 4, 0) is divided by its length 4.
  EXPECT_EQ(vesk_render::view_cull_forward(Vec3{1, 2, 3}, Vec3{1, 2, 3}), (Vec3{0, 0, -1}));
  EXPECT_EQ(vesk_render::view_cull_forward(Vec3{0, 0, 0}, Vec3{0, 4, 0}), (Vec3{0, 1, 0}));
}

}  // namespace

namespace {

TEST(PrepassCulling, WorkgroupsOfSixtyFourAndCounterSlotsOfBothPhases) {
  using vesk_render::occlusion_counters_size;
  using vesk_render::occlusion_cull_workgroups;
  // Rounds up to whole groups of 64: one candidate beyond 64 needs a second group, and zero
  // candidates dispatch none.
  EXPECT_EQ(occlusion_cull_workgroups(65), 2u);
  EXPECT_EQ(occlusion_cull_workgroups(64), 1u);
  EXPECT_EQ(occlusion_cull_workgroups(0), 0u);
  EXPECT_EQ(occlusion_counters_size(3), 128u);
  EXPECT_EQ(occlusion_counters_size(1), 64u);
}

}  // namespace
