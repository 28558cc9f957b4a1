// Typed fetches over one bound match: taking the columns, cutting at a row, iterating a piece.
#include <gtest/gtest.h>

#include <vector>

#include "framework/ecs/query_fetch.h"
#include "framework/ecs/tests/test_fragments.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {
namespace {

using tests::Slot;
using A = Slot<0>;
using B = Slot<1>;
using Fetch = QueryFetch<Write<A>, Read<B>>;

// A world whose entities all sit in one table, with a cursor already bound to it for writing A and
// reading B. Row i holds A = i and B = -i, so a value tells which row it came from.
struct Bound {
  World world;
  std::vector<EntityId> entities;
  QueryLayout layout;
  FetchArea fetch = FetchArea::cleared();
  QueryCursor cursor;
  explicit Bound(int rows, bool pre_raise = false) {
    for (int i = 0; i < rows; ++i) entities.push_back(world.spawn(A{float(i)}, B{float(-i)}));
    QueryLayout::add_term(layout, *world.fragment_id<A>(), TermAccess::Write, "A");
    QueryLayout::add_term(layout, *world.fragment_id<B>(), TermAccess::Read, "B");
    fetch.columns[0] = 0;
    fetch.columns[1] = 1;
    // The run gets a later tick than the spawns, so a row written during the run can be told from
    // one that still has its spawn tick.
    world.increment_change_tick();
    cursor.bind_table_mut(archetype(), fetch, layout.terms, {1, world.change_tick()}, false);
    cursor.set_pre_raised(pre_raise);
  }
  // Looks the table up through the first entity, so rows must be at least 1.
  Archetype& archetype() { return world.archetype_mut(world.entities().slots()[entities[0].index].archetype); }
};

TEST(QueryFetch, SplitOffABoundaryGivesNoChunkStates) {
  Bound bound(600);
  const Fetch whole = Fetch::init(bound.cursor, {0, 1});
  EXPECT_EQ(std::get<0>(whole.slices).states_count, 3u);
  struct Case {
    std::size_t mid;
    std::size_t first_states, second_states;
    std::size_t first_chunks, second_first_chunk;
    std::uint32_t second_counter;
  };
  // Chunks are 256 rows, so 600 rows make three, the last with 88. A cut at 300 falls inside chunk
  // 1, which both pieces then share, so neither gets any chunk states; the second starts in chunk
  // 1 at 300 - 256 = 44. A cut at 256 divides the states 1 and 2. At 0 or 600 one piece is empty
  // and the other keeps all three.
  const Case cases[] = {
      {300, 0, 0, 2, 1, 44},
      {256, 1, 2, 1, 1, 0},
      {600, 3, 0, 3, 2, 88},
      {0, 0, 3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mid);
    const auto [first, second] = whole.split_at(c.mid);
    EXPECT_EQ(first.entities.size(), c.mid);
    EXPECT_EQ(second.entities.size(), 600 - c.mid);
    auto check = [&](const auto& one, const auto& two) {
      EXPECT_EQ(one.states_count, c.first_states);
      EXPECT_EQ(two.states_count, c.second_states);
      EXPECT_EQ(one.chunk_count, c.first_chunks);
      EXPECT_EQ(two.chunk_first, c.second_first_chunk);
      EXPECT_EQ(one.row_counter, 0u);
      EXPECT_EQ(two.row_counter, c.second_counter);
    };
    check(std::get<0>(first.slices), std::get<0>(second.slices));
    check(std::get<1>(first.slices), std::get<1>(second.slices));
  }
  // A second cut of the later piece counts rows from its own chunk start.
  const auto [rest_first, rest_second] = whole.split_at(300).second.split_at(100);
  EXPECT_EQ(std::get<0>(rest_first.slices).states_count, 0u);
  // The later piece starts at row 300, 44 rows into chunk 1. Cutting 100 rows further gives 144
  // within that chunk, which is table row 400.
  EXPECT_EQ(std::get<0>(rest_second.slices).row_counter, 144u);
  EXPECT_EQ(std::get<0>(rest_second.slices).start, 400u);
}

TEST(QueryFetchDeath, CuttingBeyondTheRowsStops) {
  // 11 is the first invalid cut for 10 rows; a cut equal to the length is allowed and leaves the
  // second piece empty.
  Bound bound(10);
  const Fetch whole = Fetch::init(bound.cursor, {0, 1});
  EXPECT_DEATH((void)whole.split_at(11), "^mid > len\n");
}

TEST(QueryFetch, PiecesYieldTheirRowsAndWrite) {
  Bound bound(300, true);
  const Tick tick = bound.world.change_tick();
  const Fetch whole = Fetch::init(bound.cursor, {0, 1});
  const auto& column = column_cast<A>(*bound.archetype().columns[0]);
  // With pre_raise set, both chunks already carry this run's tick as their maximum before a single
  // row is written.
  EXPECT_EQ(column.chunk_changed_max()[0], tick);
  EXPECT_EQ(column.chunk_changed_max()[1], tick);
  const auto [first, second] = whole.split_at(260);
  QueryIter<Write<A>, Read<B>> iter(second);
  std::vector<EntityId> seen;
  while (iter.remaining() > 0) {
    auto [entity, a, b] = iter.next();
    // This has to be read before the write below replaces A's value.
    EXPECT_EQ(a.get().value, -b.value);
    a.get_mut().value = 1000.0f;
    seen.push_back(entity);
  }
  EXPECT_EQ(seen, std::vector<EntityId>(bound.entities.begin() + 260, bound.entities.end()));
  EXPECT_EQ(column.data()[259].value, 259.0f);
  EXPECT_EQ(column.data()[260].value, 1000.0f);
  EXPECT_EQ(column.changed_ticks()[299], tick);
  // Row 0 lies in the piece that was not iterated: its chunk's maximum was raised, but its own
  // tick was not.
  EXPECT_NE(column.changed_ticks()[0], tick);
  EXPECT_DEATH((void)iter.next(), "^internal error: entered unreachable code: query advanced past the archetype's rows\n");
}

// Term 0 is bound to the column of A while the fetch asks for B, so init stops before a typed
// pointer to the wrong storage can be used.
TEST(QueryFetchDeath, ColumnOfAnotherTypeStops) {
  EXPECT_DEATH(
      {
        Bound bound(3);
        (void)QueryFetch<Write<B>>::init(bound.cursor, {0});
      },
      "^internal error: entered unreachable code: column does not hold `vesk_ecs::tests::Slot<1>`; archetype "
      "signature and storage disagree\n");
}

}  // namespace
}  // namespace vesk_ecs
