// Binding matches to cursors, the run ticks and entity iteration.
#include <gtest/gtest.h>

#include <vector>

#include "framework/ecs/query_cursor.h"
#include "framework/ecs/tests/reading_query.h"
#include "framework/ecs/tests/test_fragments.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {
namespace {

using tests::reading;
using tests::Slot;

// Plans the query, orders its matches and only then builds the iterator, which walks them in that
// order until next() gives nullopt. Taking the run ticks advances the world's change tick, so each
// call counts as a run of its own.
std::vector<EntityId> run(QueryState& state, World& world) {
  plan_query(state, world);
  state.order_by_hierarchy_depth(world);
  QueryEntityIter iter(state, world, take_run_ticks(state, world));
  std::vector<EntityId> out;
  while (const std::optional<EntityId> entity = iter.next()) out.push_back(*entity);
  return out;
}

// The archetype is created directly, without spawning, so the world has a table with the right
// signature and no rows in it.
TEST(QueryCursor, EmptyArchetypeYieldsNothing) {
  World world;
  const FragmentId a = world.register_fragment<Slot<0>>();
  world.archetypes_for_testing().get_or_create(std::vector<std::uint64_t>{a}, world.fragments());
  QueryState state = reading(world, a);
  EXPECT_TRUE(run(state, world).empty());
  // The empty table stays in the plan as a match. It is the iterator that has to step over it, not
  // the planner that drops it.
  EXPECT_EQ(state.matches.size(), 1u);
}

// Both terms are required, one stored in the table and one in a sparse set, so of the three
// spawned entities only the middle one qualifies.
TEST(QueryCursor, EntityMatchYieldsItsRowAndReadsIt) {
  World world;
  const FragmentId a = world.register_fragment<Slot<0>>();
  const FragmentId s = world.declare_sparse<Slot<3>>();
  world.spawn(Slot<0>{1.0f});
  const EntityId member = world.spawn(Slot<0>{2.0f});
  world.spawn(Slot<0>{3.0f});
  ASSERT_TRUE(world.insert(member, Slot<3>{9.0f}));
  QueryLayout layout;
  QueryLayout::add_term(layout, a, TermAccess::Read, "a");
  QueryLayout::add_term(layout, s, TermAccess::Read, "s");
  QueryState state = QueryState::create(world, layout,
                                        FetchState{{{0, a, FetchRole::Required}, {1, s, FetchRole::Required}}}, {}, {});
  plan_query(state, world);
  state.order_by_hierarchy_depth(world);
  QueryEntityIter iter(state, world, take_run_ticks(state, world));
  EXPECT_EQ(iter.next(), member);
  const QueryCursor& cursor = iter.cursor();
  // Each term has its own base row. The entity is the second row of its table, hence 1, but the
  // first one put into the sparse set, hence 0. Using one term's row for the other would read
  // another entity's value or run past the set's single row.
  EXPECT_EQ(cursor.row_base(0), 1u);
  EXPECT_EQ(cursor.row_base(1), 0u);
  const auto table = cursor.term_column(0);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(column_cast<Slot<0>>(**table).data()[cursor.row_base(0)].value, 2.0f);
  const auto sparse = cursor.term_column(1);
  ASSERT_TRUE(sparse.has_value());
  EXPECT_EQ(column_cast<Slot<3>>(**sparse).data()[cursor.row_base(1)].value, 9.0f);
  // The entities holding 1.0 and 3.0 share the table but are not in the sparse set, so nothing
  // follows the member.
  EXPECT_EQ(iter.next(), std::nullopt);
}

// Each case binds a sparse term that no correct plan would contain and expects the process to stop
// with a message that tells the cause.
TEST(QueryCursorDeath, SparseBindingsOfBrokenPlans) {
  World world;
  const FragmentId a = world.register_fragment<Slot<0>>();
  const FragmentId s = world.declare_sparse<Slot<3>>();
  const EntityId outsider = world.spawn(Slot<0>{});
  const EntityId entities[] = {outsider};
  Archetype archetype;
  archetype.entities.assign(std::begin(entities), std::end(entities));
  FetchArea fetch = FetchArea::cleared();
  // The term is marked as having no column in the table. The archetype above has an entity list
  // but no columns, so a real column index here would have nothing to refer to.
  fetch.columns[0] = kSparseColumn;
  struct Case {
    QueryTerm term;
    const char* text;
  };
  // In order: a sparse set that exists but does not contain the entity, an id that no sparse set
  // is stored under, a pair id where a plain fragment is needed, and a term kind other than
  // kFragmentTerm.
  const Case cases[] = {
      {{kFragmentTerm, s, TermAccess::Read}, "^internal error: entered unreachable code: bound sparse membership\n"},
      {{kFragmentTerm, a + 5, TermAccess::Read}, "^no entry found for key\n"},
      {{kFragmentTerm, pair_id(s, 1), TermAccess::Read},
       "^internal error: entered unreachable code: sparse slots name a fragment\n"},
      {{2, s, TermAccess::Read}, "^internal error: entered unreachable code: sparse slots name a fragment\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QueryTerm terms[] = {c.term};
    EXPECT_DEATH(
        {
          QueryCursor cursor;
          cursor.bind_table(archetype, fetch, terms, {});
          cursor.bind_sparse(world, fetch, terms);
        },
        c.text);
  }
}

// A written column is handed out through take_write_column and a read one through term_column;
// neither kind can be reached by the other way.
TEST(QueryCursor, WrittenColumnIsTakenOnce) {
  World world;
  const FragmentId a = world.register_fragment<Slot<0>>();
  const FragmentId b = world.register_fragment<Slot<1>>();
  const EntityId e = world.spawn(Slot<0>{}, Slot<1>{});
  Archetype& archetype = world.archetype_mut(world.entities().slots()[e.index].archetype);
  const QueryTerm terms[] = {{kFragmentTerm, a, TermAccess::Write}, {kFragmentTerm, b, TermAccess::Read}};
  FetchArea fetch = FetchArea::cleared();
  // The index is the term's position and the value is the column's position in the table. Here
  // both happen to be the same.
  fetch.columns[0] = 0;
  fetch.columns[1] = 1;
  QueryCursor cursor;
  cursor.bind_table_mut(archetype, fetch, terms, {1, 2}, false);
  EXPECT_EQ(cursor.term_column(0), std::nullopt);
  EXPECT_EQ(cursor.take_write_column(0), archetype.columns[0].get());
  // The first take empties the term's binding, so one binding cannot give out two mutable pointers
  // to the same column.
  EXPECT_EQ(cursor.take_write_column(0), std::nullopt);
  EXPECT_EQ(cursor.take_write_column(1), std::nullopt);
  EXPECT_EQ(cursor.term_column(1), archetype.columns[1].get());
}

// If the world's tick is 5 at the start, the first run is 5, the second has last_run 5 and
// this_run 6, and the world ends at 7. The chain leaves no gap, so a change made between two runs
// falls into the later one's window.
TEST(QueryCursor, ConsecutiveRunsChainTheirTicks) {
  World world;
  QueryState state = reading(world, world.register_fragment<Slot<0>>());
  const Tick start = world.change_tick();
  const RunTicks first = take_run_ticks(state, world);
  const RunTicks second = take_run_ticks(state, world);
  EXPECT_EQ(first.this_run, start);
  EXPECT_EQ(second.last_run, first.this_run);
  EXPECT_EQ(second.this_run, start + 1);
  EXPECT_EQ(world.change_tick(), start + 2);
}

// Binding a column for writing while one of its chunks still has a pending change tick: without
// deferral the tick is written out to the rows at once, with deferral the rows are left alone and
// the chunk stays pending.
TEST(QueryCursor, WrittenColumnsAreFlushedOrFlagged) {
  for (const bool deferred : {false, true}) {
    SCOPED_TRACE(deferred);
    World world;
    const FragmentId a = world.register_fragment<Slot<0>>();
    const EntityId e = world.spawn(Slot<0>{});
    Archetype& archetype = world.archetype_mut(world.entities().slots()[e.index].archetype);
    auto& column = static_cast<ColumnTicks&>(*archetype.columns[0]);
    const Tick before = column.changed_ticks()[0];
    // The pending tick is before + 5 while the run bound below is before + 6, so the row's tick
    // afterwards shows that the flush used the chunk's pending tick and not the tick of the run.
    column.set_chunk_state_for_testing(0, {before + 5, 1});
    const QueryTerm terms[] = {{kFragmentTerm, a, TermAccess::Write}};
    FetchArea fetch = FetchArea::cleared();
    fetch.columns[0] = 0;
    QueryCursor cursor;
    cursor.bind_table_mut(archetype, fetch, terms, {before, before + 6}, deferred);
    if (deferred) {
      EXPECT_EQ(column.changed_ticks()[0], before);
      EXPECT_EQ(column.chunk_states()[0].pending, 1u);
      EXPECT_EQ(column.pending(), 1u);
    } else {
      EXPECT_EQ(column.changed_ticks()[0], before + 5);
      EXPECT_EQ(column.chunk_states()[0].pending, 0u);
      EXPECT_EQ(column.pending(), 0u);
    }
  }
}

// The single row is consumed first; then the remaining count is forced to 1, so that next()
// believes in a second row that the table does not have. It must stop there instead of returning
// an entity from beyond the list.
TEST(QueryCursorDeath, AdvancingPastTheRowsStops) {
  World world;
  const FragmentId a = world.register_fragment<Slot<0>>();
  world.spawn(Slot<0>{});
  QueryState state = reading(world, a);
  plan_query(state, world);
  state.order_by_hierarchy_depth(world);
  EXPECT_DEATH(
      {
        QueryEntityIter iter(state, world, take_run_ticks(state, world));
        (void)iter.next();
        iter.set_remaining_for_testing(1);
        (void)iter.next();
      },
      "^internal error: entered unreachable code: query advanced past the archetype's rows\n");
}

}  // namespace
}  // namespace vesk_ecs

namespace vesk_ecs {
namespace {

// One entity of a table fragment A and two sparse fragments, a member of the first only.
struct Lent {
  // The world has to be declared first: members are initialized in declaration order and the ones
  // below call into it.
  World world;
  FragmentId a = world.register_fragment<Slot<0>>();
  FragmentId member_set = world.declare_sparse<Slot<3>>();
  FragmentId other_set = world.declare_sparse<Slot<4>>();
  // No term names this set, so it belongs to the readable rest in both cases.
  FragmentId third_set = world.declare_sparse<Slot<5>>();
  EntityId entity = world.spawn(Slot<0>{1.0f});
  Lent() { EXPECT_TRUE(world.insert(entity, Slot<3>{2.0f})); }
};

// Binding for writing returns a table of the sparse sets that may still be read meanwhile. A set
// that is written is missing from it, while one that is merely read by a term stays in.
TEST(QueryCursor, SparseMutBindingReturnsTheSetsLeftReadable) {
  struct Case {
    const char* name;
    TermAccess member_access;
    bool writes_other;
    std::vector<FragmentId> (*expected)(const Lent&);
  };
  // With three sets, writing other_set leaves member_set and third_set; writing member_set leaves
  // other_set and third_set.
  const Case cases[] = {
      {"member read, other written", TermAccess::Read, true,
       [](const Lent& l) { return std::vector<FragmentId>{l.member_set, l.third_set}; }},
      {"member written", TermAccess::Write, false,
       [](const Lent& l) { return std::vector<FragmentId>{l.other_set, l.third_set}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lent l;
    QueryLayout layout;
    QueryLayout::add_term(layout, l.member_set, c.member_access, "m");
    if (c.writes_other) QueryLayout::add_term(layout, l.other_set, TermAccess::Write, "o");
    QueryMatch match;
    match.kind = MatchKind::Entity;
    match.archetype = l.world.entities().slots()[l.entity.index].archetype;
    match.row = 0;
    match.fetch.columns[0] = kSparseColumn;
    match.fetch.columns[1] = kSparseColumn;
    QueryCursor cursor;
    cursor.bind_table_mut(l.world.archetype_mut(match.archetype), match.fetch, layout.terms, {1, 2}, false);
    // Called after bind_table_mut on the same cursor, with the same terms. The layout's writes
    // decide which sets are held back from the result.
    const SparseReadTable readable = cursor.bind_sparse_mut(l.world, match, layout.terms, layout.writes);
    std::vector<FragmentId> keys;
    for (const auto& [fragment, column] : readable) keys.push_back(fragment);
    // The vectors are compared element by element, so the order in which the table is iterated is
    // checked as well as its contents.
    EXPECT_EQ(keys, c.expected(l));
    const ErasedColumn* member_column = l.world.sparse_sets().at(l.member_set).column.get();
    if (c.member_access == TermAccess::Write) {
      EXPECT_EQ(cursor.take_write_column(0), member_column);
    } else {
      EXPECT_EQ(cursor.term_column(0), member_column);
    }
    EXPECT_EQ(cursor.row_base(0), 0u);
  }
}

// Columns that are checked out of the world are found through a slot list. The checkout table
// gives, per archetype and column, the slot number to look in; a column beyond the end of its
// archetype's list is read from the world itself.
TEST(QueryCursor, ArchetypeReadTakesLentColumnsFromTheSlotList) {
  World world;
  std::vector<FragmentId> ids;
  ids.push_back(world.register_fragment<Slot<0>>());
  ids.push_back(world.register_fragment<Slot<1>>());
  ids.push_back(world.register_fragment<Slot<2>>());
  ids.push_back(world.register_fragment<Slot<3>>());
  const EntityId e = world.spawn(Slot<0>{}, Slot<1>{}, Slot<2>{}, Slot<3>{});
  const std::uint32_t archetype = world.entities().slots()[e.index].archetype;
  QueryLayout layout;
  for (FragmentId id : ids) QueryLayout::add_term(layout, id, TermAccess::Read, "x");
  QueryMatch match;
  match.archetype = archetype;
  for (std::uint16_t t = 0; t < 4; ++t) match.fetch.columns[t] = t;
  Column<Slot<0>> lent7;
  Column<Slot<1>> lent8;
  Column<Slot<2>> lent9;
  CheckoutSlots slots;
  // Slot numbers run on from the inline part into the heap part: 7 is the last inline entry, 8 is
  // heap[0] and 9 is heap[1].
  slots.inline_entries[7] = &lent7;
  slots.heap = {&lent8, &lent9};
  auto& table = world.checkout().column_checkout;
  // The table is indexed by archetype id, so it needs archetype + 1 lists for this one to exist.
  table.assign(archetype + 1, {});
  table[archetype] = {7, 8, 9};
  QueryCursor cursor;
  cursor.bind_archetype_read(world, match, layout.terms, {1, 2}, slots);
  EXPECT_EQ(cursor.term_column(0), &lent7);
  EXPECT_EQ(cursor.term_column(1), &lent8);
  EXPECT_EQ(cursor.term_column(2), &lent9);
  // The list has three entries for four columns, so column 3 is not lent and comes from the world.
  EXPECT_EQ(cursor.term_column(3), world.archetypes().archetypes()[archetype].columns[3].get());
  EXPECT_EQ(cursor.entities().size(), 1u);

  // Entries pointing at an empty slot, or past the heap part, leave their terms unbound.
  table[archetype] = {6, 12};
  cursor.bind_archetype_read(world, match, layout.terms, {1, 2}, slots);
  // Slot 6 was never filled, and slot 12 would be heap[4] where the heap has two entries. Both
  // terms stay unbound rather than falling back to the world's own column, unlike term 2, which
  // has no entry at all.
  EXPECT_EQ(cursor.term_column(0), std::nullopt);
  EXPECT_EQ(cursor.term_column(1), std::nullopt);
  EXPECT_EQ(cursor.term_column(2), world.archetypes().archetypes()[archetype].columns[2].get());

  // The entity iterator reads through the slot list when it has one.
  table[archetype] = {7};
  QueryState state = QueryState::create(world, layout, FetchState{{{0, ids[0], FetchRole::Required}}}, {}, {});
  plan_query(state, world);
  state.order_by_hierarchy_depth(world);
  QueryEntityIter iter(state, world, {1, 2}, &slots);
  EXPECT_EQ(iter.next(), e);
  EXPECT_EQ(iter.cursor().term_column(0), &lent7);
}

// The term is marked sparse, but its id is not a key of the world's sparse sets, so the lookup
// itself stops the process.
TEST(QueryCursorDeath, ArchetypeReadOfAnUnknownSparseSetStops) {
  World world;
  const FragmentId a = world.register_fragment<Slot<0>>();
  const EntityId e = world.spawn(Slot<0>{});
  QueryLayout layout;
  QueryLayout::add_term(layout, a + 7, TermAccess::Read, "x");
  QueryMatch match;
  match.archetype = world.entities().slots()[e.index].archetype;
  match.fetch.columns[0] = kSparseColumn;
  EXPECT_DEATH(
      {
        QueryCursor cursor;
        cursor.bind_archetype_read(world, match, layout.terms, {1, 2}, CheckoutSlots{});
      },
      "^no entry found for key\n");
}

}  // namespace
}  // namespace vesk_ecs
