// The typed front: terms, items, filters and change detection over a world of several archetypes.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "framework/ecs/query.h"
#include "framework/ecs/tests/entity_archetype.h"
#include "framework/ecs/tests/test_fragments.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {
namespace {

using tests::archetype_index_of;
using tests::Marker;
using tests::Slot;
using A = Slot<0>;
using B = Slot<1>;
using C = Slot<2>;
using S = Slot<3>;

// Comparing the index alone is enough, because living entities of one world do not share an index.
// It gives both sides of a comparison the same order, independent of table order.
bool by_index(EntityId x, EntityId y) { return x.index < y.index; }

// Holds three entities in each of four archetypes: (A, B), (A), (A, C, Marker) and (B). That makes
// nine rows with A and six with B, the totals the tests count on. The spawns are interleaved, so
// spawn order is not table order.
struct Fixture {
  World world;
  std::vector<EntityId> ab, a, ac, b;
  EntityId with_sparse;
  Fixture() {
    // S has to be declared sparse before it is inserted below; with_sparse then differs from its
    // neighbours by a sparse entry and not by its table.
    world.declare_sparse<S>();
    for (int i = 0; i < 3; ++i) {
      ab.push_back(world.spawn(A{float(i)}, B{10.0f + float(i)}));
      a.push_back(world.spawn(A{20.0f + float(i)}));
      ac.push_back(world.spawn(A{30.0f + float(i)}, C{}, Marker{}));
      b.push_back(world.spawn(B{40.0f + float(i)}));
    }
    // Its A is 20 + 1 = 21, the value the write test later copies into S.
    with_sparse = a[1];
    EXPECT_TRUE(world.insert(with_sparse, S{7.0f}));
  }
};

TEST(Query, ItemsComeInSortKeyThenRowOrder) {
  Fixture f;
  auto query = Query<Read<A>, Opt<Read<B>>>::create(f.world);
  // Pairs compare by sort key first and by row second, so one is_sorted call checks both levels of
  // the order.
  std::vector<std::pair<std::vector<std::pair<std::uint64_t, std::uint64_t>>, std::size_t>> keys;
  std::size_t with_b = 0;
  std::size_t rows = 0;
  query.for_each(f.world, [&](EntityId entity, const A& value, const B* maybe_b) {
    // Archetype and row are looked up in the world rather than taken from the query, so the check
    // does not depend on the run it is testing.
    const std::uint32_t archetype = archetype_index_of(f.world, entity);
    keys.emplace_back(f.world.archetypes().archetypes()[archetype].sort_key, f.world.entities().slots()[entity.index].row);
    EXPECT_EQ(f.world.get<A>(entity)->value, value.value);
    const B* actual = f.world.get<B>(entity);
    // The optional item must be null exactly when the world finds no B for the entity. The entity
    // is visited in both cases.
    EXPECT_EQ(maybe_b == nullptr, actual == nullptr);
    if (maybe_b != nullptr) {
      ++with_b;
      EXPECT_EQ(maybe_b->value, actual->value);
    }
    ++rows;
  });
  EXPECT_EQ(rows, 9u);
  EXPECT_EQ(with_b, 3u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST(Query, WithWithoutAndSparseSelect) {
  Fixture f;
  // The generic parameter pack accepts whatever items a query yields, so one helper serves all the
  // term lists. The query is taken by value, as each is used for a single run.
  auto collect = [&](auto query) {
    std::vector<EntityId> out;
    query.for_each(f.world, [&](EntityId entity, auto&&...) { out.push_back(entity); });
    std::sort(out.begin(), out.end(), by_index);
    return out;
  };
  auto sorted = [](std::vector<EntityId> ids) {
    std::sort(ids.begin(), ids.end(), by_index);
    return ids;
  };
  EXPECT_EQ(collect(Query<Read<A>, With<Marker>>::create(f.world)), sorted(f.ac));
  std::vector<EntityId> without;
  without.insert(without.end(), f.ab.begin(), f.ab.end());
  without.insert(without.end(), f.a.begin(), f.a.end());
  EXPECT_EQ(collect(Query<Read<A>, Without<Marker>>::create(f.world)), sorted(without));
  EXPECT_EQ(collect(Query<Read<S>>::create(f.world)), std::vector<EntityId>{f.with_sparse});
  // The filter is listed ahead of the read, and the selection must not depend on that order.
  EXPECT_EQ(collect(Query<With<S>, Read<A>>::create(f.world)), std::vector<EntityId>{f.with_sparse});

  float seen = 0.0f;
  // The sparse term limits the run to one entity, so seen is written once, with the old 7, before
  // S takes over that entity's A.
  Query<Read<A>, Write<S>>::create(f.world).for_each(f.world, [&](EntityId, const A& a, WriteRef<S> s) {
    seen = s.get().value;
    s.set(S{a.value});
  });
  EXPECT_EQ(seen, 7.0f);
  EXPECT_EQ(f.world.get<S>(f.with_sparse)->value, 21.0f);
}

TEST(Query, MarkersAreReadAsPresence) {
  Fixture f;
  std::vector<EntityId> marked;
  std::size_t unmarked = 0;
  // A marker is checked by its pointer alone: null means absent. No value is read from it.
  Query<Read<A>, Opt<Read<Marker>>>::create(f.world).for_each(f.world, [&](EntityId entity, const A&, const Marker* m) {
    if (m != nullptr) {
      marked.push_back(entity);
    } else {
      ++unmarked;
    }
  });
  std::sort(marked.begin(), marked.end(), by_index);
  // f.ac needs no sorting, because it was filled in spawn order and its indices already rise in a
  // fresh world.
  EXPECT_EQ(marked, f.ac);
  EXPECT_EQ(unmarked, f.ab.size() + f.a.size());
  std::vector<EntityId> required;
  Query<Read<Marker>>::create(f.world).for_each(f.world,
                                                [&](EntityId entity, const Marker&) { required.push_back(entity); });
  std::sort(required.begin(), required.end(), by_index);
  EXPECT_EQ(required, f.ac);
}

TEST(Query, WriteMarksTheRowAndItsChunk) {
  Fixture f;
  auto query = Query<Write<B>>::create(f.world);
  // The run's tick differs from the spawn's.
  f.world.increment_change_tick();
  Tick this_run = 0;
  query.for_each(f.world, [&](EntityId entity, WriteRef<B> b) {
    // ab[1] is row 1 of the (A, B) table. Asking for mutable access is what marks the row, while
    // get on the next line must leave no mark.
    if (entity == f.ab[1]) b.get_mut().value = 99.0f;
    if (entity == f.b[2]) (void)b.get();
  });
  // last_run holds the tick of the run just finished, so it can only be read after for_each
  // returns.
  this_run = query.state().last_run;
  const Archetype& archetype = f.world.archetypes().archetypes()[archetype_index_of(f.world, f.ab[1])];
  // B is the second column of the (A, B) table, but column 0 in the table that holds B alone.
  const auto& column = column_cast<B>(*archetype.columns[1]);
  EXPECT_EQ(column.data()[1].value, 99.0f);
  EXPECT_EQ(column.changed_ticks()[1], this_run);
  // The chunk's maximum has to rise with the row's tick, or a later run would skip the chunk and
  // miss the write. Row 0 of the same chunk keeps its old tick.
  EXPECT_EQ(column.chunk_changed_max()[0], this_run);
  EXPECT_NE(column.changed_ticks()[0], this_run);
  // Reading through the handle marked nothing.
  const Archetype& only_b = f.world.archetypes().archetypes()[archetype_index_of(f.world, f.b[2])];
  EXPECT_NE(column_cast<B>(*only_b.columns[0]).chunk_changed_max()[0], this_run);
}

TEST(Query, ChangedAndAddedSinceTheLastRun) {
  Fixture f;
  auto changed = Query<Changed<B>>::create(f.world);
  auto added = Query<Read<A>, Added<A>>::create(f.world);
  // Unlike the helper above, this one takes the query by reference: the last run is kept in the
  // query, and a copy would lose it between calls.
  auto collect = [&](auto& query) {
    std::vector<EntityId> out;
    query.for_each(f.world, [&](EntityId entity, auto&&...) { out.push_back(entity); });
    std::sort(out.begin(), out.end(), by_index);
    return out;
  };
  // On a first run everything counts as new: six rows with B and nine with A.
  EXPECT_EQ(collect(changed).size(), 6u);
  EXPECT_EQ(collect(added).size(), 9u);
  EXPECT_TRUE(collect(changed).empty());
  EXPECT_TRUE(collect(added).empty());

  const EntityId fresh = f.world.spawn(A{}, B{});
  f.world.get_mut<B>(f.b[0])->value = 1.0f;
  // Moved to another archetype: neither added nor changed.
  ASSERT_TRUE(f.world.insert(f.a[0], C{}));
  // fresh is both added and changed. b[0] was written but has no A, so it can appear in the first
  // list and not in the second.
  std::vector<EntityId> expected_changed{fresh, f.b[0]};
  std::sort(expected_changed.begin(), expected_changed.end(), by_index);
  EXPECT_EQ(collect(changed), expected_changed);
  EXPECT_EQ(collect(added), std::vector<EntityId>{fresh});
}

TEST(Query, OldChunksAreSkippedUnread) {
  World world;
  std::vector<EntityId> entities;
  for (int i = 0; i < 1000; ++i) entities.push_back(world.spawn(A{}, B{}));
  auto changed = Query<Read<A>, Changed<B>>::create(world);
  // This first run sets the baseline for the change check. A Changed term passes no item to the
  // callback, which takes just the entity and A.
  changed.for_each(world, [](EntityId, const A&) {});
  world.get_mut<B>(entities[600])->value = 5.0f;
  std::vector<EntityId> seen;
  const QueryRunStats stats = changed.for_each(world, [&](EntityId entity, const A&) { seen.push_back(entity); });
  // Row 600 lies in the third chunk, rows 512 to 767. The whole chunk passes the chunk test, so it
  // is the check of each row that leaves a single entity.
  EXPECT_EQ(seen, std::vector<EntityId>{entities[600]});
  // With 256 rows a chunk, 1000 rows need four. Skipped chunks are counted as visited too, so four
  // visited and three skipped leave one that was read.
  EXPECT_EQ(stats.chunks_visited, 4u);
  EXPECT_EQ(stats.chunks_skipped, 3u);

  // A chunk whose deferred mark is new passes although its maximum is old.
  const auto archetype = archetype_index_of(world, entities[0]);
  auto& column = static_cast<ColumnTicks&>(*world.archetype_mut(archetype).columns[1]);
  // Puts the current tick on chunk 3, the last one, without touching a row through the world. The
  // write in chunk 2 was used up by the previous run, so three chunks are skipped again.
  column.set_chunk_state_for_testing(3, {world.change_tick(), 1});
  seen.clear();
  const QueryRunStats marked = changed.for_each(world, [&](EntityId entity, const A&) { seen.push_back(entity); });
  EXPECT_EQ(marked.chunks_skipped, 3u);
  // The mark holds for the chunk as a whole, so all its rows are seen: 768 to 999, which is 232.
  EXPECT_EQ(seen.size(), 1000u - 768u);
}

// Structural changes within one tick and across ticks, each followed by a change-detecting run:
// rows moved out and back keep their own changed ticks, rows written or spawned since the last run
// are seen wherever the moves left them, across three chunks of one table.
TEST(Query, ChangedRowsAreSeenAfterMovesRemovalsAndAppends) {
  struct Round {
    const char* name;
    bool new_tick;
    // The numbers in these lists are positions in entities, not rows, so they still name the same
    // entity after moves.
    std::vector<std::size_t> written;   // get_mut<B>
    std::vector<std::size_t> moved;     // insert C, moving to the (A, B, C) table
    std::vector<std::size_t> returned;  // remove C, moving back
    std::vector<std::size_t> despawned;
    std::size_t spawned;
  };
  // The rounds share one world and build on each other: 0 and 599 are moved in the first round and
  // come back in the second; 2, 550 and 5 come back in the fifth. An entity despawned in one round
  // must not be used in a later one.
  const std::vector<Round> rounds = {
      {"moves only, same tick", false, {}, {0, 300, 599}, {300}, {}, 0},
      {"moves only, new tick", true, {}, {1, 2, 550}, {0, 599, 1}, {}, 0},
      {"writes then moves of the written rows", true, {5, 260, 580}, {5, 580}, {}, {}, 0},
      {"a write in the table's last chunk, then removals that pull rows down", true, {598}, {}, {}, {10, 20, 300}, 0},
      {"appends and moves back in the same tick", false, {}, {}, {2, 550, 5}, {}, 3},
      {"writes before appends open a chunk", true, {7}, {8}, {}, {}, 40},
  };
  World world;
  std::vector<EntityId> entities;
  // 600 rows fill two chunks of 256 and leave 88 in a third.
  for (int i = 0; i < 600; ++i) entities.push_back(world.spawn(A{float(i)}, B{}));
  auto changed = Query<Read<A>, Changed<B>>::create(world);
  const auto run = [&] {
    std::vector<EntityId> seen;
    changed.for_each(world, [&](EntityId entity, const A&) { seen.push_back(entity); });
    std::sort(seen.begin(), seen.end(), by_index);
    return seen;
  };
  // The first run sees all the rows and sets the baseline, so each round reports only what
  // happened since the run before it.
  EXPECT_EQ(run().size(), 600u);
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.name);
    // Without the step, the round works at whatever tick the last run left, and its changes must
    // still be told apart from what that run has seen.
    if (round.new_tick) world.increment_change_tick();
    std::vector<EntityId> expected;
    for (const std::size_t i : round.written) {
      world.get_mut<B>(entities[i])->value += 1.0f;
      expected.push_back(entities[i]);
    }
    // Moves add nothing to expected. An entity that changes tables without being written has to
    // stay out of the result, and one written before the move has to stay in.
    for (const std::size_t i : round.moved) ASSERT_TRUE(world.insert(entities[i], C{}));
    for (const std::size_t i : round.returned) (void)world.remove<C>(entities[i]);
    for (const std::size_t i : round.despawned) {
      ASSERT_TRUE(world.despawn(entities[i].index, entities[i].generation));
      // A written entity that is despawned in the same round can no longer be visited, so it
      // leaves the expected list.
      std::erase(expected, entities[i]);
    }
    for (std::size_t k = 0; k < round.spawned; ++k) {
      // New entities go to the end of the list, so the positions used by later rounds stay valid.
      entities.push_back(world.spawn(A{}, B{}));
      expected.push_back(entities.back());
    }
    std::sort(expected.begin(), expected.end(), by_index);
    EXPECT_EQ(run(), expected);
    // A second run sees nothing new.
    EXPECT_TRUE(run().empty());
  }
}

// The signature still promises A while the column now holds C, with one row to match the one
// entity. The run must stop instead of reading C as A, and the message names the type the query
// asked for.
TEST(QueryDeath, ColumnOfAnotherTypeStops) {
  EXPECT_DEATH(
      {
        World world;
        const EntityId e = world.spawn(A{}, B{});
        Archetype& archetype = world.archetype_mut(archetype_index_of(world, e));
        archetype.columns[0] = Column<C>::new_boxed();
        static_cast<Column<C>&>(*archetype.columns[0]).push_row(C{}, 1, 1, 1);
        Query<Read<A>>::create(world).for_each(world, [](EntityId, const A&) {});
      },
      "^internal error: entered unreachable code: column does not hold `vesk_ecs::tests::Slot<0>`; archetype "
      "signature and storage disagree\n");
}

}  // namespace
}  // namespace vesk_ecs
