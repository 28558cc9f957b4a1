/*
 * Follows culling results from raw draw records to published statistics: first the sum over the
 * record words, then the object that delivers it after a GPU readback. A flag is claimed before a
 * readback begins and must be 0 again once it ends, whether it succeeded, failed or was dropped.
 * The results land in two shared slots, which the tests keep alive themselves so they can inspect
 * them after the readback object is gone.
 */
#include "framework/gpu_render/cull_counter_readback.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;

// One draw record per batch and phase: index count, instance count, then three words not summed.
std::vector<std::uint32_t> records(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& draws) {
  std::vector<std::uint32_t> words;
  for (const auto& [indices, instances] : draws) words.insert(words.end(), {indices, instances, 7, 7, 7});
  return words;
}

TEST(CullCounts, SumsTheSelectedBatchesOfBothPhases) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> words;
    std::uint32_t batches;
    std::vector<bool> selection;
    CullStats stats;
  };
  // Records of phase 1 come first, one per batch, then those of phase 2. In "both phases", {6, 1}
  // and {3, 2} give 2 + 2 triangles and 1 + 2 instances; {9, 3} and {0, 1} give 9 triangles and 3
  // + 1 instances. The selection goes by batch index in both phases, and batches it has no entry
  // for are counted.
  const Case cases[] = {
      {"no batches", records({{30, 4}}), 0, {}, {.passed_along = 9}},
      {"5 indices, 2 instances: 2 triangles", records({{5, 2}, {0, 0}}), 1, {}, {2, 9, 2, 0}},
      {"both phases", records({{6, 1}, {3, 2}, {9, 3}, {0, 1}}), 2, {}, {2 + 2 + 9, 9, 3, 4}},
      {"an unselected batch adds nothing", records({{6, 1}, {3, 2}, {9, 3}, {0, 1}}), 2, {false}, {2 + 0, 9, 2, 1}},
      {"batches past the selection count", records({{6, 1}, {3, 2}, {9, 3}, {3, 1}}), 2, {true}, {14, 9, 3, 4}},
      {"words past the range read as 0", records({{6, 1}, {3, 2}}), 2, {}, {4, 9, 3, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cull_counts(c.words, c.batches, c.selection, 9), c.stats) << c.name;
  }
}

TEST(CullCounterReadback, AFailureOrADropKeepsThePreviousStatisticsAndClearsTheFlag) {
  const CullStats previous{100, 1, 2, 3};
  // Two ways to end without data: an explicit failed completion, and destruction with no
  // completion at all.
  for (bool drop : {false, true}) {
    auto flag = std::make_shared<InFlightFlag>(0);
    auto stats = std::make_shared<CullStatsSlot>();
    auto totals = std::make_shared<CullTotalsSlot>();
    stats->stats = previous;
    totals->totals = CullTotals{5, 100};
    ASSERT_TRUE(try_begin_cull_readback(*flag));
    EXPECT_FALSE(try_begin_cull_readback(*flag));  // one readback at a time
    {
      CullCounterReadback readback({.in_flight = flag,
                                    .buffer = {},
                                    .phase_bytes = 20,
                                    .batch_count = 1,
                                    .selection = nullptr,
                                    .passed_along = 0,
                                    .stats = stats,
                                    .totals = totals});
      // When `drop` is set, leaving this scope is what ends the readback, so the checks below must
      // stay outside it.
      if (!drop) readback.complete(false);
    }
    EXPECT_EQ(flag->load(), 0);
    EXPECT_EQ(stats->stats, previous);
    EXPECT_EQ(totals->totals, (CullTotals{5, 100}));
  }
}

TEST(CullCounterReadback, AMappedReadbackFillsBothReceivers) {
  VESK_CONTEXT_OR_END(context, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  const std::vector<std::uint32_t> words = records({{6, 2}, {30, 1}});  // phase 1, then phase 2
  // With one batch a phase is a single record of five words, 20 bytes, and the buffer holds two
  // phases.
  const std::uint64_t phase_bytes = 5 * sizeof(std::uint32_t);
  auto counters = context.device.create_buffer(
      {"cull-counters", c::buffer_usage::MapRead | c::buffer_usage::CopyDst, 2 * phase_bytes});
  ASSERT_TRUE(counters);
  context.device.write_buffer(*counters, 0, std::as_bytes(std::span(words)));
  // B = 0 sums nothing and still marks the statistics set.
  const std::pair<std::uint32_t, CullStats> cases[] = {
      {1, {.triangles = 4 + 10, .passed_along = 42, .phase1_instances = 2, .phase2_instances = 1}},
      {0, {.triangles = 0, .passed_along = 42, .phase1_instances = 0, .phase2_instances = 0}},
  };
  for (const auto& [batches, expected] : cases) {
    // Both cases map the same buffer, so an iteration must see its flag return to 0 before the
    // next readback starts.
    auto flag = std::make_shared<InFlightFlag>(0);
    auto stats = std::make_shared<CullStatsSlot>();
    auto totals = std::make_shared<CullTotalsSlot>();
    ASSERT_TRUE(try_begin_cull_readback(*flag));
    // Ownership of the readback moves into the call, which leaves the flag as the test's only sign
    // of completion. The empty selection leaves batch 0 counted.
    start_cull_counter_readback(std::make_unique<CullCounterReadback>(CullCounterReadback::Parts{
                                    .in_flight = flag,
                                    .buffer = *counters,
                                    .phase_bytes = phase_bytes,
                                    .batch_count = batches,
                                    .selection = std::make_shared<const std::vector<bool>>(),
                                    .passed_along = 42,
                                    .stats = stats,
                                    .totals = totals}),
                                *counters, phase_bytes);
    while (flag->load(std::memory_order_acquire) != 0) ASSERT_TRUE(device_poll(context));
    std::lock_guard lock(stats->mutex);
    EXPECT_EQ(stats->stats, expected);
    std::lock_guard totals_lock(totals->mutex);
    // Totals pair the instances of both phases with the triangles: for one batch 2 + 1 = 3
    // instances and 6 / 3 * 2 + 30 / 3 * 1 = 14 triangles.
    EXPECT_EQ(totals->totals,
              (CullTotals{expected.phase1_instances + expected.phase2_instances, expected.triangles}));
  }
}

}  // namespace
