// Query planning: incremental table plans, sparse plans per entity, order by relation depth.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <vector>


#include "framework/ecs/query_state.h"
#include "framework/ecs/tests/entity_archetype.h"
#include "framework/ecs/tests/reading_query.h"
#include "framework/ecs/tests/test_fragments.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {
namespace {

using tests::archetype_index_of;
using tests::reading;
using tests::Slot;

struct Examined {
  // Signatures are stored as copies, because the matcher is handed a span that owns nothing.
  std::vector<std::vector<std::uint64_t>> signatures;
};

// Records each signature the planner offers, then hands over to match_fetch_terms, so the plan
// comes out as with that matcher while its calls can be counted. The context must point to an
// Examined, since the cast is unchecked.
void counting_matcher(const FetchState& fetch, std::span<const std::uint64_t> signature,
                      std::vector<FetchArea>& candidates, void* context) {
  static_cast<Examined*>(context)->signatures.emplace_back(signature.begin(), signature.end());
  match_fetch_terms(fetch, signature, candidates, nullptr);
}

// Keeps the order of state.matches and adds one entry per match, so the tests can check order as
// well as membership.
std::vector<std::uint32_t> archetypes_of(const QueryState& state) {
  std::vector<std::uint32_t> out;
  for (const QueryMatch& match : state.matches) out.push_back(match.archetype);
  return out;
}

TEST(QueryPlan, ExaminesOnlyArchetypesCreatedSinceTheLastPlan) {
  World world;
  // The spawn comes first because it makes Slot<0> known to the world; fragment_id is dereferenced
  // on the next line and needs a value.
  const EntityId first = world.spawn(Slot<0>{1.0f});
  QueryState state = reading(world, *world.fragment_id<Slot<0>>());
  Examined examined;
  plan_query(state, world, &counting_matcher, &examined);
  EXPECT_EQ(archetypes_of(state), std::vector<std::uint32_t>{archetype_index_of(world, first)});
  const std::size_t first_plan = examined.signatures.size();

  // The record is emptied but the state is kept. With no archetype added in between, the second
  // plan must not call the matcher at all.
  examined.signatures.clear();
  plan_query(state, world, &counting_matcher, &examined);
  EXPECT_TRUE(examined.signatures.empty());

  const EntityId second = world.spawn(Slot<0>{1.0f}, Slot<1>{2.0f});
  world.spawn(Slot<2>{3.0f});
  plan_query(state, world, &counting_matcher, &examined);
  // Two archetypes are new, {Slot<0>, Slot<1>} and {Slot<2>}, and both are examined. One of them
  // matches, which brings the matches from 1 to 2.
  EXPECT_EQ(examined.signatures.size(), 2u);
  EXPECT_GE(first_plan, 1u);
  EXPECT_EQ(state.matches.size(), 2u);
  EXPECT_TRUE(state.archetype_map.contains(archetype_index_of(world, second)));
  EXPECT_TRUE(state.one_match_per_archetype);
  for (const QueryMatch& match : state.matches) {
    EXPECT_EQ(match.kind, MatchKind::Archetype);
    // columns is indexed by term and holds the position of that term's column. Slot<0> is column 0
    // in both matching archetypes.
    EXPECT_EQ(match.fetch.columns[0], 0u);
  }
}

TEST(QueryPlan, RemovedAndReusedArchetypesAreDroppedAndFoundAgain) {
  World world;
  const FragmentId a = world.register_fragment<Slot<0>>();
  const FragmentId b = world.register_fragment<Slot<1>>();
  Archetypes& archetypes = world.archetypes_for_testing();
  const ArchetypeId kept = archetypes.get_or_create(std::vector<std::uint64_t>{a}, world.fragments());
  const ArchetypeId doomed = archetypes.get_or_create(std::vector<std::uint64_t>{a, b}, world.fragments());
  QueryState state = reading(world, a);
  plan_query(state, world);
  ASSERT_EQ(state.matches.size(), 2u);

  // Retiring does not touch the query state; the next plan has to remove the match and its
  // archetype_map entry.
  archetypes.retire(doomed);
  plan_query(state, world);
  EXPECT_EQ(archetypes_of(state), std::vector<std::uint32_t>{kept.index});
  EXPECT_FALSE(state.archetype_map.contains(doomed.index));

  // The freed slot comes back with a new generation and a signature that matches again.
  const FragmentId c = world.register_fragment<Slot<2>>();
  const ArchetypeId reused = archetypes.get_or_create(std::vector<std::uint64_t>{a, c}, world.fragments());
  // The id compares equal to the retired one, so it cannot tell the two uses of the slot apart.
  // That is why a match also carries archetype_generation, checked below.
  ASSERT_EQ(reused, doomed);
  plan_query(state, world);
  ASSERT_EQ(state.matches.size(), 2u);
  EXPECT_TRUE(state.archetype_map.contains(reused.index));
  // archetype_map leads from an archetype index to a position in matches, so its values have to
  // follow when matches are removed or reordered.
  const QueryMatch& back = state.matches[state.archetype_map.at(reused.index)];
  EXPECT_EQ(back.archetype_generation, archetypes[reused].generation);
}

TEST(QueryPlan, EqualSortKeysKeepExistingMatchesFirst) {
  World world;
  const FragmentId a = world.register_fragment<Slot<0>>();
  const FragmentId b = world.register_fragment<Slot<1>>();
  const FragmentId c = world.register_fragment<Slot<2>>();
  Archetypes& archetypes = world.archetypes_for_testing();
  const ArchetypeId older = archetypes.get_or_create(std::vector<std::uint64_t>{a, b}, world.fragments());
  QueryState state = reading(world, a);
  // This plan makes older an existing match before newer and last are created, so the next plan
  // has to merge new matches into an old list.
  plan_query(state, world);
  const ArchetypeId newer = archetypes.get_or_create(std::vector<std::uint64_t>{a, c}, world.fragments());
  // A seam: the two keys made equal, and the newer one below a third so the merge has work to do.
  archetypes[newer].sort_key = archetypes[older].sort_key;
  const ArchetypeId last = archetypes.get_or_create(std::vector<std::uint64_t>{a, b, c}, world.fragments());
  // The keys must be changed before the next plan, which sorts by them. {{0, 0}} is meant to come
  // before the shared key of the other two.
  archetypes[last].sort_key = {{0, 0}};
  plan_query(state, world);
  // last goes to the front by its key. older and newer tie, and the tie keeps the match that was
  // already there first.
  EXPECT_EQ(archetypes_of(state), (std::vector<std::uint32_t>{last.index, older.index, newer.index}));
}

TEST(QueryPlan, PairIdsWithWildcards) {
  World world;
  const FragmentId a = world.register_fragment<Slot<0>>();
  const FragmentId kind = world.register_fragment<Slot<4>>();
  const FragmentId other_kind = world.register_fragment<Slot<5>>();
  // The two entities serve as relation targets. Pairs are built from their index, whatever its
  // value, and the generation is not part of the pair.
  const EntityId t7 = world.spawn(Slot<9>{});
  const EntityId t8 = world.spawn(Slot<9>{});
  Archetypes& archetypes = world.archetypes_for_testing();
  const ArchetypeId plain = archetypes.get_or_create(std::vector<std::uint64_t>{a}, world.fragments());
  const ArchetypeId to7 =
      archetypes.get_or_create(std::vector<std::uint64_t>{a, pair_id(kind, t7.index)}, world.fragments());
  const ArchetypeId other_to8 =
      archetypes.get_or_create(std::vector<std::uint64_t>{a, pair_id(other_kind, t8.index)}, world.fragments());
  struct Case {
    std::uint64_t required;
    std::vector<std::uint32_t> expected;
  };
  // Expected lists are in ascending archetype index, which is creation order here: to7 before
  // other_to8. The matches found are sorted the same way before comparing.
  const Case cases[] = {
      {pair_id(kind, t7.index), {to7.index}},
      {pair_id(kind, kWildcardTarget), {to7.index}},
      {pair_id(kWildcardKind, t8.index), {other_to8.index}},
      {pair_id(kWildcardKind, kWildcardTarget), {to7.index, other_to8.index}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.required);
    QueryState state = reading(world, a, {c.required});
    plan_query(state, world);
    std::vector<std::uint32_t> found = archetypes_of(state);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.expected);
    // plain has the fragment a but no pair, so it drops out of each case, including the one with
    // both sides wild.
    EXPECT_FALSE(state.archetype_map.contains(plain.index));
  }
  // Relation kinds named by concrete kinds are read; a wildcard kind names none.
  const QueryState keyed =
      reading(world, a, {pair_id(kind, kWildcardTarget)}, {pair_id(kWildcardKind, 3), pair_id(other_kind, 1)});
  // Both id lists feed the reads: kind comes from the first and other_kind from the second. The
  // pair with a wildcard kind adds no key, which leaves three.
  EXPECT_EQ(keyed.layout.reads, (AccessSet{access_key::Fragment{a}, access_key::Relation{kind},
                                           access_key::Relation{other_kind}}));
}

TEST(QueryPlan, SparseFilterGivesOneMatchPerEntity) {
  World world;
  const FragmentId a = world.register_fragment<Slot<0>>();
  // The fragment is declared sparse before the first insert, so that it gets no column in the
  // archetype tables.
  const FragmentId s = world.declare_sparse<Slot<3>>();
  const EntityId e0 = world.spawn(Slot<0>{}, Slot<1>{});
  const EntityId e1 = world.spawn(Slot<0>{});
  const EntityId e2 = world.spawn(Slot<0>{});
  const EntityId e3 = world.spawn(Slot<0>{}, Slot<1>{});
  // This entity shares the archetype of e0 and e3 but has no Slot<3>. It would show up if the plan
  // took whole archetypes.
  world.spawn(Slot<0>{}, Slot<1>{});
  for (EntityId e : {e0, e1, e2, e3}) ASSERT_TRUE(world.insert(e, Slot<3>{}));
  // Removal has to take effect as well: e1 had the sparse fragment and must be gone from the
  // matches, leaving e0, e2 and e3.
  ASSERT_TRUE(world.remove<Slot<3>>(e1));

  QueryLayout layout;
  QueryLayout::add_term(layout, a, TermAccess::Read, "a");
  QueryLayout::add_filter_term(layout, s, false);
  // The leading 0 and 1 repeat the positions the two terms got in the layout, and they are the
  // indices into fetch.columns used below.
  QueryState state = QueryState::create(world, layout,
                                        FetchState{{{0, a, FetchRole::Required}, {1, s, FetchRole::Required}}}, {}, {});
  plan_query(state, world);
  EXPECT_TRUE(state.sparse_mode);
  std::vector<EntityId> found;
  for (const QueryMatch& match : state.matches) {
    EXPECT_EQ(match.kind, MatchKind::Entity);
    // A sparse term has no table column, so its slot holds this marker and must not be used as a
    // column index.
    EXPECT_EQ(match.fetch.columns[1], kSparseColumn);
    const Archetype& archetype = world.archetypes().archetypes()[match.archetype];
    // A column position is also the position of the id in the signature, which lets the test check
    // the column without fixed numbers.
    EXPECT_EQ(archetype.signature[match.fetch.columns[0]], a);
    found.push_back(archetype.entities[match.row]);
  }
  // Archetypes in sort-key order, rows in row order.
  const auto& archetypes = world.archetypes().archetypes();
  // Which archetype sorts first is read from the keys rather than assumed. Either way e0 comes
  // before e3, as they share a table and e0 has the earlier row.
  const bool pair_first = archetypes[archetype_index_of(world, e0)].sort_key < archetypes[archetype_index_of(world, e2)].sort_key;
  EXPECT_EQ(found, pair_first ? (std::vector<EntityId>{e0, e3, e2}) : (std::vector<EntityId>{e2, e0, e3}));
  EXPECT_FALSE(state.one_match_per_archetype);
}

// Slot<0> is registered in both worlds, so a missing fragment cannot be what stops the plan; what
// differs is the world.
TEST(QueryPlanDeath, AnotherWorldStops) {
  // Death tests re-run the executable (the scheduler's pool threads live for the whole process),
  // so the dying run numbers its worlds afresh: the ids are read back from the message instead.
  EXPECT_DEATH(
      {
        World a;
        World b;
        QueryState state = reading(a, a.register_fragment<Slot<0>>());
        b.register_fragment<Slot<0>>();
        plan_query(state, b);
      },
      "^QueryState used with a World other than the one that created it \\(planned on world [0-9]+, used with "
      "world [0-9]+\\)\n");
}

TEST(QueryPlan, OrderByRelationDepth) {
  World world;
  const FragmentId child_of = world.register_child_of();
  const FragmentId a = world.register_fragment<Slot<0>>();
  const EntityId root = world.spawn(Slot<0>{});
  const EntityId child = world.spawn(Slot<0>{});
  const EntityId grandchild = world.spawn(Slot<0>{});
  // The grandchild is linked first, so its archetype is created before the child's and creation
  // order differs from depth order. Each entity ends in an archetype of its own, which gives three
  // matches.
  ASSERT_TRUE(world.set_parent(grandchild, child));
  ASSERT_TRUE(world.set_parent(child, root));
  QueryState state = reading(world, a);
  plan_query(state, world);
  state.order_by_hierarchy_depth(world);
  std::vector<std::uint32_t> natural;
  for (const auto& [key, index] : state.order) {
    // In the default mode each key is 0 and the order is simply the match positions 0, 1, 2.
    EXPECT_EQ(key, 0u);
    natural.push_back(index);
  }
  EXPECT_EQ(natural, (std::vector<std::uint32_t>{0, 1, 2}));

  // Mode and relation are set before the order is rebuilt. No new plan is needed: the call
  // replaces state.order and leaves the matches as they are.
  state.order_mode = 1;
  state.order_relation = child_of;
  state.order_by_hierarchy_depth(world);
  std::vector<std::uint32_t> by_depth;
  // The second part of an order entry is a position in matches, not an archetype index, hence the
  // lookup.
  for (const auto& [key, index] : state.order) by_depth.push_back(state.matches[index].archetype);
  EXPECT_EQ(by_depth, (std::vector<std::uint32_t>{archetype_index_of(world, root), archetype_index_of(world, child),
                                                  archetype_index_of(world, grandchild)}));

  // A cycle: both ends stop at the guard.
  World cyclic;
  const FragmentId cyclic_child_of = cyclic.register_child_of();
  const EntityId x = cyclic.spawn(Slot<0>{});
  const EntityId y = cyclic.spawn(Slot<0>{});
  // x and y are now each other's parent, so a walk up the relation has no root to end at.
  ASSERT_TRUE(cyclic.set_parent(x, y));
  ASSERT_TRUE(cyclic.set_parent(y, x));
  QueryState looping = reading(cyclic, *cyclic.fragment_id<Slot<0>>());
  looping.order_mode = 1;
  looping.order_relation = cyclic_child_of;
  plan_query(looping, cyclic);
  looping.order_by_hierarchy_depth(cyclic);
  std::vector<std::uint32_t> guarded;
  for (const auto& [key, index] : looping.order) {
    // Both ends must carry the guard's key, 4097. Matches with another key are left out of the
    // comparison.
    if (key == 4097u) guarded.push_back(looping.matches[index].archetype);
  }
  // The two keys are equal, so the test does not rely on their order. After sorting, x comes first
  // because it was linked first and its archetype has the lower index.
  std::sort(guarded.begin(), guarded.end());
  EXPECT_EQ(guarded, (std::vector<std::uint32_t>{archetype_index_of(cyclic, x), archetype_index_of(cyclic, y)}));
}

}  // namespace
}  // namespace vesk_ecs
