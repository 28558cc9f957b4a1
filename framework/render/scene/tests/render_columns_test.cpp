// Row operations on the render columns, for a column of values and for the marker's column of
// ticks alone: chunk bookkeeping at the 256-row seam, pending chunk marks settled before a swap
// fills a hole, ticks carried across a move, the age cap, and the stops guarding column types.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/assets/asset_server.h"
#include "framework/ecs/column.h"
#include "framework/ecs/hierarchy.h"
#include "framework/ecs/query.h"
#include "framework/ecs/sparse.h"
#include "framework/ecs/world.h"
#include "framework/math/transform.h"
#include "framework/render/pick/pick_triangles.h"
#include "framework/render/scene/components.h"

namespace render_columns_test {
// Lives in a named namespace that is closed again straight after, because the name specialisation
// below has to stand outside it and must be seen before the asset type is first used.
struct ProbeAsset {
  int value = 0;
};
}  // namespace render_columns_test

template <>
struct vesk::TypeName<render_columns_test::ProbeAsset> : vesk::NamedAs<"render_columns_test::ProbeAsset"> {};

namespace render_columns_test {
namespace {

using namespace vesk_render::scene;
using vesk_ecs::ChunkState;
using vesk_ecs::ColumnTicks;
using vesk_ecs::EntityId;
using vesk_ecs::ErasedColumn;
using vesk_ecs::Tick;
using vesk_ecs::World;
using vesk_render::pick::PickTriangles;

// One column under test, filled through its typed append.
struct ColumnUnderTest {
  std::string_view name;
  std::unique_ptr<ErasedColumn> (*make)();
  // A plain function pointer, so the lambdas in the table cannot capture; the server comes in as a
  // parameter, and the marker's append simply ignores it.
  void (*push)(ErasedColumn& column, vesk_assets::AssetServer& server, Tick added, Tick changed, Tick now);
};

// Tests that need no loop use entry 0 directly and expect a Mesh3d column there, one of them by
// the type name in its message, so Mesh3d has to stay first.
const ColumnUnderTest kColumns[] = {
    {"Mesh3d", &vesk_ecs::new_column<Mesh3d>,
     [](ErasedColumn& column, vesk_assets::AssetServer& server, Tick added, Tick changed, Tick now) {
       // Each row gets an asset of its own, so the column really owns handles while rows are moved
       // and removed.
       vesk_ecs::column_cast<Mesh3d>(column).push_row(Mesh3d{server.add(ProbeAsset{})}, added, changed, now);
     }},
    {"PickTriangles", &vesk_ecs::new_column<PickTriangles>,
     [](ErasedColumn& column, vesk_assets::AssetServer&, Tick added, Tick changed, Tick now) {
       // The marker has no value to store, so its append takes the ticks alone.
       vesk_ecs::column_cast<PickTriangles>(column).push_row(added, changed, now);
     }},
};

// Gives the tests access to the setter that plants a chunk's pending mark directly, without going
// through a query.
ColumnTicks& ticks_of(ErasedColumn& column) { return static_cast<ColumnTicks&>(column); }

TEST(RenderColumns, RowTwoHundredFiftySixOpensTheSecondChunkAndItsRemovalClosesIt) {
  for (const ColumnUnderTest& under_test : kColumns) {
    SCOPED_TRACE(under_test.name);
    vesk_assets::AssetServer server;
    const auto column = under_test.make();
    for (Tick row = 0; row < 256; ++row) under_test.push(*column, server, 5, 5, 5);
    ASSERT_EQ(column->chunk_states().size(), 1u);
    // Row 256 is the first of chunk 1. The row's ticks (7) and the append's tick (8) differ so
    // that the checks below can tell which one reached which maximum.
    under_test.push(*column, server, 7, 7, 8);
    ASSERT_EQ(column->len(), 257u);
    ASSERT_EQ(column->chunk_states().size(), 2u);
    EXPECT_EQ(column->chunk_states()[1], (ChunkState{0, 0}));
    EXPECT_EQ(column->chunk_added_max()[1], 7u);
    // The chunk's changed maximum is the append's tick, not the row's changed tick.
    EXPECT_EQ(column->chunk_changed_max()[1], 8u);

    // The removed row is itself the last, so nothing moves into a hole; what is tested is that all
    // three per-chunk lists drop their second entry together.
    column->swap_remove(256, 9);
    EXPECT_EQ(column->len(), 256u);
    EXPECT_EQ(column->chunk_states().size(), 1u);
    EXPECT_EQ(column->chunk_added_max().size(), 1u);
    EXPECT_EQ(column->chunk_changed_max().size(), 1u);
  }
}

TEST(RenderColumns, SwapRemovalSettlesTheHolesPendingChunkBeforeTheLastRowMovesIn) {
  for (const ColumnUnderTest& under_test : kColumns) {
    SCOPED_TRACE(under_test.name);
    vesk_assets::AssetServer server;
    const auto column = under_test.make();
    // Rows 0 to 255 fill chunk 0 and rows 256 to 298 start chunk 1. All share added tick 10, so
    // the last row's 20 is easy to recognise after the move.
    for (Tick row = 0; row < 299; ++row) under_test.push(*column, server, 10, 10, 12);
    under_test.push(*column, server, 20, 20, 25);  // row 299, the last, in chunk 1
    // A chunk state is a tick and a flag; with the flag at 1 the tick counts for every row of the
    // chunk but is not yet written into their own ticks.
    ticks_of(*column).set_chunk_state_for_testing(0, {30, 1});
    ticks_of(*column).set_chunk_state_for_testing(1, {50, 1});

    // The order matters. Chunk 0's pending 30 must be written to its rows before row 299 lands in
    // row 3, since the newcomer never belonged to that mark. It arrives with 50, the newer of its
    // own 20 and chunk 1's pending 50.
    column->swap_remove(3, 100);
    ASSERT_EQ(column->len(), 299u);
    // Chunk 0 was flushed: its other rows took its pending tick, and its mark is gone.
    EXPECT_EQ(column->chunk_states()[0], (ChunkState{30, 0}));
    EXPECT_EQ(column->changed_ticks()[0], 30u);
    EXPECT_EQ(column->changed_ticks()[255], 30u);
    // The moved row brought its added tick and its effective changed tick (its chunk's pending 50),
    // and did not take chunk 0's older mark.
    EXPECT_EQ(column->added_ticks()[3], 20u);
    EXPECT_EQ(column->changed_ticks()[3], 50u);
    EXPECT_EQ(column->chunk_added_max()[0], 20u);
    // The maximum follows the moved row's tick, 50; the removal's own tick, 100, does not count as
    // a change.
    EXPECT_EQ(column->chunk_changed_max()[0], 50u);
    // Still pending: rows 256 to 298 stay in chunk 1 and depend on this mark for their changed
    // tick.
    EXPECT_EQ(column->chunk_states()[1], (ChunkState{50, 1}));
  }
}

TEST(RenderColumns, SwapRemovalMovesTheLastValueIntoTheHole) {
  vesk_assets::AssetServer server;
  vesk_ecs::Column<Mesh3d> column;
  std::vector<vesk_assets::AssetHandle> handles;
  for (int row = 0; row < 5; ++row) {
    handles.push_back(server.add(ProbeAsset{row}));
    // From here each asset has two owners, the list and the column, which is what the counts at
    // the end rely on.
    column.push_row(Mesh3d{handles.back()}, 1, 1, 1);
  }
  column.swap_remove(1, 2);
  ASSERT_EQ(column.len(), 4u);
  EXPECT_EQ(column.data()[1].mesh, handles[4]);
  // Removing row 1 released the column's share, leaving the list's. Row 4 was moved, not copied,
  // so its count is still two.
  EXPECT_EQ(handles[1].strong_count(), 1u);
  EXPECT_EQ(handles[4].strong_count(), 2u);
}

TEST(RenderColumns, MovedRowKeepsItsAddedAndEffectiveChangedTicks) {
  for (const ColumnUnderTest& under_test : kColumns) {
    SCOPED_TRACE(under_test.name);
    vesk_assets::AssetServer server;
    const auto source = under_test.make();
    const auto destination = under_test.make();
    under_test.push(*source, server, 5, 7, 7);
    under_test.push(*source, server, 6, 6, 7);
    // A row already in the destination makes the moved one land at index 1 and gives the chunk
    // maxima a start of 1 to rise from.
    under_test.push(*destination, server, 1, 1, 1);
    // The mark is newer than row 0's own changed tick, so the move has to carry 9 rather than 7.
    ticks_of(*source).set_chunk_state_for_testing(0, {9, 1});

    source->move_row(0, *destination, 12);
    EXPECT_EQ(source->len(), 1u);
    ASSERT_EQ(destination->len(), 2u);
    EXPECT_EQ(destination->added_ticks()[1], 5u);
    EXPECT_EQ(destination->changed_ticks()[1], 9u);
    EXPECT_EQ(destination->chunk_added_max()[0], 5u);
    // Unlike a swap removal, a move raises the destination chunk's changed maximum to the tick of
    // the move, 12, although the row itself keeps 9.
    EXPECT_EQ(destination->chunk_changed_max()[0], 12u);
  }
}

TEST(RenderColumns, ChangeQueryStillSeesARowChangedBeforeItMoved) {
  vesk_assets::AssetServer server;
  World world;
  const EntityId entity = world.spawn(Mesh3d{server.add(ProbeAsset{})});
  const EntityId other = world.spawn(Mesh3d{server.add(ProbeAsset{})});
  auto changed = vesk_ecs::Query<vesk_ecs::Read<Mesh3d>, vesk_ecs::Changed<Mesh3d>>::create(world);
  std::vector<EntityId> seen;
  auto collect = [&](EntityId e, const Mesh3d&) { seen.push_back(e); };
  // The first pass uses up the two spawns; the second must find nothing, so whatever the last pass
  // reports comes from the write below.
  changed.for_each(world, collect);
  seen.clear();
  changed.for_each(world, collect);
  ASSERT_TRUE(seen.empty());

  world.increment_change_tick();
  ASSERT_NE(world.get_mut<Mesh3d>(entity), nullptr);
  // The entity has one component at this point, so its only column is index 0. The tick is copied
  // now because the insert below moves the row elsewhere.
  const Tick added = world.archetypes()
                         .archetypes()[world.entities().slots()[entity.index].archetype]
                         .columns[0]
                         ->added_ticks()[world.entities().slots()[entity.index].row];
  // Puts the move at a later tick than the write, so a row stamped afresh on moving would show a
  // different added tick.
  world.increment_change_tick();
  ASSERT_TRUE(world.insert(entity, vesk_ecs::hierarchy::GlobalMatrix{}));
  // Looked up again after the insert, since the entity's archetype and row have both changed.
  const auto& slot = world.entities().slots()[entity.index];
  const auto& moved_to = world.archetypes().archetypes()[slot.archetype];
  // The signature now holds two fragment ids whose order is not fixed here, so the mesh column is
  // found by id.
  const std::size_t mesh_column = moved_to.signature[0] == *world.fragment_id<Mesh3d>() ? 0 : 1;
  EXPECT_EQ(moved_to.columns[mesh_column]->added_ticks()[slot.row], added);

  changed.for_each(world, collect);
  EXPECT_EQ(seen, std::vector<EntityId>{entity});
  EXPECT_NE(other, entity);
}

TEST(RenderColumns, TickPastTheAgeCapLosesEveryNewerOfComparison) {
  struct Case {
    Tick now;
    Tick old;
    // Ages are `now` minus the tick, wrapping at 32 bits. In the first case 5 - 3258167297 wraps
    // to 1036800004, a larger raw number than 4, yet its age is 3258167297 against 1. In the last
    // case the old tick is 101, raw below the young one's 1036800101.
    Tick young;
  };
  // The old tick's raw value is above, below and far from the young one's; only ages count.
  const Case cases[] = {
      {5, Tick(5 - 3258167297u), 4},
      {4000000000u, 4000000000u - 3258167297u, 4000000000u - 1},
      {4000000000u, 4000000000u - 4000000000u, 3999999999u},
      {100, Tick(100 - 4294967295u), 100 - 3258167295u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old);
    // Asked in both argument orders, so the answer cannot depend on which tick comes first.
    EXPECT_EQ(vesk_ecs::newer_tick(c.old, c.young, c.now), c.young);
    EXPECT_EQ(vesk_ecs::newer_tick(c.young, c.old, c.now), c.young);
  }
  // Through a chunk maximum: a row appended with an aged tick leaves the younger maximum alone.
  vesk_assets::AssetServer server;
  const auto column = vesk_ecs::new_column<Mesh3d>();
  kColumns[0].push(*column, server, 4, 4, 5);
  // Taking the larger raw number would lift the maximum from 4 to 1036800004 and make a very old
  // row look new.
  kColumns[0].push(*column, server, Tick(5 - 3258167297u), 4, 5);
  EXPECT_EQ(column->chunk_added_max()[0], 4u);
}

TEST(RenderColumns, SparseTransformInsertReplacesAMembersValue) {
  World world;
  // From here transforms live in a set beside the archetypes, so the inserts below leave the
  // camera's columns alone.
  world.declare_sparse<vesk_math::Transform3d>();
  const EntityId entity = world.spawn(Camera3d{});
  vesk_math::Transform3d first;
  first.translation.x = 1.0f;
  vesk_math::Transform3d second;
  second.translation.x = 2.0f;
  EXPECT_EQ(world.insert(entity, first), vesk_ecs::HookEvent::added);
  EXPECT_EQ(world.insert(entity, second), vesk_ecs::HookEvent::replaced);
  ASSERT_NE(world.get<vesk_math::Transform3d>(entity), nullptr);
  EXPECT_EQ(*world.get<vesk_math::Transform3d>(entity), second);
  // Only one fragment was declared sparse, so the first set is the transform's. One dense entry
  // shows that the second insert overwrote the value instead of adding a row.
  EXPECT_EQ(world.sparse_sets().begin()->second.dense.size(), 1u);
}

// EXPECT_DEATH runs its block in a child process and matches what that writes to stderr, so a stop
// does not end the test run. In the first block index 10 comes back with generation 1 while
// generation 0 still holds a value.
TEST(RenderColumnsDeath, StaleSparseSlotAndForeignColumnsStop) {
  EXPECT_DEATH(
      {
        vesk_ecs::SparseSet set;
        set.column = vesk_ecs::new_column<vesk_math::Transform3d>();
        set.insert(EntityId{10, 0}, vesk_math::Transform3d{}, 1);
        set.insert(EntityId{10, 1}, vesk_math::Transform3d{}, 2);
      },
      "^remove sparse fragments before recycling an entity slot\n");
  // The destination is asked for the source's type, which is why the message names Mesh3d and not
  // the material column that was passed in.
  EXPECT_DEATH(
      {
        vesk_assets::AssetServer server;
        const auto source = vesk_ecs::new_column<Mesh3d>();
        kColumns[0].push(*source, server, 1, 1, 1);
        const auto destination = vesk_ecs::new_column<MeshMaterial3d>();
        source->move_row(0, *destination, 2);
      },
      "^internal error: entered unreachable code: column does not hold `vesk_render::scene::Mesh3d`; archetype "
      "signature and storage disagree\n");
}

}  // namespace
}  // namespace render_columns_test
