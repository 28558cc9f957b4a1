#include "framework/ecs/column.h"

#include <gtest/gtest.h>

#include <optional>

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

}  // namespace
}  // namespace vesk_ecs
