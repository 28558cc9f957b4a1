#include "framework/ecs/column.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/ecs/tests/test_fragments.h"
#include "framework/math/transform.h"

namespace vesk_ecs {
namespace {

using vesk_math::Transform3d;

// The same scripts run on a column of values and on a zero-sized one: their tick work must agree.
// Each row's value carries its push number in translation.x, so moves of values can be followed.
struct TransformColumn {
  std::unique_ptr<ErasedColumn> boxed = Column<Transform3d>::new_boxed();
  Column<Transform3d>& column() { return static_cast<Column<Transform3d>&>(*boxed); }
  void push(Tick added, Tick changed, Tick now) {
    Transform3d value;
    value.translation.x = static_cast<float>(column().len());
    column().push_row(value, added, changed, now);
  }
  std::optional<float> tag(std::size_t row) { return column().data()[row].translation.x; }
};

struct MarkerColumn {
  std::unique_ptr<ErasedColumn> boxed = ZstColumn::new_boxed<tests::Marker>();
  ZstColumn& column() { return static_cast<ZstColumn&>(*boxed); }
  void push(Tick added, Tick changed, Tick now) { column().push_row(added, changed, now); }
  std::optional<float> tag(std::size_t) { return std::nullopt; }
};

template <class C>
class ColumnScripts : public ::testing::Test {
 protected:
  void fill(std::size_t rows, Tick added, Tick changed, Tick now) {
    for (std::size_t i = 0; i < rows; ++i) store.push(added, changed, now);
  }
  C store;
};

using ColumnKinds = ::testing::Types<TransformColumn, MarkerColumn>;
TYPED_TEST_SUITE(ColumnScripts, ColumnKinds);

TYPED_TEST(ColumnScripts, RemovingTheLastRowDoesNoTickWork) {
  auto& column = this->store.column();
  this->fill(3, 100, 200, 300);
  column.set_chunk_state_for_testing(0, {900, 1});
  column.swap_remove(2, 1000);
  EXPECT_EQ(column.len(), 2u);
  EXPECT_EQ(std::vector<Tick>(column.changed_ticks().begin(), column.changed_ticks().end()),
            (std::vector<Tick>{200, 200}));
  EXPECT_EQ(column.chunk_states()[0], (ChunkState{900, 1}));
  EXPECT_EQ(column.chunk_added_max()[0], 100u);
  EXPECT_EQ(column.chunk_changed_max()[0], 300u);
}

TYPED_TEST(ColumnScripts, RemovingARowFrom257CutsTheChunkArrays) {
  auto& column = this->store.column();
  this->fill(257, 100, 100, 100);
  EXPECT_EQ(column.chunk_states().size(), 2u);
  EXPECT_EQ(column.chunk_added_max().size(), 2u);
  EXPECT_EQ(column.chunk_changed_max().size(), 2u);
  column.swap_remove(10, 1000);
  EXPECT_EQ(column.len(), 256u);
  EXPECT_EQ(column.chunk_states().size(), 1u);
  EXPECT_EQ(column.chunk_added_max().size(), 1u);
  EXPECT_EQ(column.chunk_changed_max().size(), 1u);
}

TYPED_TEST(ColumnScripts, RemovingRowZeroMovesTheLastRowWithItsTicks) {
  auto& column = this->store.column();
  this->fill(256, 100, 100, 100);
  this->store.push(900, 950, 1000);
  column.swap_remove(0, 1000);
  EXPECT_EQ(column.len(), 256u);
  EXPECT_EQ(column.added_ticks()[0], 900u);
  EXPECT_EQ(column.changed_ticks()[0], 950u);
  EXPECT_EQ(column.chunk_added_max()[0], 900u);
  EXPECT_EQ(column.chunk_changed_max()[0], 950u);
  if (auto tag = this->store.tag(0)) {
    EXPECT_EQ(*tag, 256.0f);
  }
}

TYPED_TEST(ColumnScripts, AppendingRow256OpensASecondChunk) {
  auto& column = this->store.column();
  this->fill(256, 100, 100, 100);
  this->store.push(700, 600, 1000);
  ASSERT_EQ(column.chunk_states().size(), 2u);
  EXPECT_EQ(column.chunk_states()[1], (ChunkState{0, 0}));
  EXPECT_EQ(column.chunk_added_max()[1], 700u);
  EXPECT_EQ(column.chunk_changed_max()[1], 1000u);
}

TYPED_TEST(ColumnScripts, AppendingRow255FlushesThePendingChunkFirst) {
  auto& column = this->store.column();
  this->fill(255, 100, 100, 100);
  column.set_chunk_state_for_testing(0, {900, 1});
  this->store.push(50, 50, 1000);
  EXPECT_EQ(column.changed_ticks()[0], 900u);
  EXPECT_EQ(column.changed_ticks()[254], 900u);
  EXPECT_EQ(column.changed_ticks()[255], 50u);
  EXPECT_EQ(column.changed_tick_at(255, 1000), 50u);
  EXPECT_EQ(column.chunk_states()[0], (ChunkState{900, 0}));
}

TYPED_TEST(ColumnScripts, PushKeepsAnOlderChangedTickButRaisesTheChunkMaximumToNow) {
  auto& column = this->store.column();
  this->store.push(10, 20, 1000);
  EXPECT_EQ(column.added_ticks()[0], 10u);
  EXPECT_EQ(column.changed_ticks()[0], 20u);
  EXPECT_EQ(column.chunk_added_max()[0], 10u);
  EXPECT_EQ(column.chunk_changed_max()[0], 1000u);
}

TYPED_TEST(ColumnScripts, PendingChunkCountsOnlyWhenNewerAndWritesNothing) {
  auto& column = this->store.column();
  this->fill(2, 500, 500, 500);
  column.set_chunk_state_for_testing(0, {400, 1});
  EXPECT_EQ(column.changed_tick_at(0, 1000), 500u);
  column.set_chunk_state_for_testing(0, {600, 1});
  EXPECT_EQ(column.changed_tick_at(0, 1000), 600u);
  EXPECT_EQ(column.changed_ticks()[0], 500u);
  EXPECT_EQ(column.chunk_states()[0], (ChunkState{600, 1}));
}

TYPED_TEST(ColumnScripts, MoveRowCarriesTheAddedAndEffectiveChangedTick) {
  auto& source = this->store.column();
  TypeParam destination_store;
  auto& destination = destination_store.column();
  destination_store.push(50, 50, 100);
  this->store.push(300, 400, 500);
  this->store.push(310, 410, 500);
  this->store.push(320, 420, 500);
  source.set_chunk_state_for_testing(0, {800, 1});

  source.move_row(1, destination, 1000);

  ASSERT_EQ(destination.len(), 2u);
  EXPECT_EQ(destination.added_ticks()[1], 310u);
  EXPECT_EQ(destination.changed_ticks()[1], 800u);
  EXPECT_EQ(destination.chunk_changed_max()[0], 1000u);
  if (auto tag = destination_store.tag(1)) {
    EXPECT_EQ(*tag, 1.0f);
  }
  ASSERT_EQ(source.len(), 2u);
  // The last row filled the hole with its effective tick, and the chunk was flushed on the way.
  EXPECT_EQ(source.added_ticks()[1], 320u);
  EXPECT_EQ(source.changed_ticks()[1], 800u);
  EXPECT_EQ(source.changed_ticks()[0], 800u);
  EXPECT_EQ(source.chunk_changed_max()[0], 800u);
  if (auto tag = this->store.tag(1)) {
    EXPECT_EQ(*tag, 2.0f);
  }
}

// A column with a pending mark appends through its slower path: there too a chunk's added maximum
// is the newest added tick of its rows, whichever order the rows arrive in.
TYPED_TEST(ColumnScripts, AppendsToAMarkedColumnKeepTheNewestAddedTickAsTheChunkMaximum) {
  struct Case {
    Tick first;
    Tick second;
  };
  for (const Case c : {Case{700, 300}, Case{300, 700}}) {
    TypeParam store;
    auto& column = store.column();
    column.mark_pending();
    store.push(c.first, c.first, 1000);
    store.push(c.second, c.second, 1000);
    EXPECT_EQ(column.chunk_added_max()[0], 700u) << c.first << " then " << c.second;
    EXPECT_EQ(column.chunk_changed_max()[0], 1000u) << c.first << " then " << c.second;
  }
}

TYPED_TEST(ColumnScripts, ClearKeepsThePendingFlagUntilTheNextFlush) {
  auto& column = this->store.column();
  this->fill(3, 100, 100, 100);
  column.mark_pending();
  column.clear();
  EXPECT_EQ(column.len(), 0u);
  EXPECT_TRUE(column.chunk_states().empty());
  EXPECT_TRUE(column.chunk_added_max().empty());
  EXPECT_TRUE(column.chunk_changed_max().empty());
  EXPECT_EQ(column.pending(), 1);
  column.flush_pending(1000);
  EXPECT_EQ(column.pending(), 0);
  this->store.push(1, 2, 3);
  EXPECT_EQ(column.len(), 1u);
}

TYPED_TEST(ColumnScripts, FlushPendingMaterialisesEveryPendingChunk) {
  auto& column = this->store.column();
  this->fill(300, 100, 100, 100);
  column.set_chunk_state_for_testing(0, {700, 1});
  column.set_chunk_state_for_testing(1, {50, 1});
  column.flush_pending(1000);
  EXPECT_EQ(column.pending(), 0);
  EXPECT_EQ(column.changed_ticks()[255], 700u);
  EXPECT_EQ(column.changed_ticks()[256], 100u);
  EXPECT_EQ(column.chunk_states()[1], (ChunkState{50, 0}));
}

// A chunk emptied while it held a mark keeps nothing of it when a row opens it again, by an append
// or a move, with or without marks left in the column (a flush passes over the emptied chunk).
TYPED_TEST(ColumnScripts, AChunkOpenedAgainStartsWithoutTheMarkItWasEmptiedWith) {
  struct Case {
    const char* name;
    bool flushed;
    bool moved_in;
  };
  for (const Case c : {Case{"append, marks left", false, false}, Case{"append, flushed", true, false},
                       Case{"move in, marks left", false, true}, Case{"move in, flushed", true, true}}) {
    SCOPED_TRACE(c.name);
    TypeParam store;
    auto& column = store.column();
    for (int i = 0; i < 257; ++i) store.push(100, 100, 100);
    column.set_chunk_state_for_testing(1, {900, 1});
    column.swap_remove(256, 1000);
    if (c.flushed) column.flush_pending(1000);
    TypeParam other;
    other.push(300, 400, 1000);
    if (c.moved_in) {
      other.column().move_row(0, column, 1000);
    } else {
      store.push(300, 400, 1000);
    }
    ASSERT_EQ(column.chunk_states().size(), 2u);
    EXPECT_EQ(column.chunk_states()[1], (ChunkState{0, 0}));
    EXPECT_EQ(column.chunk_added_max()[1], 300u);
    EXPECT_EQ(column.chunk_changed_max()[1], 1000u);
    EXPECT_EQ(column.changed_tick_at(256, 1000), 400u);
  }
}

// Growing carries the entries of a chunk not yet full: its mark and its maxima.
TYPED_TEST(ColumnScripts, GrowingKeepsTheMarkAndMaximaOfAPartlyFilledChunk) {
  auto& column = this->store.column();
  this->fill(8, 500, 500, 500);
  column.set_chunk_state_for_testing(0, {900, 1});
  // The ninth row grows the column, then flushes the chunk's mark before it lands.
  this->store.push(100, 100, 1000);
  EXPECT_EQ(column.chunk_states()[0], (ChunkState{900, 0}));
  EXPECT_EQ(column.changed_ticks()[0], 900u);
  EXPECT_EQ(column.changed_ticks()[8], 100u);
  EXPECT_EQ(column.chunk_added_max()[0], 500u);
}

// The tick arrays of a column without chunk marks, kept by the plain rule: every append and every
// row moved into a hole merges its ticks into its chunk's maxima with newer_tick, an append sets
// the changed maximum to `now`, and an overwrite stores its tick into both.
struct ColumnTickModel {
  std::vector<Tick> added, changed, added_max, changed_max;
  void push(Tick a, Tick c, Tick now) {
    const std::size_t chunk = added.size() / CHUNK_ROWS;
    if (added.size() % CHUNK_ROWS == 0) {
      added_max.push_back(a);
      changed_max.push_back(now);
    } else {
      added_max[chunk] = newer_tick(a, added_max[chunk], now);
      changed_max[chunk] = now;
    }
    added.push_back(a);
    changed.push_back(c);
  }
  void swap_remove(std::size_t row, Tick now) {
    const std::size_t last = added.size() - 1;
    if (row != last) {
      const std::size_t chunk = row / CHUNK_ROWS;
      added_max[chunk] = newer_tick(added[last], added_max[chunk], now);
      changed_max[chunk] = newer_tick(changed[last], changed_max[chunk], now);
      added[row] = added[last];
      changed[row] = changed[last];
    }
    added.pop_back();
    changed.pop_back();
    const std::size_t chunks = (added.size() + CHUNK_ROWS - 1) / CHUNK_ROWS;
    if (last % CHUNK_ROWS == 0 && added_max.size() > chunks) {
      added_max.resize(chunks);
      changed_max.resize(chunks);
    }
  }
  void set(std::size_t row, Tick tick) {
    changed[row] = tick;
    changed_max[row / CHUNK_ROWS] = tick;
  }
};

void expect_column_matches_model(const ColumnTicks& column, const ColumnTickModel& model, std::size_t step) {
  ASSERT_EQ(column.len(), model.added.size()) << "step " << step;
  EXPECT_TRUE(std::equal(model.added.begin(), model.added.end(), column.added_ticks().begin())) << "step " << step;
  EXPECT_TRUE(std::equal(model.changed.begin(), model.changed.end(), column.changed_ticks().begin())) << "step " << step;
  EXPECT_EQ(std::vector<Tick>(column.chunk_added_max().begin(), column.chunk_added_max().end()), model.added_max)
      << "step " << step;
  EXPECT_EQ(std::vector<Tick>(column.chunk_changed_max().begin(), column.chunk_changed_max().end()),
            model.changed_max)
      << "step " << step;
}

// Row moves skip the merge into a chunk maximum that already holds `now`; every maximum must still
// be what the plain rule gives, whether the maximum is `now`, older, newer than a row (after an
// overwrite with an older tick), or the candidate is beyond the age limit.
TEST(Column, ChunkMaximaFollowThePlainRuleThroughMovesRemovalsAndAppends) {
  enum class Op { Push, Remove, MoveOut, MoveIn, Set };
  struct Step {
    Op op;
    std::size_t row;  // Push / MoveIn: ignored; Remove / MoveOut / Set: taken modulo the row count
    Tick a, c, now;
  };
  constexpr Tick kAncient = 5;  // older than MAX_TICK_AGE at the later `now`s
  const Tick late = kAncient + MAX_TICK_AGE + 100;
  struct Script {
    const char* name;
    std::size_t rows;  // pushed first at ticks (10, 10, now 10)
    std::vector<Step> steps;
  };
  const std::vector<Script> scripts = {
      {"same tick: maxima already now", 3, {{Op::Remove, 0, 0, 0, 10}, {Op::MoveOut, 0, 0, 0, 10}, {Op::Push, 0, 9, 9, 10}}},
      {"later tick: hole in an old chunk takes a newer row", 300,
       {{Op::Push, 0, 40, 50, 60}, {Op::Remove, 3, 0, 0, 70}, {Op::MoveOut, 7, 0, 0, 70}, {Op::Remove, 0, 0, 0, 80}}},
      {"overwrite with an older tick, then a same-chunk move raises it", 5,
       {{Op::Set, 4, 0, 30, 40}, {Op::Set, 1, 0, 20, 40}, {Op::Remove, 0, 0, 0, 40}, {Op::MoveOut, 0, 0, 0, 40}}},
      {"maximum equals now, candidate older", 4, {{Op::Set, 0, 0, 50, 50}, {Op::Remove, 0, 0, 0, 50}}},
      {"candidate beyond the age limit", 3,
       {{Op::Push, 0, kAncient, kAncient, kAncient}, {Op::Remove, 0, 0, 0, late}, {Op::MoveIn, 0, kAncient, kAncient, late}}},
      {"removals across the chunk boundary cut and reopen", 257,
       {{Op::Remove, 256, 0, 0, 20}, {Op::Push, 0, 20, 20, 20}, {Op::MoveOut, 0, 0, 0, 30}, {Op::Push, 0, 25, 25, 30},
        {Op::Remove, 100, 0, 0, 30}, {Op::MoveIn, 0, 15, 12, 30}}},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    Column<tests::Slot<0>> column;
    Column<tests::Slot<0>> other;
    ColumnTickModel model;
    ColumnTickModel other_model;
    for (std::size_t i = 0; i < script.rows; ++i) {
      column.push_row({float(i)}, 10, 10, 10);
      model.push(10, 10, 10);
    }
    // A few rows to move in from.
    for (int i = 0; i < 4; ++i) {
      other.push_row({-1.0f}, 10, 10, 10);
      other_model.push(10, 10, 10);
    }
    for (std::size_t step = 0; step < script.steps.size(); ++step) {
      const Step& s = script.steps[step];
      const std::size_t row = model.added.empty() ? 0 : s.row % model.added.size();
      switch (s.op) {
        case Op::Push:
          column.push_row({}, s.a, s.c, s.now);
          model.push(s.a, s.c, s.now);
          break;
        case Op::Remove:
          column.swap_remove(row, s.now);
          model.swap_remove(row, s.now);
          break;
        case Op::MoveOut:
          other_model.push(model.added[row], model.changed[row], s.now);
          model.swap_remove(row, s.now);
          column.move_row(row, other, s.now);
          break;
        case Op::MoveIn:
          other.set_row(0, {}, s.c);
          other_model.set(0, s.c);
          model.push(other_model.added[0], other_model.changed[0], s.now);
          other_model.swap_remove(0, s.now);
          other.move_row(0, column, s.now);
          break;
        case Op::Set:
          column.set_row(row, {1.0f}, s.c);
          model.set(row, s.c);
          break;
      }
      expect_column_matches_model(column, model, step);
      expect_column_matches_model(other, other_model, step);
    }
  }
}

// The same against a long mixed run whose ticks stay within a few of `now`, so maxima are `now`,
// one behind or older in turn.
TEST(Column, ChunkMaximaFollowThePlainRuleOnAMixedRun) {
  Column<tests::Slot<0>> columns[2];
  ColumnTickModel models[2];
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  Tick now = 100;
  for (std::size_t step = 0; step < 4000; ++step) {
    if (next(8) == 0) ++now;
    const std::size_t side = next(2);
    Column<tests::Slot<0>>& column = columns[side];
    ColumnTickModel& model = models[side];
    const std::size_t rows = model.added.size();
    const std::uint32_t pick = next(rows < 200 ? 3 : 4);
    if (rows == 0 || pick == 0) {
      const Tick a = now - next(3);
      const Tick c = now - next(3);
      column.push_row({}, a, c, now);
      model.push(a, c, now);
    } else if (pick == 1) {
      const std::size_t row = next(static_cast<std::uint32_t>(rows));
      models[1 - side].push(model.added[row], model.changed[row], now);
      model.swap_remove(row, now);
      column.move_row(row, columns[1 - side], now);
    } else if (pick == 2) {
      const std::size_t row = next(static_cast<std::uint32_t>(rows));
      const Tick tick = now - next(3);
      column.set_row(row, {1.0f}, tick);
      model.set(row, tick);
    } else {
      const std::size_t row = next(static_cast<std::uint32_t>(rows));
      column.swap_remove(row, now);
      model.swap_remove(row, now);
    }
    expect_column_matches_model(columns[0], models[0], step);
    expect_column_matches_model(columns[1], models[1], step);
    if (::testing::Test::HasFailure()) return;
  }
}

// Row moves between a column of values and one of markers alike, at a tick that advances now and
// then, so that the chunk maxima a move meets hold the current tick or an older one in turn: a
// move that leaves the maxima alone (they hold `now`) must agree with one that merges into them.
TYPED_TEST(ColumnScripts, RowMovesKeepChunkMaximaByThePlainRuleAsTheTickAdvances) {
  TypeParam other;
  ColumnTickModel model;
  ColumnTickModel other_model;
  std::uint32_t state = 2024;
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  Tick now = 50;
  // Across a chunk boundary on both sides, so that moves open chunks and fill holes in full ones.
  for (std::size_t i = 0; i < 300; ++i) {
    this->store.push(now - 2, now - 1, now);
    model.push(now - 2, now - 1, now);
  }
  for (std::size_t step = 0; step < 1500; ++step) {
    if (next(16) == 0) ++now;
    const bool outward = next(2) == 0;
    auto& from = outward ? this->store.column() : other.column();
    auto& to = outward ? other.column() : this->store.column();
    ColumnTickModel& from_model = outward ? model : other_model;
    ColumnTickModel& to_model = outward ? other_model : model;
    // Now and then a new row, whose ticks may be newer than what its chunk has seen.
    if (next(4) == 0 || from_model.added.empty()) {
      const Tick added = now - next(3);
      const Tick changed = now - next(3);
      (outward ? this->store : other).push(added, changed, now);
      from_model.push(added, changed, now);
      continue;
    }
    const std::size_t row = next(static_cast<std::uint32_t>(from_model.added.size()));
    to_model.push(from_model.added[row], from_model.changed[row], now);
    from_model.swap_remove(row, now);
    from.move_row(row, to, now);
    expect_column_matches_model(this->store.column(), model, step);
    expect_column_matches_model(other.column(), other_model, step);
    if (::testing::Test::HasFailure()) return;
  }
}

// A chunk emptied and opened again within one tick still holds the maxima of its earlier rows,
// the current tick among them; the row that opens it again sets them afresh to its own.
TYPED_TEST(ColumnScripts, ARowMovedIntoAChunkReopenedInTheSameTickSetsItsMaxima) {
  auto& column = this->store.column();
  this->fill(257, 10, 10, 20);  // row 256 opens chunk 1 with maxima (10, 20)
  this->store.push(20, 20, 20);
  column.swap_remove(257, 20);
  column.swap_remove(256, 20);  // chunk 1 is empty again; its entry keeps (20, 20)
  TypeParam other;
  other.push(5, 15, 20);
  other.column().move_row(0, column, 20);
  ASSERT_EQ(column.chunk_added_max().size(), 2u);
  EXPECT_EQ(column.chunk_added_max()[1], 5u);
  EXPECT_EQ(column.chunk_changed_max()[1], 20u);
  EXPECT_EQ(column.added_ticks()[256], 5u);
  EXPECT_EQ(column.changed_ticks()[256], 15u);
}

TEST(Column, GetTagsTheValueWithItsTypeAndColumnsHaveTheirOwnIdentity) {
  Column<Transform3d> column;
  Transform3d value;
  value.scale = {2.0f, 3.0f, 4.0f};
  column.push_row(value, 1, 1, 1);
  const ErasedRef ref = column.get(0);
  EXPECT_EQ(ref.type, vesk::type_identity<Transform3d>());
  EXPECT_EQ(*static_cast<const Transform3d*>(ref.address), value);
  EXPECT_NE(column.type_id(), vesk::type_identity<Transform3d>());
  EXPECT_EQ(vesk::TypeName<Column<Transform3d>>::name, "vesk_ecs::Column<vesk_math::Transform3d>");

  auto markers = ZstColumn::new_boxed<tests::Marker>();
  EXPECT_EQ(markers->type_id(), column_type_id<tests::Marker>());
  EXPECT_NE(markers->type_id(), vesk::type_identity<tests::Marker>());
}

TEST(Column, SetRowOverwritesAndMarksChangedAtTheTick) {
  Column<Transform3d> column;
  column.push_row({}, 10, 10, 10);
  column.push_row({}, 10, 10, 10);
  Transform3d value;
  value.translation.y = 5.0f;
  column.set_row(1, value, 40);
  EXPECT_EQ(column.data()[1], value);
  EXPECT_EQ(column.changed_ticks()[1], 40u);
  EXPECT_EQ(column.added_ticks()[1], 10u);
  EXPECT_EQ(column.chunk_changed_max()[0], 40u);
}

TEST(Column, ACopyHoldsEveryRowsTicksInABufferOfItsOwn) {
  Column<Transform3d> column;
  for (Tick tick = 1; tick <= 3; ++tick) column.push_row({}, tick, 10 * tick, 100);
  const Column<Transform3d> copy = column;
  column.set_row(0, {}, 90);
  EXPECT_EQ(std::vector<Tick>(copy.added_ticks().begin(), copy.added_ticks().end()), (std::vector<Tick>{1, 2, 3}));
  EXPECT_EQ(std::vector<Tick>(copy.changed_ticks().begin(), copy.changed_ticks().end()),
            (std::vector<Tick>{10, 20, 30}));
  EXPECT_EQ(copy.chunk_added_max()[0], 3u);
  EXPECT_EQ(copy.chunk_changed_max()[0], 100u);
}

// Values that own memory are not moved as bytes but by their column's own code: through growth
// past several capacities, swap removals, takes, moves into another column, a copy and a clear,
// every row keeps its value and no value is lost or freed twice.
TEST(Column, OwningValuesKeepTheirRowsThroughGrowthRemovalsMovesAndCopies) {
  const auto text = [](int i) { return "a value long enough to be kept on the heap, number " + std::to_string(i); };
  const auto values = [](const Column<std::string>& column) {
    return std::vector<std::string>(column.data().begin(), column.data().end());
  };
  Column<std::string> column;
  Column<std::string> moved_to;
  std::vector<std::string> model;
  std::vector<std::string> moved_model;
  for (int i = 0; i < 600; ++i) {
    column.push_row(text(i), 1, 1, 1);
    model.push_back(text(i));
  }
  for (int i = 0; i < 400; ++i) {
    const std::size_t row = static_cast<std::size_t>(i) * 7 % model.size();
    switch (i % 3) {
      case 0:
        column.swap_remove(row, 2);
        break;
      case 1:
        EXPECT_EQ(column.take_row(row, 2), model[row]);
        break;
      default:
        column.move_row(row, moved_to, 2);
        moved_model.push_back(model[row]);
        break;
    }
    model[row] = model.back();
    model.pop_back();
  }
  EXPECT_EQ(values(column), model);
  EXPECT_EQ(values(moved_to), moved_model);
  const Column<std::string> copy = column;
  column.clear();
  EXPECT_EQ(values(copy), model);
  EXPECT_TRUE(column.data().empty());
  column.push_row(text(-1), 3, 3, 3);
  EXPECT_EQ(values(column), std::vector<std::string>{text(-1)});
}

}  // namespace
}  // namespace vesk_ecs
