// The world record, resources, structural changes and the typed accessors.
#include "framework/ecs/world.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/ecs/tests/entity_archetype.h"
#include "framework/ecs/tests/world_test_types.h"

namespace vesk_ecs {
namespace {

using tests::archetype_of;
using tests::Marker;
using tests::Slot;

// The one archetype of a new world has an empty signature, and ticks start at 1, which the tick
// values expected in later tests build on. The two worlds are made one after the other with none
// between them, because the last check needs consecutive ids.
TEST(World, NewWorldHasTheEmptyArchetypeAndTickOne) {
  World first;
  World second;
  ASSERT_EQ(first.archetypes().archetypes().size(), 1u);
  EXPECT_TRUE(first.archetypes().archetypes()[0].signature.empty());
  EXPECT_EQ(first.archetypes().archetypes()[0].generation, 0u);
  EXPECT_EQ(first.change_tick(), 1u);
  EXPECT_EQ(first.last_tick_check(), 1u);
  EXPECT_EQ(second.id(), first.id() + 1);
}

TEST(World, CreateRunsTheSetupOnTheNewWorld) {
  World world = World::create([](WorldConfig& config) { config.insert_resource(Slot<1>{2.5f}); });
  ASSERT_NE(world.get_resource<Slot<1>>(), nullptr);
  EXPECT_EQ(world.get_resource<Slot<1>>()->value, 2.5f);
}

TEST(Resources, ReplacingDestroysTheFirstValueOnceAndStampsTheTick) {
  // The counters are declared outside the block that owns the world, because the surviving value
  // adds to its counter while the world is destroyed.
  int first_drops = 0;
  int second_drops = 0;
  {
    World world;
    world.insert_resource(test::Counted{&first_drops, 1});
    EXPECT_EQ(world.resource_entry(vesk::type_identity<test::Counted>())->changed_tick, 1u);
    world.increment_change_tick();
    world.insert_resource(test::Counted{&second_drops, 2});
    // Replacement destroys the old value at once, not when the world ends. The count is 1 although
    // the value was moved in from a temporary, so a moved-from `Counted` does not count.
    EXPECT_EQ(first_drops, 1);
    EXPECT_EQ(second_drops, 0);
    const ResourceEntry* entry = world.resource_entry(vesk::type_identity<test::Counted>());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->changed_tick, 2u);
    EXPECT_EQ(entry->type_name, "test::Counted");
    EXPECT_EQ(world.get_resource<test::Counted>()->value, 2);
    EXPECT_EQ(world.get_resource<Slot<0>>(), nullptr);
  }
  EXPECT_EQ(first_drops, 1);
  EXPECT_EQ(second_drops, 1);
}

TEST(Resources, MutableLookupAndRemoveHandTheValueBack) {
  World world;
  world.insert_resource(Slot<2>{3.0f});
  world.get_resource_mut<Slot<2>>()->value = 4.0f;
  EXPECT_EQ(world.get_resource_mut<Slot<3>>(), nullptr);
  // Removal moves the value out, including the change made through the mutable lookup, and a
  // second removal gives an empty optional instead of stopping.
  const std::optional<Slot<2>> removed = world.remove_resource<Slot<2>>();
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->value, 4.0f);
  EXPECT_EQ(world.get_resource<Slot<2>>(), nullptr);
  EXPECT_FALSE(world.remove_resource<Slot<2>>());
}

// Taking a resource moves it out of the world into a checkout slot, where `get_resource` no longer
// finds it. A second take of the same type answers with the slot it already has, 0, so the slot
// count stays at 1; a type with no resource gets no slot. `return_lent` puts the value back, and
// until then ordinary lookups see it as absent.
TEST(Resources, TakeMovesIntoOneSlotAndMissingTakesNothing) {
  World world;
  world.insert_resource(Slot<3>{1.0f});
  EXPECT_EQ(world.take_resource<Slot<3>>(), std::optional<std::size_t>{0});
  EXPECT_EQ(world.get_resource<Slot<3>>(), nullptr);
  EXPECT_EQ(world.take_resource<Slot<3>>(), std::optional<std::size_t>{0});
  EXPECT_EQ(world.checkout().resource_slots.size(), 1u);
  EXPECT_EQ(world.take_resource<Slot<4>>(), std::nullopt);
  EXPECT_EQ(world.checkout().resource_slots.size(), 1u);
  world.return_lent();
  EXPECT_EQ(world.get_resource<Slot<3>>()->value, 1.0f);
}

// Records every hook call of the types it was added for.
struct HookLog {
  // Entries have the form type/event/index. As the expected strings below show, event 0 is added,
  // 1 is replaced and 2 is removed; the index is the entity's, not its row.
  std::vector<std::string> calls;
  template <class T>
  void watch(World& world, HookEvent event) {
    // The callback captures this log by pointer, so the log must stay at the same address for as
    // long as the hooks may run.
    world.add_hook<T>(event, HookHandler::callback([this, event](World&, std::uint32_t index, std::uint32_t) {
      calls.push_back(std::string(vesk::TypeName<T>::name) + "/" + std::to_string(static_cast<int>(event)) + "/" +
                      std::to_string(index));
    }));
  }
};

TEST(StructuralChanges, Table) {
  struct Case {
    const char* name;
    std::function<void(World&, HookLog&)> check;
  };
  const std::vector<Case> cases = {
      {"overwrite in place reports replaced and marks the row and chunk",
       [](World& world, HookLog& log) {
         const EntityId e = world.spawn(Slot<0>{1.0f}, Slot<1>{2.0f});
         const ArchetypeId before = archetype_of(world, e);
         world.increment_change_tick();
         world.increment_change_tick();
         log.watch<Slot<1>>(world, HookEvent::replaced);
         EXPECT_EQ(world.insert(e, Slot<1>{9.0f}), HookEvent::replaced);
         EXPECT_EQ(archetype_of(world, e), before);
         EXPECT_EQ(world.get<Slot<1>>(e)->value, 9.0f);
         const Archetype& archetype = world.archetypes()[before];
         // The spawn happened at tick 1 and two increments lead to 3. An overwrite stamps the row
         // and its chunk as changed at 3 but leaves the added tick at 1, so it is not mistaken for
         // a new fragment.
         EXPECT_EQ(archetype.columns[1]->changed_ticks()[0], 3u);
         EXPECT_EQ(archetype.columns[1]->chunk_changed_max()[0], 3u);
         EXPECT_EQ(archetype.columns[1]->added_ticks()[0], 1u);
         EXPECT_EQ(log.calls, std::vector<std::string>{"vesk_ecs::tests::Slot<1>/1/0"});
       }},
      {"a new fragment moves the entity and reports added",
       [](World& world, HookLog& log) {
         // `other` takes entity index 0, so `e` has index 1, which is the 1 at the end of the log
         // entry. The value of `other` is read afterwards to show that moving `e` out of the
         // shared table left its neighbour alone.
         const EntityId other = world.spawn(Slot<0>{5.0f});
         const EntityId e = world.spawn(Slot<0>{1.0f});
         log.watch<Slot<2>>(world, HookEvent::added);
         EXPECT_EQ(world.insert(e, Slot<2>{3.0f}), HookEvent::added);
         const Archetype& archetype = world.archetypes()[archetype_of(world, e)];
         EXPECT_EQ(archetype.signature,
                   (std::vector<std::uint64_t>{*world.fragment_id<Slot<0>>(), *world.fragment_id<Slot<2>>()}));
         EXPECT_EQ(world.get<Slot<0>>(e)->value, 1.0f);
         EXPECT_EQ(world.get<Slot<2>>(e)->value, 3.0f);
         EXPECT_EQ(world.get<Slot<0>>(other)->value, 5.0f);
         EXPECT_EQ(log.calls, std::vector<std::string>{"vesk_ecs::tests::Slot<2>/0/1"});
       }},
      {"a despawned entity takes nothing and the value is dropped",
       [](World& world, HookLog&) {
         const EntityId e = world.spawn(Slot<0>{1.0f});
         ASSERT_TRUE(world.despawn(e));
         int drops = 0;
         // A failed insert still consumes the value: it is destroyed by the time the statement
         // ends, and the error carries the dead entity's id. The two archetypes counted below are
         // the empty one and that of Slot<0>, so none was made for the failed insert.
         const auto result = world.insert(e, test::Counted{&drops, 1});
         ASSERT_FALSE(result);
         EXPECT_EQ(to_string(result.error()), "DeadEntity(" + to_string(e) + ")");
         EXPECT_EQ(drops, 1);
         EXPECT_EQ(world.archetypes().archetypes().size(), 2u);
         EXPECT_EQ(world.entities().live_count(), 0u);
       }},
      {"a sparse fragment is added then replaced without an archetype move",
       [](World& world, HookLog& log) {
         // A fragment has to be declared sparse before tables use it. Its values then live in a
         // sparse set found by fragment id, so neither the add nor the replacement touches the
         // entity's archetype.
         world.declare_sparse<Slot<5>>();
         const EntityId e = world.spawn(Slot<0>{1.0f});
         const ArchetypeId before = archetype_of(world, e);
         log.watch<Slot<5>>(world, HookEvent::added);
         log.watch<Slot<5>>(world, HookEvent::replaced);
         EXPECT_EQ(world.insert(e, Slot<5>{1.0f}), HookEvent::added);
         world.increment_change_tick();
         EXPECT_EQ(world.insert(e, Slot<5>{2.0f}), HookEvent::replaced);
         EXPECT_EQ(archetype_of(world, e), before);
         EXPECT_EQ(world.get<Slot<5>>(e)->value, 2.0f);
         const SparseSet& set = world.sparse_sets().at(*world.fragment_id<Slot<5>>());
         EXPECT_EQ(set.column->changed_ticks()[0], 2u);
         EXPECT_EQ(set.column->chunk_changed_max()[0], 2u);
         EXPECT_EQ(log.calls,
                   (std::vector<std::string>{"vesk_ecs::tests::Slot<5>/0/0", "vesk_ecs::tests::Slot<5>/1/0"}));
       }},
      {"a bundle lands in the archetype of its table fragments, hooks in bundle order",
       [](World& world, HookLog& log) {
         const FragmentId sparse = world.declare_sparse<Slot<7>>();
         log.watch<Slot<3>>(world, HookEvent::added);
         log.watch<Slot<7>>(world, HookEvent::added);
         log.watch<Slot<1>>(world, HookEvent::added);
         // Slot<7> got its id first, from `declare_sparse`, so hooks run in id order would log it
         // before Slot<3>. The expected log follows the order of the arguments instead: 3, 7, 1.
         const EntityId e = world.spawn(Slot<3>{3.0f}, Slot<7>{7.0f}, Slot<1>{1.0f});
         const Archetype& archetype = world.archetypes()[archetype_of(world, e)];
         const std::vector<std::uint64_t> expected{*world.fragment_id<Slot<3>>(), *world.fragment_id<Slot<1>>()};
         // Signatures are sorted by id and leave out the sparse fragment. Sorting the two table
         // ids here keeps the check independent of the order in which they were registered.
         EXPECT_EQ(archetype.signature, (std::vector<std::uint64_t>{std::min(expected[0], expected[1]),
                                                                    std::max(expected[0], expected[1])}));
         EXPECT_EQ(world.sparse_sets().at(sparse).dense, std::vector<EntityId>{e});
         EXPECT_EQ(world.get<Slot<3>>(e)->value, 3.0f);
         EXPECT_EQ(world.get<Slot<7>>(e)->value, 7.0f);
         EXPECT_EQ(world.get<Slot<1>>(e)->value, 1.0f);
         EXPECT_EQ(log.calls, (std::vector<std::string>{"vesk_ecs::tests::Slot<3>/0/0", "vesk_ecs::tests::Slot<7>/0/0",
                                                        "vesk_ecs::tests::Slot<1>/0/0"}));
         // The second spawn of the same pack uses the record made by the first.
         const EntityId again = world.spawn(Slot<3>{4.0f}, Slot<7>{8.0f}, Slot<1>{2.0f});
         EXPECT_EQ(archetype_of(world, again), archetype_of(world, e));
         EXPECT_EQ(world.get<Slot<7>>(again)->value, 8.0f);
       }},
      {"removing a table fragment runs its removal hooks, returns it and moves the entity",
       [](World& world, HookLog& log) {
         const EntityId e = world.spawn(Slot<0>{1.0f}, Slot<1>{2.0f});
         log.watch<Slot<1>>(world, HookEvent::removed);
         const std::optional<Slot<1>> removed = world.remove<Slot<1>>(e);
         ASSERT_TRUE(removed);
         EXPECT_EQ(removed->value, 2.0f);
         EXPECT_EQ(world.archetypes()[archetype_of(world, e)].signature, std::vector<std::uint64_t>{0});
         EXPECT_EQ(world.get<Slot<1>>(e), nullptr);
         EXPECT_EQ(world.get<Slot<0>>(e)->value, 1.0f);
         EXPECT_EQ(log.calls, std::vector<std::string>{"vesk_ecs::tests::Slot<1>/2/0"});
       }},
      {"removing a sparse fragment or a marker",
       [](World& world, HookLog&) {
         world.declare_sparse<Slot<6>>();
         const EntityId e = world.spawn(Slot<0>{1.0f}, Slot<6>{6.0f}, Marker{});
         EXPECT_EQ(world.remove<Slot<6>>(e)->value, 6.0f);
         EXPECT_TRUE(world.remove<Marker>(e));
         EXPECT_EQ(world.get<Marker>(e), nullptr);
         EXPECT_TRUE(world.sparse_sets().at(*world.fragment_id<Slot<6>>()).dense.empty());
       }},
      {"removing an absent id or from a dead entity does nothing",
       [](World& world, HookLog& log) {
         const EntityId e = world.spawn(Slot<0>{1.0f});
         const EntityId dead = world.spawn(Slot<0>{1.0f}, Slot<1>{2.0f});
         ASSERT_TRUE(world.despawn(dead));
         // Added after the despawn, so that anything in the log would come from the removals
         // below. Those cover a fragment the entity lacks, a dead entity, a type this world has
         // not registered and a pair the entity does not hold.
         log.watch<Slot<1>>(world, HookEvent::removed);
         const ArchetypeId before = archetype_of(world, e);
         EXPECT_FALSE(world.remove<Slot<1>>(e));
         EXPECT_FALSE(world.remove<Slot<1>>(dead));
         EXPECT_FALSE(world.remove<Slot<9>>(e));
         EXPECT_FALSE(world.remove_pair(e, pair_id(0, 0)));
         EXPECT_EQ(archetype_of(world, e), before);
         EXPECT_TRUE(log.calls.empty());
       }},
  };
  // Each case gets its own world, so entity indices and fragment ids start at 0 and ticks at 1, as
  // the cases expect.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    HookLog log;
    c.check(world, log);
  }
}

TEST(StructuralChanges, ThrowingSpawnLeavesTheWorldAsItWas) {
  World world;
  world.declare_sparse<Slot<5>>();
  const EntityId kept = world.spawn(Slot<0>{1.0f}, Slot<5>{5.0f}, test::Fragile{false});
  // `Fragile` comes last in the pack, behind a table fragment and a sparse one, so a spawn that
  // stopped halfway would show up as an extra row in a column or a second member of the sparse
  // set. The test then spawns once more to show that the world still accepts new entities.
  EXPECT_THROW(world.spawn(Slot<0>{2.0f}, Slot<5>{6.0f}, test::Fragile{true}), std::runtime_error);
  EXPECT_EQ(world.entities().live_count(), 1u);
  const Archetype& archetype = world.archetypes()[archetype_of(world, kept)];
  EXPECT_EQ(archetype.entities, std::vector<EntityId>{kept});
  for (const auto& column : archetype.columns) EXPECT_EQ(column->len(), 1u);
  EXPECT_EQ(world.sparse_sets().at(*world.fragment_id<Slot<5>>()).dense, std::vector<EntityId>{kept});
  const EntityId next = world.spawn(Slot<0>{3.0f}, Slot<5>{7.0f}, test::Fragile{false});
  EXPECT_EQ(world.get<Slot<5>>(next)->value, 7.0f);
  EXPECT_EQ(world.get<Slot<0>>(kept)->value, 1.0f);
}

TEST(StructuralChanges, ThrowingInsertLeavesTheEntityWhereItWas) {
  World world;
  const EntityId e = world.spawn(Slot<0>{1.0f});
  const ArchetypeId before = archetype_of(world, e);
  EXPECT_THROW((void)world.insert(e, test::Fragile{true}), std::runtime_error);
  EXPECT_EQ(archetype_of(world, e), before);
  EXPECT_EQ(world.get<test::Fragile>(e), nullptr);
  // The failed insert may have made the target archetype already, so the check covers the tables
  // of the whole world: column lengths must match the entity list in each.
  for (const Archetype& archetype : world.archetypes().archetypes()) {
    for (const auto& column : archetype.columns) EXPECT_EQ(column->len(), archetype.entities.size());
  }
  ASSERT_TRUE(world.insert(e, test::Fragile{false}));
  EXPECT_NE(world.get<test::Fragile>(e), nullptr);
  EXPECT_EQ(world.get<Slot<0>>(e)->value, 1.0f);
}

// Removing a value whose move throws stops before anything has moved: the entity keeps its table,
// its row and the value.
TEST(StructuralChanges, ARemovalWhoseValueFailsToMoveLeavesTheEntityWhereItWas) {
  World world;
  const EntityId e = world.spawn(Slot<0>{1.0f}, test::Fragile{false});
  // `last` gives the table a second row. Had the removal gone ahead and filled the hole at row 0,
  // `last` would have moved and `e` would no longer be at row 0.
  const EntityId last = world.spawn(Slot<0>{2.0f}, test::Fragile{false});
  const ArchetypeId before = archetype_of(world, e);
  // The flag is set once the value is in place, since spawning has to move it in.
  world.get_mut<test::Fragile>(e)->fail = true;
  EXPECT_THROW((void)world.remove<test::Fragile>(e), std::runtime_error);
  EXPECT_EQ(archetype_of(world, e), before);
  EXPECT_EQ(world.entities().slots()[e.index].row, 0u);
  EXPECT_EQ(archetype_of(world, last), before);
  for (const Archetype& archetype : world.archetypes().archetypes()) {
    for (const auto& column : archetype.columns) EXPECT_EQ(column->len(), archetype.entities.size());
  }
  EXPECT_TRUE(world.get<test::Fragile>(e)->fail);
  world.get_mut<test::Fragile>(e)->fail = false;
  EXPECT_TRUE(world.remove<test::Fragile>(e).has_value());
  EXPECT_EQ(world.get<test::Fragile>(e), nullptr);
  EXPECT_EQ(world.get<Slot<0>>(e)->value, 1.0f);
}

// A removal or an insert whose row move stops at the first column it carries (a value whose move
// throws) leaves the entity in its archetype with every row it had, along a planned edge and along a
// searched one, and no table with a row more than it has entities.
TEST(StructuralChanges, ARowMoveStoppedAtItsFirstColumnLeavesTheEntityWhereItWas) {
  struct Case {
    const char* name;
    std::function<void(World&, EntityId, EntityId)> add;  // gives an entity what the removal takes
    std::function<void(World&, EntityId)> remove;         // throws
  };
  const std::vector<Case> cases = {
      {"a fragment", [](World& world, EntityId e, EntityId) { ASSERT_TRUE(world.insert(e, Slot<0>{2.0f})); },
       [](World& world, EntityId e) { (void)world.remove<Slot<0>>(e); }},
      {"a relation pair",
       [](World& world, EntityId e, EntityId target) { ASSERT_TRUE(world.insert_pair<test::Likes>(e, target)); },
       [](World& world, EntityId e) {
         // The pair's id is taken from the end of the signature. This relies on pair ids sorting
         // behind the id of `Fragile`, the other entry there.
         const auto& signature = world.archetypes()[archetype_of(world, e)].signature;
         (void)world.remove_pair(e, signature.back());
       }},
      {"an insert, whose value is placed before the row moves", [](World&, EntityId, EntityId) {},
       [](World& world, EntityId e) { (void)world.insert(e, Slot<0>{3.0f}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    world.register_fragment<test::Fragile>();  // the first column of every archetype holding it
    world.register_relation<test::Likes>(CleanupPolicy::remove_relation);
    const EntityId e = world.spawn(test::Fragile{false});
    const EntityId last = world.spawn(test::Fragile{false});
    const EntityId target = world.spawn();
    // Both entities get the same treatment, so they still share an archetype and `last` could be
    // disturbed by a row move of `e`. This has to come before the flag is set, because adding to
    // an entity moves its `Fragile` too.
    c.add(world, e, target);
    c.add(world, last, target);
    const ArchetypeId before = archetype_of(world, e);
    const std::uint32_t row = world.entities().slots()[e.index].row;
    world.get_mut<test::Fragile>(e)->fail = true;
    EXPECT_THROW(c.remove(world, e), std::runtime_error);
    EXPECT_EQ(archetype_of(world, e), before);
    EXPECT_EQ(world.entities().slots()[e.index].row, row);
    EXPECT_EQ(archetype_of(world, last), before);
    for (const Archetype& archetype : world.archetypes().archetypes()) {
      for (const auto& column : archetype.columns) EXPECT_EQ(column->len(), archetype.entities.size());
    }
    world.get_mut<test::Fragile>(e)->fail = false;
    c.remove(world, e);
    EXPECT_NE(archetype_of(world, e), before);
    EXPECT_NE(world.get<test::Fragile>(e), nullptr);
  }
}

// A row move stopped at a later column leaves the columns before it a row short of the table's
// entity list (their value was carried already). The next move reading the missing row stops
// rather than carry another entity's value in its place.
TEST(StructuralChangesDeathTest, AMoveOverATableAnEarlierStoppedMoveLeftShortStops) {
  World world;
  world.register_fragment<Slot<0>>();
  world.register_fragment<test::Fragile>();  // after Slot<0>: its move throws once Slot<0> has moved
  const EntityId e = world.spawn(Slot<0>{1.0f}, test::Fragile{false});
  const EntityId last = world.spawn(Slot<0>{4.0f}, test::Fragile{false});
  world.get_mut<test::Fragile>(e)->fail = true;
  EXPECT_THROW((void)world.insert(e, Slot<1>{0.0f}), std::runtime_error);
  // `e` has row 0 and `last` row 1. The stopped insert took one value out of the Slot<0> column,
  // which now has one row while the entity list still names two. Moving `last` reads row 1 of that
  // column, past its end, and the program stops.
  EXPECT_DEATH((void)world.insert(last, Slot<1>{0.0f}), "out of");
}

// Insert and remove move along plans cached per (archetype, fragment) when first used. Whatever
// the world does after that (new fragment types, new archetypes, which move every archetype record,
// hooks, hooks that move other entities), a later move along a cached plan must land where a new
// plan would, carrying the values and ticks and running the hooks.
TEST(StructuralChanges, CachedMovesFollowLaterChanges) {
  struct Case {
    const char* name;
    // Runs between the round that makes the plans and the round that uses them.
    std::function<void(World&, HookLog&, EntityId other)> change;
    // The log expected after the second round. Hooks are added by `change`, so the first round
    // leaves nothing in it.
    std::vector<std::string> hooks;
  };
  // Walks one entity through 14 different signatures: 7 while it grows from Slot<3> alone to
  // Slot<3> through Slot<9>, 5 while it shrinks to Slot<8> and Slot<9>, and 2 more with Slot<0>
  // and Slot<1>. Slot<2> is left out, so a hook on Slot<2> can call this without setting itself
  // off again.
  const auto grow_archetypes = [](World& world) {
    const EntityId scratch = world.spawn(Slot<3>{});
    (void)world.insert(scratch, Slot<4>{});
    (void)world.insert(scratch, Slot<5>{});
    (void)world.insert(scratch, Slot<6>{});
    (void)world.insert(scratch, Slot<7>{});
    (void)world.insert(scratch, Slot<8>{});
    (void)world.insert(scratch, Slot<9>{});
    (void)world.remove<Slot<3>>(scratch);
    (void)world.remove<Slot<4>>(scratch);
    (void)world.remove<Slot<5>>(scratch);
    (void)world.remove<Slot<6>>(scratch);
    (void)world.remove<Slot<7>>(scratch);
    (void)world.insert(scratch, Slot<0>{});
    (void)world.insert(scratch, Slot<1>{});
  };
  const std::vector<Case> cases = {
      {"nothing changes", [](World&, HookLog&, EntityId) {}, {}},
      {"new fragment types are registered",
       [](World& world, HookLog&, EntityId) {
         world.register_fragment<Slot<7>>();
         world.register_fragment<Marker>();
         (void)world.spawn(Slot<8>{}, Slot<9>{});
       },
       {}},
      {"new archetypes move every archetype record",
       [&](World& world, HookLog&, EntityId) {
         const std::size_t before = world.archetypes().archetypes().size();
         grow_archetypes(world);
         ASSERT_GE(world.archetypes().archetypes().size(), before + 12);
       },
       {}},
      {"hooks are added",
       [](World& world, HookLog& log, EntityId) {
         log.watch<Slot<2>>(world, HookEvent::added);
         log.watch<Slot<2>>(world, HookEvent::removed);
       },
       {"vesk_ecs::tests::Slot<2>/0/0", "vesk_ecs::tests::Slot<2>/2/0"}},
      {"hooks move the other entity to new archetypes",
       [&](World& world, HookLog& log, EntityId other) {
         // Runs inside the call that inserts Slot<2> into `e`: it adds archetypes and moves
         // `other` out of the shared table. The removal hook takes Slot<3> away again, which
         // brings `other` back to its starting archetype with its values unchanged.
         const auto on_added = [&grow_archetypes, &log, other](World& w, std::uint32_t, std::uint32_t) {
           grow_archetypes(w);
           (void)w.insert(other, Slot<3>{7.0f});
           log.calls.push_back("added");
         };
         const auto on_removed = [&log, other](World& w, std::uint32_t, std::uint32_t) {
           EXPECT_EQ(w.remove<Slot<3>>(other)->value, 7.0f);
           log.calls.push_back("removed");
         };
         world.add_hook<Slot<2>>(HookEvent::added, HookHandler::callback(on_added));
         world.add_hook<Slot<2>>(HookEvent::removed, HookHandler::callback(on_removed));
       },
       {"added", "removed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    HookLog log;
    // Two entities, so that a move also fills the hole it leaves with the last row.
    const EntityId e = world.spawn(Slot<0>{1.0f}, Slot<1>{2.0f});
    const EntityId other = world.spawn(Slot<0>{3.0f}, Slot<1>{4.0f});
    const ArchetypeId base = archetype_of(world, e);
    // The first round, an insert and a removal, makes both plans. `e` leaves row 0, `other` fills
    // the hole, and `e` comes back behind it at row 1.
    ASSERT_TRUE(world.insert(e, Slot<2>{5.0f}));
    ASSERT_EQ(world.remove<Slot<2>>(e)->value, 5.0f);
    c.change(world, log, other);
    // Advancing from tick 1 to 2 lets the checks tell the newly added column from the ones carried
    // over.
    const Tick now = world.increment_change_tick();

    EXPECT_EQ(world.insert(e, Slot<2>{6.0f}), HookEvent::added);
    const Archetype& with = world.archetypes()[archetype_of(world, e)];
    EXPECT_EQ(with.signature, (std::vector<std::uint64_t>{0, 1, 2}));
    const std::uint32_t row = world.entities().slots()[e.index].row;
    // Columns 0 and 1 were carried along and must keep tick 1; column 2 is new and gets `now`.
    for (std::size_t column = 0; column < 3; ++column) {
      EXPECT_EQ(with.columns[column]->added_ticks()[row], column == 2 ? now : 1u) << column;
      EXPECT_EQ(with.columns[column]->changed_ticks()[row], column == 2 ? now : 1u) << column;
    }
    EXPECT_EQ(world.get<Slot<2>>(e)->value, 6.0f);
    const std::optional<Slot<2>> removed = world.remove<Slot<2>>(e);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->value, 6.0f);
    EXPECT_EQ(archetype_of(world, e), base);
    EXPECT_EQ(world.get<Slot<2>>(e), nullptr);
    // The record and the row are looked up again after the removal. Moves change rows, and new
    // archetypes may relocate the records, so `with` and `row` must not be used from here on.
    const Archetype& back = world.archetypes()[base];
    const std::uint32_t back_row = world.entities().slots()[e.index].row;
    EXPECT_EQ(back.entities[back_row], e);
    for (std::size_t column = 0; column < 2; ++column) {
      EXPECT_EQ(back.columns[column]->added_ticks()[back_row], 1u) << column;
      EXPECT_EQ(back.columns[column]->changed_ticks()[back_row], 1u) << column;
    }
    EXPECT_EQ(world.get<Slot<0>>(e)->value, 1.0f);
    EXPECT_EQ(world.get<Slot<1>>(e)->value, 2.0f);
    EXPECT_EQ(world.get<Slot<0>>(other)->value, 3.0f);
    EXPECT_EQ(world.get<Slot<1>>(other)->value, 4.0f);
    EXPECT_EQ(log.calls, c.hooks);
    for (const Archetype& archetype : world.archetypes().archetypes()) {
      for (const auto& column : archetype.columns) EXPECT_EQ(column->len(), archetype.entities.size());
    }
  }
}

// Four ways to get nothing: a type this world has not registered, a registered type the entity
// lacks, an entity that was despawned and an index that was not handed out. None of them stops the
// program.
TEST(TypedAccess, GetGivesNoneForUnknownTypesDeadEntitiesAndMissingFragments) {
  World world;
  const EntityId e = world.spawn(Slot<0>{1.0f});
  world.register_fragment<Slot<2>>();
  EXPECT_EQ(world.get<Slot<8>>(e), nullptr);
  EXPECT_EQ(world.get<Slot<2>>(e), nullptr);
  const EntityId dead = world.spawn(Slot<0>{1.0f});
  world.despawn(dead);
  EXPECT_EQ(world.get<Slot<0>>(dead), nullptr);
  EXPECT_EQ(world.get<Slot<0>>(EntityId{40, 0}), nullptr);
}

TEST(TypedAccess, GetMutMarksTheRowAndChunkChanged) {
  World world;
  const EntityId e = world.spawn(Slot<0>{1.0f});
  world.increment_change_tick();
  world.increment_change_tick();
  world.increment_change_tick();
  // Three increments bring the tick from 1 to 4. Reaching the value through `get_mut` stamps both
  // its row and the chunk maximum with 4, so the caller needs no separate step to mark the change.
  world.get_mut<Slot<0>>(e)->value = 5.0f;
  const Archetype& archetype = world.archetypes()[archetype_of(world, e)];
  EXPECT_EQ(archetype.columns[0]->changed_ticks()[0], 4u);
  EXPECT_EQ(archetype.columns[0]->chunk_changed_max()[0], 4u);
  EXPECT_EQ(world.get<Slot<0>>(e)->value, 5.0f);
}

// Whether a fragment is sparse must be settled before its first use. The first case has a live
// entity holding Slot<1> in a table; the second has no entity left, but a bundle has already named
// the type, and that is enough to stop.
TEST(WorldDeath, DeclaringSparseAfterTablesHoldTheFragmentStops) {
  constexpr const char* kText =
      "^fragment `vesk_ecs::tests::Slot<1>` is already stored in archetype tables; declare it sparse before any "
      "entity or bundle uses it\n";
  EXPECT_DEATH(
      {
        World world;
        const EntityId e = world.spawn(Slot<0>{1.0f});
        (void)world.insert(e, Slot<1>{1.0f});
        world.declare_sparse<Slot<1>>();
      },
      kText);
  EXPECT_DEATH(
      {
        World world;
        // The record of this bundle names Slot<1> even after its only entity is gone.
        world.despawn(world.spawn(Slot<1>{1.0f}));
        world.declare_sparse<Slot<1>>();
      },
      kText);
}

}  // namespace
}  // namespace vesk_ecs
