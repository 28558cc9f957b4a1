/*
 * Tests how archetypes are created, indexed by id, linked by edges, retired and reused, and how
 * entity rows move between them. Most tests use a fixture with ten registered fragments, where
 * Slot<N> has id N, so signatures are written as plain numbers. The move tests fill two rows with
 * distinct values and ticks, move the first out, and check both the carried row and the row that
 * fills the hole. References into an archetype are taken after the archetypes a test needs exist,
 * since creating more may move the records.
 */
#include "framework/ecs/archetype.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>

#include "framework/ecs/tests/test_fragments.h"

namespace vesk_ecs {
namespace {

using tests::Slot;
using Ids = std::vector<std::uint64_t>;
using IdSet = std::set<std::uint32_t>;

// Each test gets a fresh fixture, so archetype 0 is the only one at the start and no retired ids
// are waiting for reuse.
class ArchetypesTest : public ::testing::Test {
 protected:
  ArchetypeId make(const Ids& signature) { return archetypes.get_or_create(signature, fragments); }
  // The reference points into the archetype's record; use it before the next creation, which may
  // move that record.
  const Ids& signature(ArchetypeId id) { return archetypes[id].signature; }

  // Two entities in rows 0 and 1 of `source`, whose signature is {1, 2}: values 10 + row and
  // 20 + row, and ticks of the first fragment that differ per row, so what a move carries shows.
  std::array<EntityId, 2> two_entities_in(Entities& entities, ArchetypeId source) {
    // Holding this reference through the loop is sound because nothing in the loop creates an
    // archetype.
    auto& from = archetypes[source];
    std::array<EntityId, 2> ids;
    for (std::uint32_t row = 0; row < 2; ++row) {
      ids[row] = alloc_entity(entities);
      from.entities.push_back(ids[row]);
      // The entity list, the location and both columns are filled by hand and must agree on the
      // row.
      entities.set_location(ids[row].index, source.index, row);
      // Columns stand in signature order, so with {1, 2} the first is Slot<1>. The cast is
      // unchecked: another source signature would make it undefined behaviour. Row 0 gets ticks
      // 100 and 200, row 1 gets 101 and 201.
      static_cast<Column<Slot<1>>&>(*from.columns[0]).push_row({10.0f + row}, 100 + row, 200 + row, 300);
      static_cast<Column<Slot<2>>&>(*from.columns[1]).push_row({20.0f + row}, 100, 100, 300);
    }
    return ids;
  }

  // After the first of `two_entities_in` moved out: it alone is in row 0 of `destination`, with the
  // first fragment's value and ticks, and the second took its row in the source with both values.
  void expect_first_carried_and_second_kept(const Entities& entities, const std::array<EntityId, 2>& ids,
                                            ArchetypeId source, ArchetypeId destination) {
    const auto& to = archetypes[destination];
    EXPECT_EQ(to.entities, (std::vector<EntityId>{ids[0]}));
    const auto& moved = static_cast<const Column<Slot<1>>&>(*to.columns[0]);
    EXPECT_EQ(moved.data()[0].value, 10.0f);
    EXPECT_EQ(moved.added_ticks()[0], 100u);
    // The callers move at tick 1000, yet the changed tick stays 200: moving a row does not count
    // as changing its value.
    EXPECT_EQ(moved.changed_ticks()[0], 200u);
    EXPECT_EQ(entities.slots()[ids[0].index], (EntitySlot{destination.index, 0, 0}));

    const auto& left = archetypes[source];
    // The second entity was in the last row, 1, and fills hole 0. Its values 11 and 21 must follow
    // it, and its stored location must change from row 1 to row 0.
    EXPECT_EQ(left.entities, (std::vector<EntityId>{ids[1]}));
    EXPECT_EQ(static_cast<const Column<Slot<1>>&>(*left.columns[0]).data()[0].value, 11.0f);
    EXPECT_EQ(static_cast<const Column<Slot<2>>&>(*left.columns[1]).data()[0].value, 21.0f);
    // The destination has no Slot<2>, but the source must still drop that value, or this column
    // would be longer than the entity list.
    EXPECT_EQ(left.columns[1]->len(), 1u);
    EXPECT_EQ(entities.slots()[ids[1].index], (EntitySlot{source.index, 0, 0}));
  }

  // Declared before `archetypes`, whose constructor takes it, because members are initialised in
  // declaration order.
  Fragments fragments = tests::ten_slots();
  Archetypes archetypes{fragments};
};

TEST_F(ArchetypesTest, ArchetypeZeroIsTheEmptySignature) {
  EXPECT_TRUE(archetypes[ArchetypeId{0}].signature.empty());
  EXPECT_EQ(make({}), ArchetypeId{0});
  // Archetype 0 is logged on construction; asking for the empty signature finds it and logs
  // nothing more.
  EXPECT_EQ(archetypes.creation_log(), (std::vector<CreationLogEntry>{{0, 0}}));
}

TEST_F(ArchetypesTest, OneSignatureOneArchetypeAndOneLogEntry) {
  const ArchetypeId first = make({3, 9});
  EXPECT_EQ(make({3, 9}), first);
  // The two entries are archetype 0 and {3, 9}; the repeated request added none.
  EXPECT_EQ(archetypes.creation_log().size(), 2u);
  EXPECT_EQ(archetypes.creation_log().back(), (CreationLogEntry{first.index, archetypes[first].generation}));
  EXPECT_EQ(archetypes[first].columns.size(), 2u);
  EXPECT_EQ(archetypes[first].columns[1]->type_id(), vesk::type_identity<Column<Slot<9>>>());
}

TEST_F(ArchetypesTest, EdgesAreCachedBothWays) {
  const ArchetypeId base = make({3, 9});
  const ArchetypeId added = archetypes.add_edge(base, 5, fragments);
  EXPECT_EQ(signature(added), (Ids{3, 5, 9}));
  // Taken once {3, 5, 9} exists, so an equal size further down shows that both edge lookups
  // created nothing.
  const std::size_t logged = archetypes.creation_log().size();
  // Following the add edge also stored the way back on the destination, before any removal was
  // asked for.
  EXPECT_EQ(archetypes[added].remove_edges.at(5), base);
  EXPECT_EQ(archetypes.remove_edge(added, 5, fragments), base);
  EXPECT_EQ(archetypes.add_edge(base, 5, fragments), added);
  EXPECT_EQ(archetypes.creation_log().size(), logged);

  const ArchetypeId removed = archetypes.remove_edge(base, 3, fragments);
  EXPECT_EQ(signature(removed), (Ids{9}));
  // The same holds in reverse: removing 3 leaves an add edge for 3 on {9} that leads back to {3,
  // 9}.
  EXPECT_EQ(archetypes[removed].add_edges.at(3), base);
}

TEST_F(ArchetypesTest, AddingAPresentOrRemovingAnAbsentIdLeavesTheArchetypeAndCachesNothing) {
  const ArchetypeId base = make({3, 9});
  // If this edge to itself were cached together with its inverse, `base` would hold an add edge
  // for 5 leading to `base`, and the add at the end would never reach {3, 5, 9}.
  EXPECT_EQ(archetypes.remove_edge(base, 5, fragments), base);
  EXPECT_EQ(archetypes.add_edge(base, 3, fragments), base);
  EXPECT_TRUE(archetypes[base].add_edges.empty());
  EXPECT_TRUE(archetypes[base].remove_edges.empty());
  // A later add of 5 still reaches the archetype that holds it.
  EXPECT_EQ(signature(archetypes.add_edge(base, 5, fragments)), (Ids{3, 5, 9}));
}

TEST_F(ArchetypesTest, PairsAreIndexedUnderTheirWildcardForms) {
  const std::uint64_t pair = pair_id(4, 7);
  const ArchetypeId holder = make({1, pair});
  EXPECT_EQ(archetypes.archetypes_with(pair), (IdSet{holder.index}));
  EXPECT_EQ(archetypes.archetypes_with(pair_id(4, kWildcardTarget)), (IdSet{holder.index}));
  EXPECT_EQ(archetypes.archetypes_with(pair_id(kWildcardKind, 7)), (IdSet{holder.index}));
  EXPECT_EQ(archetypes.archetypes_with(1), (IdSet{holder.index}));
  // A plain id 4 is not the relation kind 4, so the pair is not listed under it.
  EXPECT_TRUE(archetypes.archetypes_with(4).empty());

  const std::uint64_t wildcard = pair_id(4, kWildcardTarget);
  const ArchetypeId odd = make({wildcard});
  // An archetype may hold the wildcard pair itself as an id; it is then listed beside those that
  // merely match it.
  EXPECT_EQ(archetypes.archetypes_with(wildcard), (IdSet{holder.index, odd.index}));
  // The pair with both sides wild has no index entry, although two archetypes hold pairs.
  EXPECT_EQ(archetypes.archetypes_with(pair_id(kWildcardKind, kWildcardTarget)), IdSet{});
}

TEST_F(ArchetypesTest, ArchetypesWithListsIdsInAscendingOrder) {
  const ArchetypeId a = make({2, 6});
  const ArchetypeId b = make({2});
  const ArchetypeId c = make({1, 2});
  EXPECT_EQ(std::vector<std::uint32_t>(archetypes.archetypes_with(2).begin(), archetypes.archetypes_with(2).end()),
            (std::vector<std::uint32_t>{a.index, b.index, c.index}));
}

TEST(ArchetypeSortKey, DependsOnNamesAndTargetsNotOnRegistrationOrder) {
  Fragments forward;
  register_fragment<Slot<1>>(forward);
  register_fragment<Slot<2>>(forward);
  Fragments backward;
  register_fragment<Slot<2>>(backward);
  register_fragment<Slot<1>>(backward);
  Archetypes in_forward(forward);
  Archetypes in_backward(backward);
  // Slot<1> plain and Slot<2> as a relation to entity 7, under each registry's ids.
  const ArchetypeId one = in_forward.get_or_create(Ids{0, pair_id(1, 7)}, forward);
  // Here the ids are swapped: Slot<1> is 1 and Slot<2> is 0, where the forward registry has 0 and
  // 1.
  const ArchetypeId other = in_backward.get_or_create(Ids{1, pair_id(0, 7)}, backward);
  EXPECT_EQ(in_forward[one].sort_key, in_backward[other].sort_key);
  const std::uint64_t slot1 = fragment_name_hash<Slot<1>>;
  const std::uint64_t slot2 = fragment_name_hash<Slot<2>>;
  // The second half of a key is 0 for the plain fragment and 8 for the pair, one more than its
  // target 7.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> expected{{slot1, 0}, {slot2, 8}};
  // Which name hash is smaller is not fixed here, so the expected keys are sorted as the
  // archetype's are.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(in_forward[one].sort_key, expected);
  // The order maps each key back to its signature position.
  for (std::size_t k = 0; k < 2; ++k) {
    const std::uint16_t position = in_forward[one].order[k];
    // Position 1 of the signature is the pair, whose key carries the 8; position 0 is the plain
    // fragment.
    EXPECT_EQ(in_forward[one].sort_key[k].second, position == 1 ? 8u : 0u);
  }
}

TEST_F(ArchetypesTest, RetirementFreesTheIdAndUnlinksTheNeighbours) {
  const ArchetypeId base = make({1});
  const ArchetypeId middle = archetypes.add_edge(base, 2, fragments);
  const ArchetypeId top = archetypes.add_edge(middle, 3, fragments);
  // Copied now, because the record is reused for another archetype further down.
  const std::uint64_t generation = archetypes[middle].generation;

  archetypes.retire(middle);

  EXPECT_EQ(archetypes[middle].dead, 1);
  EXPECT_TRUE(archetypes[middle].signature.empty());
  EXPECT_TRUE(archetypes[middle].columns.empty());
  // Both neighbours pointed at `middle`: `base` by adding 2, `top` by removing 3. Left in place,
  // those edges would lead to whatever signature takes the id next.
  EXPECT_FALSE(archetypes[base].add_edges.contains(2));
  EXPECT_FALSE(archetypes[top].remove_edges.contains(3));
  EXPECT_EQ(archetypes.archetypes_with(2), (IdSet{top.index}));
  // Only `middle` leaves the index sets; {1} and {1, 2, 3} still hold id 1.
  EXPECT_EQ(archetypes.archetypes_with(1), (IdSet{base.index, top.index}));
  EXPECT_EQ(archetypes.removal_generation(), 1u);
  EXPECT_EQ(archetypes.free_ids(), (std::vector<std::uint32_t>{middle.index}));

  const ArchetypeId reused = make({5});
  EXPECT_EQ(reused, middle);
  EXPECT_EQ(archetypes[reused].dead, 0);
  // The id alone no longer identifies an archetype once it is reused; the larger generation tells
  // the new holder from the retired one.
  EXPECT_GT(archetypes[reused].generation, generation);
  EXPECT_EQ(archetypes.creation_log().back(), (CreationLogEntry{middle.index, archetypes[reused].generation}));
  // The retired signature is gone from the map: asking for it again makes a new archetype.
  const ArchetypeId again = archetypes.add_edge(base, 2, fragments);
  EXPECT_NE(again, middle);
  EXPECT_EQ(signature(again), (Ids{1, 2}));
}

TEST_F(ArchetypesTest, MovePlansPairColumnsAndNameTheFragmentColumn) {
  constexpr std::uint32_t kDropped = EdgeMove::kDropped;
  struct Case {
    Ids from;
    std::uint32_t fragment;
    bool adding;
    Ids to;
    // Position of the fragment's column in the archetype that holds it: the destination for an
    // add, the source for a removal. Removing 5 from {1, 3, 5} gives 2.
    std::uint32_t fragment_column;
    // For each source column, its position in the destination or kDropped. Adding 3 to {1, 5}
    // gives {0, 2}: 1 stays first, while 5 moves behind the new column.
    std::vector<std::uint32_t> destination_columns;
  };
  const Case cases[] = {
      {{1, 5}, 3, true, {1, 3, 5}, 1, {0, 2}},
      {{1, 5}, 0, true, {0, 1, 5}, 0, {1, 2}},
      {{1, 3, 5}, 3, false, {1, 5}, 1, {0, kDropped, 1}},
      {{1, 3, 5}, 5, false, {1, 3}, 2, {0, 1, kDropped}},
      {{4}, 4, false, {}, 0, {kDropped}},
      {{}, 7, true, {7}, 0, {}},
      // Edges that leave the signature as it is lead back to the archetype itself.
      {{1, 3, 5}, 3, true, {1, 3, 5}, 1, {}},
      {{1, 5}, 3, false, {1, 5}, kDropped, {}},
  };
  for (const Case& c : cases) {
    // The cases share one fixture, so later ones meet archetypes that earlier ones created.
    const ArchetypeId from = make(c.from);
    const EdgeMove& move =
        c.adding ? archetypes.add_move(from, c.fragment, fragments) : archetypes.remove_move(from, c.fragment, fragments);
    EXPECT_EQ(signature(move.destination), c.to) << "fragment " << c.fragment;
    EXPECT_EQ(move.fragment_column, c.fragment_column) << "fragment " << c.fragment;
    EXPECT_EQ(move.destination_columns, c.destination_columns) << "fragment " << c.fragment;
    // A second ask is answered from the cache with the same plan.
    const EdgeMove& again =
        c.adding ? archetypes.add_move(from, c.fragment, fragments) : archetypes.remove_move(from, c.fragment, fragments);
    // Comparing addresses shows that the stored plan itself is returned, not an equal one built
    // again.
    EXPECT_EQ(&again, &move);
  }
}

// The plan's own reference to the fragment's column is what an insert writes the value into and a
// removal takes it from: it must be that column of the archetype holding the fragment, and stay so
// when later archetypes move every record.
TEST_F(ArchetypesTest, MovePlansReachTheFragmentColumnOfTheArchetypeHoldingIt) {
  struct Case {
    Ids from;
    std::uint32_t fragment;
    bool adding;
    // Whether the destination (else the source) holds the fragment's column; none when neither does.
    std::optional<bool> in_destination;
  };
  const Case cases[] = {
      {{1, 5}, 3, true, true},
      {{}, 7, true, true},
      {{1, 3, 5}, 3, false, false},
      {{4}, 4, false, false},
      {{1, 3, 5}, 5, true, false},  // already there: the source's own column is overwritten
      {{1, 5}, 3, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const ArchetypeId from = make(c.from);
    // Asks anew on each call, so no reference from before the creations below is used after them.
    const auto plan = [&]() -> const EdgeMove& {
      return c.adding ? archetypes.add_move(from, c.fragment, fragments)
                      : archetypes.remove_move(from, c.fragment, fragments);
    };
    (void)plan();
    // Enough new tables that the record list is reallocated; the plan is then asked again, as a
    // world asks it, and answered from the cache.
    for (std::uint32_t i = 0; i < 40; ++i) make({9, pair_id(8, i)});
    const EdgeMove& move = plan();
    if (!c.in_destination) {
      EXPECT_EQ(move.fragment_storage, nullptr) << "fragment " << c.fragment;
      continue;
    }
    // Looked up after the last creation, so the record stays where it is while it is compared.
    const Archetype& holder = archetypes[*c.in_destination ? move.destination : from];
    // An assertion that ends the test, because the value is used as an index right after.
    ASSERT_NE(move.fragment_column, EdgeMove::kDropped) << "fragment " << c.fragment;
    // The plan's pointer can outlive a move of the records because an archetype holds its columns
    // by pointer: the record moves, the column does not.
    EXPECT_EQ(move.fragment_storage, holder.columns[move.fragment_column].get()) << "fragment " << c.fragment;
    EXPECT_EQ(holder.signature[move.fragment_column], c.fragment);
  }
}

TEST_F(ArchetypesTest, AMovePlanToARetiredArchetypeIsMadeAgain) {
  const ArchetypeId base = make({1});
  const ArchetypeId middle = archetypes.add_move(base, 2, fragments).destination;
  archetypes.retire(middle);
  ASSERT_EQ(make({5}), middle);  // the id now names another signature

  const EdgeMove& move = archetypes.add_move(base, 2, fragments);
  // `base` had a plan leading to `middle`. Followed now, it would put an entity with {1, 2} into
  // the archetype of {5}.
  EXPECT_NE(move.destination, middle);
  EXPECT_EQ(signature(move.destination), (Ids{1, 2}));
  // The new plan carries the removal generation current after the retirement, which marks it as
  // made since then.
  EXPECT_EQ(move.removals, archetypes.removal_generation());
}

TEST_F(ArchetypesTest, MoveAlongAPlanCarriesSharedRowsAndDropsTheRest) {
  Entities entities;
  const ArchetypeId source = make({1, 2});
  const std::array<EntityId, 2> ids = two_entities_in(entities, source);
  const EdgeMove& move = archetypes.remove_move(source, 2, fragments);

  // The entity leaves row 0 of {1, 2} and lands in row 0 of {1}, which was empty.
  EXPECT_EQ(move_entity(entities, archetypes, ids[0], 0, source, move, 1000), 0u);

  expect_first_carried_and_second_kept(entities, ids, source, move.destination);
}

TEST(Signature, FirstTargetOfARelationKind) {
  const Ids signature{1, 4, pair_id(3, 9), pair_id(4, 2), pair_id(4, 8), pair_id(6, 1)};
  // The result is the position in the signature and the target. Kind 4 has targets 2 and 8, and
  // the lower one comes first, at position 3; the plain id 4 at position 1 does not count.
  EXPECT_EQ(Signature::first_target(signature, 4), (Signature::FirstTarget{3, 2}));
  EXPECT_EQ(Signature::first_target(signature, 3), (Signature::FirstTarget{2, 9}));
  // Kind 5 falls between 4 and 6, so a search stops at the pair of kind 6 and must not return it.
  // Kind 7 runs past the end instead.
  EXPECT_EQ(Signature::first_target(signature, 5), std::nullopt);
  EXPECT_EQ(Signature::first_target(signature, 7), std::nullopt);
  EXPECT_EQ(Signature::first_target(Ids{}, 4), std::nullopt);
}

TEST(Signature, ArchetypeCreateSortsAndDeduplicates) {
  Ids many;
  // Since 7 and 25 share no factor, the first 25 values are 0 to 24 in mixed order, and the last
  // five repeat 0, 7, 14, 21 and 3.
  for (std::uint64_t i = 0; i < 30; ++i) many.push_back((i * 7) % 25);
  for (const Ids& ids : {Ids{9, 3, 3, pair_id(2, 1), 1}, many}) {
    const Archetype archetype = Archetype::create(42, ids);
    Ids expected = ids;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(archetype.signature, expected);
    EXPECT_EQ(archetype.generation, 42u);
    // `create` is given ids but no fragment registry, so it builds no columns.
    EXPECT_TRUE(archetype.columns.empty());
  }
}

TEST(ArchetypeId, TextForm) { EXPECT_EQ(to_string(ArchetypeId{3}), "ArchetypeId(3)"); }

TEST_F(ArchetypesTest, MoveEntityKeepsSharedFragmentsAndDropsTheRest) {
  Entities entities;
  const ArchetypeId source = make({1, 2});
  const ArchetypeId destination = make({1, 3});
  // Filled after both archetypes exist; the rows go into {1, 2} only.
  const std::array<EntityId, 2> ids = two_entities_in(entities, source);

  const std::uint32_t new_row = move_entity(entities, archetypes, ids[0], 0, source, destination, 1000);
  // The move carries only Slot<1>, which both signatures hold. The caller must push the added
  // fragment's value, or its column would be one row shorter than the entity list.
  static_cast<Column<Slot<3>>&>(added_column(archetypes[destination], 3)).push_row({30.0f}, 1000, 1000, 1000);

  EXPECT_EQ(new_row, 0u);
  // A length of 1 shows that the move itself put no row into the Slot<3> column.
  EXPECT_EQ(archetypes[destination].columns[1]->len(), 1u);
  expect_first_carried_and_second_kept(entities, ids, source, destination);
}

}  // namespace
}  // namespace vesk_ecs
