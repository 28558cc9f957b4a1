// Transform interpolation storage: the fragment types, the attach, history and teleport queries
// over them, and the typed iteration of their rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ecs/interpolation.h"
#include "framework/ecs/tests/entity_archetype.h"
#include "framework/ecs/tests/test_fragments.h"

namespace vesk_ecs {
namespace {

using interpolation::NoInterpolation;
using interpolation::SelfInterpolated;
using interpolation::Teleport;
using interpolation::TransformHistory;
using tests::archetype_index_of;
using vesk_math::Transform2d;
using vesk_math::Transform3d;

// Sorted, so that expectations do not depend on the order in which archetypes were matched.
std::vector<std::uint32_t> matched_archetypes(const QueryState& state) {
  std::vector<std::uint32_t> out;
  for (const QueryMatch& match : state.matches) out.push_back(match.archetype);
  std::sort(out.begin(), out.end());
  return out;
}

// Takes its argument by value so that a braced list can be passed, sorted and returned.
std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> values) {
  std::sort(values.begin(), values.end());
  return values;
}

TEST(InterpolationFragments, NamesStorageAndIdempotentRegistration) {
  World world;
  interpolation::register_interpolation_fragments(world);
  // The count after the first registration; registering again must leave it unchanged.
  const std::size_t registered = world.fragments().infos.size();
  // The repeated registrations below pick entries by position, 3 for the history of Transform3d
  // and 6 for Teleport, so a new row belongs at the end.
  const std::pair<std::optional<FragmentId>, std::string_view> names[] = {
      {world.fragment_id<Transform2d>(), "vesk_math::Transform2d"},
      {world.fragment_id<Transform3d>(), "vesk_math::Transform3d"},
      {world.fragment_id<TransformHistory<Transform2d>>(),
       "vesk_ecs::interpolation::TransformHistory<vesk_math::Transform2d>"},
      {world.fragment_id<TransformHistory<Transform3d>>(),
       "vesk_ecs::interpolation::TransformHistory<vesk_math::Transform3d>"},
      {world.fragment_id<NoInterpolation>(), "vesk_ecs::interpolation::NoInterpolation"},
      {world.fragment_id<SelfInterpolated>(), "vesk_ecs::interpolation::SelfInterpolated"},
      {world.fragment_id<Teleport>(), "vesk_ecs::interpolation::Teleport"},
  };
  for (const auto& [id, name] : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(id);
    // The name is the fully qualified one and the hash is taken over it, so renaming a type or
    // moving it to another namespace changes both.
    EXPECT_EQ(world.fragments().infos[*id].type_name, name);
    EXPECT_EQ(world.fragments().infos[*id].name_hash, vesk::fnv1a_64(name));
  }
  // The three markers carry no data and get the column type for empty fragments; comparing type
  // ids shows which column a new table would create.
  EXPECT_EQ(world.fragments().infos[*world.fragment_id<NoInterpolation>()].new_column()->type_id(),
            vesk::type_identity<ZstColumnOf<NoInterpolation>>());
  EXPECT_EQ(world.fragments().infos[*world.fragment_id<SelfInterpolated>()].new_column()->type_id(),
            vesk::type_identity<ZstColumnOf<SelfInterpolated>>());
  EXPECT_EQ(world.fragments().infos[*world.fragment_id<Teleport>()].new_column()->type_id(),
            vesk::type_identity<ZstColumnOf<Teleport>>());

  // Again: the same ids, nothing appended.
  EXPECT_EQ(world.register_fragment<TransformHistory<Transform3d>>(), *names[3].first);
  EXPECT_EQ(world.register_fragment<Teleport>(), *names[6].first);
  interpolation::register_interpolation_fragments(world);
  EXPECT_EQ(world.fragments().infos.size(), registered);
}

// Each call appends one term to the layout and returns its position with the marker's id, hence 0
// and then 1. The terms only test for presence, so neither access set gains an entry.
TEST(InterpolationFragments, MarkerFiltersAddAFilterTermWithoutARead) {
  World world;
  QueryLayout layout;
  const interpolation::MarkerFilter none = interpolation::add_no_interpolation_filter(world, layout);
  const interpolation::MarkerFilter self = interpolation::add_self_interpolated_filter(world, layout);
  EXPECT_EQ(none, (interpolation::MarkerFilter{0, *world.fragment_id<NoInterpolation>()}));
  EXPECT_EQ(self, (interpolation::MarkerFilter{1, *world.fragment_id<SelfInterpolated>()}));
  EXPECT_EQ(layout.terms, (std::vector<QueryTerm>{{kFragmentTerm, none.marker, TermAccess::Filter},
                                                  {kFragmentTerm, self.marker, TermAccess::Filter}}));
  EXPECT_EQ(layout.reads, AccessSet{});
  EXPECT_EQ(layout.writes, AccessSet{});
}

// An empty fixture that only carries the type parameter, so each test below runs once for
// Transform2d and once for Transform3d.
template <class T>
class InterpolationPlan : public ::testing::Test {};
using TransformTypes = ::testing::Types<Transform2d, Transform3d>;
TYPED_TEST_SUITE(InterpolationPlan, TransformTypes);

// Attaching needs a transform with neither history nor marker, which leaves only bare. The history
// query needs both values and no marker, which leaves with_history and teleporting.
TYPED_TEST(InterpolationPlan, MarkersExcludeAndTeleportIsOptional) {
  using T = TypeParam;
  using H = TransformHistory<T>;
  World world;
  const EntityId bare = world.spawn(T{});
  world.spawn(T{}, NoInterpolation{});
  world.spawn(T{}, SelfInterpolated{});
  const EntityId with_history = world.spawn(T{}, H{});
  world.spawn(T{}, H{}, NoInterpolation{});
  world.spawn(T{}, H{}, SelfInterpolated{});
  world.spawn(T{}, H{}, Teleport{}, NoInterpolation{});
  const EntityId teleporting = world.spawn(T{}, H{}, Teleport{});
  // The teleport query asks for no transform, so this entity is matched too. Together with
  // teleporting and the marked entity that has Teleport, it makes up the three matches below.
  const EntityId only_teleport = world.spawn(Teleport{});

  const QueryState attach = interpolation::build_attach_query<T>(world);
  const QueryState history = interpolation::build_history_query<T>(world);
  const QueryState teleport = interpolation::build_teleport_query(world);
  EXPECT_EQ(matched_archetypes(attach), std::vector<std::uint32_t>{archetype_index_of(world, bare)});
  EXPECT_EQ(matched_archetypes(history),
            sorted({archetype_index_of(world, with_history), archetype_index_of(world, teleporting)}));
  // Teleport is in four archetypes; one of them also holds NoInterpolation, which only the
  // blending queries leave out.
  EXPECT_EQ(teleport.matches.size(), 3u);

  const auto& archetypes = world.archetypes().archetypes();
  const std::uint64_t teleport_id = *world.fragment_id<Teleport>();
  for (const QueryMatch& match : history.matches) {
    // Teleport is an optional term: it never rules an archetype out, and its column entry tells
    // whether the archetype has the fragment. Code that uses the entry as an index must first
    // compare it with kAbsentColumn.
    const std::uint16_t column = match.fetch.columns[interpolation::kHistoryTeleportTerm];
    if (match.archetype == archetype_index_of(world, with_history)) {
      EXPECT_EQ(column, kAbsentColumn);
    } else {
      ASSERT_NE(column, kAbsentColumn);
      // The entry is a position in the signature, so looking it up there must give the id of
      // Teleport.
      EXPECT_EQ(archetypes[match.archetype].signature[column], teleport_id);
    }
  }
  // Only the value terms are accessed: the markers and Teleport are presence tests.
  EXPECT_EQ(history.layout.writes, (AccessSet{access_key::Fragment{*world.fragment_id<T>()},
                                              access_key::Fragment{*world.fragment_id<H>()}}));
  // The history query writes both of its values and lists neither as a read; the attach query
  // reads the transform only.
  EXPECT_EQ(history.layout.reads, AccessSet{});
  EXPECT_EQ(attach.layout.reads, AccessSet{access_key::Fragment{*world.fragment_id<T>()}});
  EXPECT_EQ(teleport.layout.reads, AccessSet{});
  (void)only_teleport;
}

// A retired archetype's slot is given to the next one created, so an index alone does not identify
// an archetype. The match stores the generation as well, and planning again must replace a match
// whose generation is out of date.
TYPED_TEST(InterpolationPlan, ReusedArchetypeSlotsAreReplanned) {
  using T = TypeParam;
  World world;
  const FragmentId t = world.register_fragment<T>();
  const FragmentId h = world.register_fragment<TransformHistory<T>>();
  const FragmentId teleport = world.register_fragment<Teleport>();
  const FragmentId other = world.register_fragment<tests::Slot<0>>();
  // Archetypes are created and retired directly, so the test needs no entities.
  Archetypes& archetypes = world.archetypes_for_testing();
  const ArchetypeId kept = archetypes.get_or_create(std::vector<std::uint64_t>{t, h}, world.fragments());
  const ArchetypeId doomed = archetypes.get_or_create(std::vector<std::uint64_t>{t, h, other}, world.fragments());
  QueryState history = interpolation::build_history_query<T>(world);
  ASSERT_EQ(history.matches.size(), 2u);

  archetypes.retire(doomed);
  const ArchetypeId reused = archetypes.get_or_create(std::vector<std::uint64_t>{t, h, teleport}, world.fragments());
  // The rest of the test depends on the slot being reused; without that there would be no stale
  // match to replace.
  ASSERT_EQ(reused, doomed);
  // Still two matches: kept stays and the one for the reused slot is replaced, not added beside
  // the old one. Its teleport column, absent under the first signature, is now present.
  plan_query(history, world);
  ASSERT_EQ(history.matches.size(), 2u);
  // The map leads from an archetype's index to its position in matches.
  const QueryMatch& back = history.matches[history.archetype_map.at(reused.index)];
  EXPECT_EQ(back.archetype_generation, archetypes[reused].generation);
  EXPECT_NE(back.fetch.columns[interpolation::kHistoryTeleportTerm], kAbsentColumn);
  EXPECT_TRUE(history.archetype_map.contains(kept.index));

  // Reused by a signature that does not match: the stale match goes and nothing takes its place.
  archetypes.retire(reused);
  const ArchetypeId unrelated = archetypes.get_or_create(std::vector<std::uint64_t>{other}, world.fragments());
  ASSERT_EQ(unrelated, reused);
  // The slot now holds an archetype without transform or history, so only kept may remain.
  plan_query(history, world);
  EXPECT_EQ(matched_archetypes(history), std::vector<std::uint32_t>{kept.index});
}

// Archetypes of equal depth are ordered by a key made from the name hashes of their fragments.
// Where one key is the beginning of another, the shorter comes first: {t, h} before {t, h, x}.
TYPED_TEST(InterpolationPlan, ShorterSortKeyFirstWhenOneIsAPrefix) {
  using T = TypeParam;
  World world;
  const FragmentId t = world.register_fragment<T>();
  const FragmentId h = world.register_fragment<TransformHistory<T>>();
  // A fragment whose name hash sorts after both, so {t, h} is a prefix of {t, h, x}.
  const std::uint64_t top = std::max(world.fragments().infos[t].name_hash, world.fragments().infos[h].name_hash);
  const FragmentId candidates[] = {world.register_fragment<tests::Slot<1>>(), world.register_fragment<tests::Slot<2>>(),
                                   world.register_fragment<tests::Slot<3>>(), world.register_fragment<tests::Marker>()};
  // Hashes follow from the names, so a suitable fragment is searched for among several. If none
  // sorts last, the prefix case cannot be built and the ASSERT stops the test.
  const FragmentId* x = std::find_if(std::begin(candidates), std::end(candidates),
                                     [&](FragmentId id) { return world.fragments().infos[id].name_hash > top; });
  ASSERT_NE(x, std::end(candidates));
  Archetypes& archetypes = world.archetypes_for_testing();
  // The longer one is created first.
  const ArchetypeId longer = archetypes.get_or_create(std::vector<std::uint64_t>{t, h, *x}, world.fragments());
  // Created second, so an order by creation would give the opposite result and fail the last
  // check.
  const ArchetypeId shorter = archetypes.get_or_create(std::vector<std::uint64_t>{t, h}, world.fragments());
  QueryState history = interpolation::build_history_query<T>(world);
  history.order_by_hierarchy_depth(world);
  std::vector<std::uint32_t> visited;
  // Each entry of order pairs the sort key with a position in matches, not with an archetype
  // index.
  for (const auto& [key, index] : history.order) visited.push_back(history.matches[index].archetype);
  EXPECT_EQ(visited, (std::vector<std::uint32_t>{shorter.index, longer.index}));
}

// The second argument lists pairs an archetype must have, the third pairs it must not have.
// Requiring ChildOf with this parent selects child alone and records a read of that relation.
TYPED_TEST(InterpolationPlan, RequiredPairsBecomeRelationReads) {
  using T = TypeParam;
  World world;
  const FragmentId child_of = world.register_child_of();
  const EntityId parent = world.spawn(T{});
  const EntityId child = world.spawn(T{}, Teleport{});
  ASSERT_TRUE(world.set_parent(child, parent));
  const EntityId loose = world.spawn(T{}, Teleport{});
  const QueryState teleport = interpolation::build_teleport_query(world, {pair_id(child_of, parent.index)},
                                                                  {pair_id(kWildcardKind, 7)});
  // The excluded pair with a wildcard kind names no particular relation and adds no read, so
  // ChildOf is the only entry.
  EXPECT_EQ(teleport.layout.reads, AccessSet{access_key::Relation{child_of}});
  EXPECT_EQ(matched_archetypes(teleport), std::vector<std::uint32_t>{archetype_index_of(world, child)});
  // Excluding ChildOf with any target leaves the two entities without a parent. An excluded pair
  // of a definite kind does count as a read.
  const QueryState attach = interpolation::build_attach_query<T>(world, {}, {pair_id(child_of, kWildcardTarget)});
  EXPECT_EQ(attach.layout.reads,
            (AccessSet{access_key::Fragment{*world.fragment_id<T>()}, access_key::Relation{child_of}}));
  EXPECT_EQ(matched_archetypes(attach), sorted({archetype_index_of(world, parent), archetype_index_of(world, loose)}));
}

// The fragments are registered in the second world as well, so what stops the call is the mismatch
// of worlds and not a missing fragment.
TEST(InterpolationPlanDeath, AnotherWorldStops) {
  EXPECT_DEATH(
      {
        World a;
        World b;
        QueryState state = interpolation::build_history_query<Transform3d>(a);
        interpolation::register_interpolation_fragments(b);
        plan_query(state, b);
      },
      "^QueryState used with a World other than the one that created it \\(planned on world [0-9]+, used with "
      "world [0-9]+\\)\n");
}

// ---- Iteration

using History2d = TransformHistory<Transform2d>;

// A world of `rows` history rows (every third one teleporting when asked) and its history query.
struct HistoryRows {
  // With teleporting set, each row gets Teleport, and otherwise none does, so all rows share one
  // archetype and match() can take the first match.
  World world;
  QueryState state;
  std::vector<EntityId> entities;
  QueryCursor cursor;

  // Row i has translation.x equal to i, which lets the tests recognise a row by its value. The
  // query is built after the spawns, and the change tick is raised last so that later writes can
  // be told from the spawns.
  explicit HistoryRows(int rows, bool teleporting = false) {
    for (int i = 0; i < rows; ++i) {
      const Transform2d at{{float(i), 0.0f}, 0.0f, {1.0f, 1.0f}};
      entities.push_back(teleporting ? world.spawn(at, History2d{}, Teleport{}) : world.spawn(at, History2d{}));
    }
    state = interpolation::build_history_query<Transform2d>(world);
    world.increment_change_tick();
  }
  // Reads the tick anew on each call, so raising the change tick between two binds gives the
  // second a later run.
  RunTicks run() { return {1, world.change_tick()}; }
  const QueryMatch& match() { return state.matches.at(0); }
  // The plain path leaves binding to the library. The other does its steps by hand, because the
  // flag has to be set after the cursor is bound and before init_history_fetch builds the slices
  // from it.
  interpolation::HistoryFetch<Transform2d> bind(bool pre_raise = false) {
    if (!pre_raise) return interpolation::bind_history_fetch<Transform2d>(cursor, world, state, match(), run());
    // The seam: the flag a caller that raised every maximum itself would set.
    cursor.bind_table_mut(world.archetype_mut(match().archetype), match().fetch, state.layout.terms, run(), false);
    cursor.set_pre_raised(true);
    return interpolation::init_history_fetch<Transform2d>(cursor, match());
  }
  // Goes from a query term to the table's column through the match. Use it only for terms that
  // have a column: an absent optional term holds kAbsentColumn, which is not an index.
  ColumnTicks& column(std::size_t term) {
    return static_cast<ColumnTicks&>(
        *world.archetype_mut(match().archetype).columns[match().fetch.columns[term]]);
  }
};

// The slices hand out mutable rows, so a cursor bound for reading yields null columns and zero
// counts although the table has three rows. Splitting and iterating such a fetch must still work
// and give nothing.
TEST(InterpolationIteration, ReadBindingGivesEmptySlices) {
  HistoryRows rows(3);
  rows.cursor.bind_table(rows.world.archetypes().archetypes()[rows.match().archetype], rows.match().fetch,
                         rows.state.layout.terms, rows.run());
  const auto fetch = interpolation::init_history_fetch<Transform2d>(rows.cursor, rows.match());
  EXPECT_EQ(std::get<0>(fetch.slices).column, nullptr);
  EXPECT_EQ(std::get<0>(fetch.slices).count, 0u);
  EXPECT_EQ(std::get<0>(fetch.slices).row_counter, 0u);
  EXPECT_EQ(std::get<1>(fetch.slices).count, 0u);
  interpolation::HistoryIter<Transform2d> none(fetch.split_at(0).first);
  EXPECT_EQ(none.remaining(), 0u);
}

TEST(InterpolationIteration, SplitsKeepChunkSharesAndCounters) {
  HistoryRows rows(600);
  const auto whole = rows.bind();
  const auto& transform = std::get<0>(whole.slices);
  // 600 rows at 256 per chunk: two full chunks and one of 88 rows.
  ASSERT_EQ(transform.chunk_count, 3u);
  ASSERT_EQ(transform.states_count, 3u);

  // A cut at 0 gives an empty first piece and passes everything to the second, including all three
  // chunks.
  const auto [empty, all] = whole.split_at(0);
  EXPECT_EQ(empty.entities.size(), 0u);
  EXPECT_EQ(std::get<0>(empty.slices).count, 0u);
  EXPECT_EQ(all.entities.size(), 600u);
  EXPECT_EQ(std::get<0>(all.slices).count, 600u);
  EXPECT_EQ(std::get<1>(all.slices).row_counter % CHUNK_ROWS, transform.row_counter % CHUNK_ROWS);
  EXPECT_EQ(std::get<0>(all.slices).chunk_count, 3u);

  // Row counter 100, cut at 200.
  const auto at_100 = whole.split_at(100).second;
  ASSERT_EQ(std::get<0>(at_100.slices).row_counter, 100u);
  // The piece covers rows 100 to 599, so cutting at 200 gives rows 100 to 299 and 300 to 599. The
  // first touches chunks 0 and 1. The second begins in chunk 1, at 300 - 256 = 44 rows into it.
  const auto [first, second] = at_100.split_at(200);
  // Row 300 is not a chunk boundary, so chunk 1 belongs to both pieces, and neither has chunk
  // states. The same must hold for the transform and the history slice, which are cut together.
  auto check = [&](const auto& one, const auto& two) {
    EXPECT_EQ(one.chunk_first, 0u);
    EXPECT_EQ(one.chunk_count, 2u);
    EXPECT_EQ(one.states_count, 0u);
    EXPECT_EQ(two.chunk_first, 1u);
    EXPECT_EQ(two.row_counter, 44u);
    EXPECT_EQ(two.states_count, 0u);
  };
  check(std::get<0>(first.slices), std::get<0>(second.slices));
  check(std::get<1>(first.slices), std::get<1>(second.slices));
  EXPECT_EQ(second.entities.front(), rows.entities[300]);

  // The second piece's first row is row 300, in chunk 1.
  interpolation::HistoryIter<Transform2d> iter(second);
  // Reads through the second piece to show that its shifted pointers and counters still lead to
  // the right row.
  auto [entity, transform_ref, history_ref, teleporting] = iter.next();
  EXPECT_EQ(entity, rows.entities[300]);
  EXPECT_EQ(transform_ref.get().translation.x, 300.0f);
  EXPECT_FALSE(teleporting);
}

// The 300 rows fill chunk 0 and rows 256 to 299 of chunk 1. Writing row 260 must raise that row's
// tick and the maximum of chunk 1, and nothing else.
TEST(InterpolationIteration, WritesFollowTheHandleContract) {
  HistoryRows rows(300, true);
  const Tick tick = rows.run().this_run;
  ColumnTicks& history = rows.column(interpolation::kHistoryTerm);
  const std::vector<Tick> maxima_before(history.chunk_changed_max().begin(), history.chunk_changed_max().end());
  {
    // Cutting at the full length is allowed and leaves the second piece empty.
    interpolation::HistoryIter<Transform2d> iter(rows.bind().split_at(300).first);
    // Stepping over rows without asking for mutable access raises no tick, which the checks on
    // chunk 0 and row 259 rely on.
    for (int skip = 0; skip < 260; ++skip) (void)iter.next();
    auto [entity, transform_ref, history_ref, teleporting] = iter.next();
    EXPECT_EQ(entity, rows.entities[260]);
    EXPECT_TRUE(teleporting);
    EXPECT_TRUE(history_ref.has_chunk_entry());
    // The history is taken mutably and the transform only read; it is the mutable access that
    // raises the ticks.
    history_ref.get_mut().current = transform_ref.get();
    EXPECT_EQ(history.changed_ticks()[260], tick);
    EXPECT_EQ(history.chunk_changed_max()[1], tick);
    EXPECT_EQ(history.chunk_changed_max()[0], maxima_before[0]);
    // The earlier maximum of chunk 1 is the tick its rows got when spawned, so the row next to the
    // written one still has that tick.
    EXPECT_EQ(history.changed_ticks()[259], maxima_before[1]);
    EXPECT_EQ(rows.world.get<History2d>(rows.entities[260])->current.translation.x, 260.0f);
  }
  {
    // Raised once up front: every maximum holds the tick, and the items carry no chunk entry.
    rows.world.increment_change_tick();
    // Later than the first block's tick, so maxima left over from that block would not pass for
    // raised ones.
    const Tick later = rows.run().this_run;
    interpolation::HistoryIter<Transform2d> iter(rows.bind(true));
    for (const Tick maximum : history.chunk_changed_max()) EXPECT_EQ(maximum, later);
    for (const Tick maximum : rows.column(interpolation::kHistoryTransformTerm).chunk_changed_max()) {
      EXPECT_EQ(maximum, later);
    }
    auto [entity, transform_ref, history_ref, teleporting] = iter.next();
    EXPECT_FALSE(transform_ref.has_chunk_entry());
    EXPECT_FALSE(history_ref.has_chunk_entry());
    // With no chunk entry the write raises only the row's own tick; the chunk's maximum already
    // holds it.
    history_ref.set(History2d{});
    EXPECT_EQ(history.changed_ticks()[0], later);
  }
}

// Teleport in a sparse set does not show in the archetype, so all three entities share one
// although only the second has it. The query therefore matches entity by entity, and each match
// yields a single row.
TEST(InterpolationIteration, SparseTeleportGivesEntityMatches) {
  World world;
  world.declare_sparse<Teleport>();
  std::vector<EntityId> entities;
  for (int i = 0; i < 3; ++i) entities.push_back(world.spawn(Transform2d{{float(i), 0.0f}}, History2d{}));
  ASSERT_TRUE(world.insert(entities[1], Teleport{}));
  QueryState state = interpolation::build_history_query<Transform2d>(world);
  ASSERT_TRUE(state.sparse_mode);
  // The loop below walks order, so it has to be filled first.
  state.order_by_hierarchy_depth(world);
  world.increment_change_tick();
  const RunTicks run{1, world.change_tick()};
  std::vector<std::pair<EntityId, bool>> seen;
  for (const auto& [key, index] : state.order) {
    QueryCursor cursor;
    const QueryMatch& match = state.matches[index];
    ASSERT_EQ(match.kind, MatchKind::Entity);
    interpolation::HistoryIter<Transform2d> rows(
        interpolation::bind_history_fetch<Transform2d>(cursor, world, state, match, run));
    ASSERT_EQ(rows.remaining(), 1u);
    auto [entity, transform_ref, history_ref, teleporting] = rows.next();
    // In a fresh world the indices are 0, 1, 2 in spawn order, the same numbers as the x values.
    EXPECT_EQ(transform_ref.get().translation.x, float(entity.index));
    history_ref.get_mut().previous = transform_ref.get();
    seen.emplace_back(entity, teleporting);
  }
  const std::vector<std::pair<EntityId, bool>> expected{
      {entities[0], false}, {entities[1], true}, {entities[2], false}};
  EXPECT_EQ(seen, expected);
  // The write made through the one-row fetch must reach the world's own storage.
  EXPECT_EQ(world.get<History2d>(entities[2])->previous.translation.x, 2.0f);
}

TEST(InterpolationIterationDeath, MisuseStops) {
  // A cut may equal the length but not exceed it: 3 would be accepted here, 4 stops.
  EXPECT_DEATH(
      {
        HistoryRows rows(3);
        (void)rows.bind().split_at(4);
      },
      "mid > len");
  // next() has no empty result, so the caller must stop when remaining() reaches 0. The third call
  // on two rows ends the process.
  EXPECT_DEATH(
      {
        HistoryRows rows(2);
        interpolation::HistoryIter<Transform2d> iter(rows.bind());
        (void)iter.next();
        (void)iter.next();
        (void)iter.next();
      },
      "^internal error: entered unreachable code: query advanced past the archetype's rows\n");
  // Starting with no rows makes the entity spawned here the source of the only match. Its history
  // term is then pointed at the Slot<0> column, and building the fetch must notice the wrong type
  // before a row is read as a history.
  EXPECT_DEATH(
      {
        // The history term pointed at the transform's neighbour column of another type.
        HistoryRows rows(0);
        const EntityId e = rows.world.spawn(Transform2d{}, History2d{}, tests::Slot<0>{});
        plan_query(rows.state, rows.world);
        QueryMatch match = rows.state.matches.at(0);
        const auto& signature = rows.world.archetypes().archetypes()[archetype_index_of(rows.world, e)].signature;
        match.fetch.columns[interpolation::kHistoryTerm] = static_cast<std::uint16_t>(
            std::find(signature.begin(), signature.end(), *rows.world.fragment_id<tests::Slot<0>>()) -
            signature.begin());
        rows.cursor.bind_table_mut(rows.world.archetype_mut(match.archetype), match.fetch, rows.state.layout.terms,
                                   rows.run(), false);
        (void)interpolation::init_history_fetch<Transform2d>(rows.cursor, match);
      },
      "^internal error: entered unreachable code: column does not hold "
      "`vesk_ecs::interpolation::TransformHistory<vesk_math::Transform2d>`; archetype signature and storage "
      "disagree\n");
}

// Four entities qualify for attaching: the three bare ones and the tagged one, in two archetypes.
// History or either marker rules an entity out there, while the teleport query takes self in spite
// of its marker.
TEST(InterpolationIteration, AttachAndTeleportIteratorsYieldTheirEntities) {
  World world;
  std::vector<EntityId> bare;
  for (int i = 0; i < 3; ++i) bare.push_back(world.spawn(Transform3d{{float(i), 0.0f, 0.0f}}));
  const EntityId tagged = world.spawn(Transform3d{{10.0f, 0.0f, 0.0f}}, tests::Slot<0>{});
  world.spawn(Transform3d{}, TransformHistory<Transform3d>{});
  world.spawn(Transform3d{}, NoInterpolation{});
  const EntityId self = world.spawn(Transform3d{}, SelfInterpolated{}, Teleport{});
  const EntityId jumping = world.spawn(Transform3d{}, TransformHistory<Transform3d>{}, Teleport{});

  QueryState attach = interpolation::build_attach_query<Transform3d>(world);
  attach.order_by_hierarchy_depth(world);
  // Follows the query's own order of archetypes, so this first comparison checks that the iterator
  // keeps that order and the row order within each table.
  std::vector<EntityId> expected;
  for (const auto& [key, index] : attach.order) {
    for (const EntityId e : world.archetypes().archetypes()[attach.matches[index].archetype].entities) {
      expected.push_back(e);
    }
  }
  std::vector<EntityId> found;
  interpolation::AttachIter<Transform3d> rows(attach, world, {0, world.change_tick()});
  // An empty item ends the iteration.
  while (const auto item = rows.next()) {
    found.push_back(item->entity);
    // Compares addresses: the item points into the world's storage and is not a copy.
    EXPECT_EQ(item->transform, world.get<Transform3d>(item->entity));
  }
  EXPECT_EQ(found, expected);
  // The second comparison is with the spawned entities themselves, so an archetype missing from
  // the query's order would be noticed here.
  std::vector<EntityId> sorted_found = found;
  std::vector<EntityId> all = bare;
  all.push_back(tagged);
  auto by_index = [](EntityId a, EntityId b) { return a.index < b.index; };
  std::sort(sorted_found.begin(), sorted_found.end(), by_index);
  std::sort(all.begin(), all.end(), by_index);
  EXPECT_EQ(sorted_found, all);

  QueryState teleport = interpolation::build_teleport_query(world);
  teleport.order_by_hierarchy_depth(world);
  interpolation::TeleportIter jumps(teleport, world, {0, world.change_tick()});
  std::vector<EntityId> jumped;
  while (const auto e = jumps.next()) jumped.push_back(*e);
  std::sort(jumped.begin(), jumped.end(), by_index);
  // Both were spawned into a fresh world, self first, so sorting by index gives this order.
  EXPECT_EQ(jumped, (std::vector<EntityId>{self, jumping}));
}

}  // namespace
}  // namespace vesk_ecs
