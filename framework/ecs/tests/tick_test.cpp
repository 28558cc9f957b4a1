/*
 * Checks how ticks are compared and kept within a maximum age. Ages are measured back from a
 * current tick by subtraction that may wrap below zero. The first test picks between two ticks
 * with `newer_tick`; the second runs `check_ticks` on a one-row column and looks at the ticks of
 * its row and chunk.
 */
#include "framework/ecs/tick.h"

#include <gtest/gtest.h>

#include "framework/ecs/column.h"
#include "framework/math/transform.h"

namespace vesk_ecs {
namespace {

TEST(Ticks, NewerTickRule) {
  struct Case {
    const char* name;
    Tick candidate_age;
    Tick stored_age;
    bool candidate_wins;
  };
  // In the fourth case the candidate is three ticks younger, yet both ages exceed the maximum and
  // the stored tick stays.
  const Case cases[] = {
      {"stored age is capped at MAX_TICK_AGE", 10, 4000000000u, true},
      {"equal ages keep the stored tick", 500, 500, false},
      {"a younger candidate wins", 499, 500, true},
      {"a candidate older than MAX_TICK_AGE never wins", 3258167297u, 3258167300u, false},
      {"a candidate of exactly MAX_TICK_AGE loses to a capped stored tick", MAX_TICK_AGE, 4000000000u, false},
  };
  const Tick now = 1000;
  for (const Case& c : cases) {
    const Tick candidate = now - c.candidate_age;
    const Tick stored = now - c.stored_age;
    EXPECT_EQ(newer_tick(candidate, stored, now), c.candidate_wins ? candidate : stored) << c.name;
  }
}

TEST(Ticks, CheckTicksClampsOnlyTicksOlderThanTheMaximumAge) {
  // At this tick, 5 is 3258167297 old, one more than the maximum, and is raised to 6; tick 6 is
  // exactly at the limit and stays, as does 7.
  const Tick now = 3258167302u;
  for (const auto& [tick, expected] : {std::pair<Tick, Tick>{5, 6}, {6, 6}, {7, 7}}) {
    Column<vesk_math::Transform3d> column;
    column.push_row({}, tick, tick, tick);
    column.set_chunk_state_for_testing(0, {tick, 1});
    column.check_ticks(now);
    EXPECT_EQ(column.added_ticks()[0], expected) << tick;
    EXPECT_EQ(column.changed_ticks()[0], expected) << tick;
    EXPECT_EQ(column.chunk_states()[0], (ChunkState{expected, 1})) << tick;
    EXPECT_EQ(column.chunk_added_max()[0], expected) << tick;
    EXPECT_EQ(column.chunk_changed_max()[0], expected) << tick;
    EXPECT_EQ(column.pending(), 1) << tick;
  }
}

}  // namespace
}  // namespace vesk_ecs
