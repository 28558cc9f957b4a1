// Despawn, relation cleanup by policy, the relation depth and setting a parent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/ecs/tests/entity_archetype.h"
#include "framework/ecs/tests/world_test_types.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {
namespace {

using relation::ChildOf;
using tests::archetype_of;
using tests::Slot;

// Spawns a Slot<0> entity and makes it a child of `parent`. The check is EXPECT because gtest's
// ASSERT macros need a void function, so a refused set_parent fails the test but still returns an
// entity, then without a parent.
EntityId child_of(World& world, EntityId parent) {
  const EntityId child = world.spawn(Slot<0>{1.0f});
  EXPECT_TRUE(world.set_parent(child, parent));
  return child;
}

// Depth is asked of an archetype, not of an entity, so this looks up where the entity is stored at
// the moment of the call. Entities sharing an archetype share its relation pairs and thus its
// depth.
std::uint32_t depth_of(const World& world, EntityId entity, FragmentId kind) {
  return world.relation_depth(archetype_of(world, entity).index, kind);
}

TEST(RelationDepth, CountsHopsAndStopsAtTheEdgesOfTheTable) {
  World world;
  const FragmentId child_of_id = world.register_child_of();
  const EntityId root = world.spawn(Slot<0>{1.0f});
  const EntityId child = child_of(world, root);
  const EntityId grandchild = child_of(world, child);
  EXPECT_EQ(depth_of(world, root, child_of_id), 0u);
  EXPECT_EQ(depth_of(world, child, child_of_id), 1u);
  EXPECT_EQ(depth_of(world, grandchild, child_of_id), 2u);

  // A pair naming an index beyond the table counts one hop and stops.
  const ArchetypeId beyond =
      world.archetypes_for_testing().get_or_create(std::vector<std::uint64_t>{pair_id(child_of_id, 500)},
                                                    world.fragments());
  // No entity was placed in this archetype: it is made directly from a single pair. Three entities
  // exist at this point, so index 500 has no slot to continue from and the result is 1.
  EXPECT_EQ(world.relation_depth(beyond.index, child_of_id), 1u);

  // A target whose slot is free stops the walk there.
  const EntityId doomed = world.spawn(Slot<1>{1.0f});
  // The archetype is noted while both entities live. Plain despawn then frees `doomed` without
  // cleaning up relations, so the archetype still carries a pair to a free slot. The hop to that
  // slot counts, giving 1.
  const EntityId orphan = child_of(world, doomed);
  const ArchetypeId orphan_archetype = archetype_of(world, orphan);
  world.despawn(doomed);
  EXPECT_EQ(world.relation_depth(orphan_archetype.index, child_of_id), 1u);
}

TEST(RelationDepth, CycleGivesTheGuardValue) {
  World world;
  const FragmentId child_of_id = world.register_child_of();
  const EntityId a = world.spawn(Slot<0>{1.0f});
  const EntityId b = world.spawn(Slot<0>{1.0f});
  ASSERT_TRUE(world.set_parent(a, b));
  // set_parent accepts the second link although it closes the loop a, b, a. The walk therefore has
  // to bound itself, and 4097 is the result it must give instead of running on.
  ASSERT_TRUE(world.set_parent(b, a));
  EXPECT_EQ(depth_of(world, a, child_of_id), 4097u);
}

TEST(Despawn, RemovesTheRowAndSparseMembershipsAndFreesTheIndex) {
  World world;
  const FragmentId sparse = world.declare_sparse<Slot<5>>();
  const EntityId other = world.spawn(Slot<0>{3.0f}, Slot<5>{30.0f});
  const EntityId e = world.spawn(Slot<0>{1.0f}, Slot<5>{10.0f});
  const EntityId last = world.spawn(Slot<0>{2.0f}, Slot<5>{20.0f});
  // Taken while `e` is alive, because the checks after the despawn still need the archetype it was
  // stored in.
  const ArchetypeId table = archetype_of(world, e);
  ASSERT_TRUE(world.despawn(e));
  EXPECT_FALSE(world.entities().is_alive(e));
  EXPECT_EQ(world.entities().free_stack(), std::vector<std::uint32_t>{e.index});
  EXPECT_EQ(world.entities().slots()[e.index].generation, e.generation + 1);
  // The three entities held rows 0, 1 and 2. Removing row 1 moves `last` from row 2 into the gap,
  // so the order is other, last, and the slot of `last` must be updated to row 1. If it were not,
  // the get calls below would read the wrong row.
  EXPECT_EQ(world.archetypes()[table].entities, (std::vector<EntityId>{other, last}));
  EXPECT_EQ(world.archetypes()[table].columns[0]->len(), 2u);
  EXPECT_EQ(world.entities().slots()[last.index].row, 1u);
  EXPECT_EQ(world.get<Slot<0>>(last)->value, 2.0f);
  EXPECT_EQ(world.get<Slot<5>>(last)->value, 20.0f);
  // The sparse set fills its gap the same way: `last` takes the place of `e` in the dense list.
  EXPECT_EQ(world.sparse_sets().at(sparse).dense, (std::vector<EntityId>{other, last}));
  // The generation of the slot has moved on, so the old handle no longer matches and a second
  // despawn reports false.
  EXPECT_FALSE(world.despawn(e));
}

TEST(Despawn, RemovalHooksRunForTableFragmentsInSignatureOrderThenSparse) {
  World world;
  world.declare_sparse<Slot<5>>();
  // Slot<1> is registered before Slot<0> on purpose. Signature order follows registration here, so
  // it differs from the order of the type numbers, of the spawn arguments and of the watch calls
  // below.
  world.register_fragment<Slot<1>>();
  world.register_fragment<Slot<0>>();
  std::vector<std::string> calls;
  // The argument serves to pass the type T; its value is unused. Each hook appends its type's name
  // to `calls`, which records the order in which hooks ran.
  auto watch = [&]<class T>(T) {
    world.add_hook<T>(HookEvent::removed, HookHandler::callback([&calls](World& inner, std::uint32_t index,
                                                                          std::uint32_t generation) {
                        // The entity is still whole while its hooks run.
                        EXPECT_TRUE(inner.entities().is_alive({index, generation}));
                        calls.emplace_back(vesk::TypeName<T>::name);
                      }));
  };
  watch(Slot<0>{});
  watch(Slot<1>{});
  watch(Slot<5>{});
  // `e` does hold a ChildOf pair when it is despawned, yet this hook must add nothing to `calls`:
  // the expected list has no entry for it.
  watch(ChildOf{});
  const EntityId parent = world.spawn(Slot<2>{1.0f});
  const EntityId e = world.spawn(Slot<0>{1.0f}, Slot<5>{5.0f}, Slot<1>{1.0f});
  ASSERT_TRUE(world.set_parent(e, parent));
  ASSERT_TRUE(world.despawn(e));
  // Slot<5> was registered first of all but comes last, since it is sparse and the table fragments
  // go before it.
  EXPECT_EQ(calls, (std::vector<std::string>{"vesk_ecs::tests::Slot<1>", "vesk_ecs::tests::Slot<0>",
                                             "vesk_ecs::tests::Slot<5>"}));
}

TEST(DespawnWithRelations, ChildOfDespawnsTheSubtreeAndRetiresItsArchetypes) {
  World world;
  const EntityId parent = world.spawn(Slot<0>{1.0f});
  const EntityId first = child_of(world, parent);
  const EntityId second = child_of(world, parent);
  const EntityId grandchild = child_of(world, first);
  const EntityId bystander = world.spawn(Slot<0>{1.0f});
  const ArchetypeId children = archetype_of(world, first);
  const ArchetypeId grandchildren = archetype_of(world, grandchild);
  // The two archetypes differ because a pair includes its target: the children name `parent`, the
  // grandchild names `first`.
  ASSERT_NE(children, grandchildren);
  std::vector<std::uint32_t> removed;
  world.add_hook<Slot<0>>(HookEvent::removed, HookHandler::callback([&](World&, std::uint32_t index, std::uint32_t) {
                            removed.push_back(index);
                          }));
  world.despawn_with_relations(parent);
  for (const EntityId gone : {parent, first, second, grandchild}) EXPECT_FALSE(world.entities().is_alive(gone));
  EXPECT_TRUE(world.entities().is_alive(bystander));
  EXPECT_EQ(world.entities().live_count(), 1u);
  // Four entities go, each with a Slot<0>, so four calls mean that the hook ran once per entity. A
  // subtree member removed twice, or the bystander removed as well, would raise the count.
  EXPECT_EQ(removed.size(), 4u);
  EXPECT_EQ(world.archetypes()[children].dead, 1);
  EXPECT_EQ(world.archetypes()[grandchildren].dead, 1);
  // Pairs are built from the target's index without its generation. An archetype still listed
  // under a freed index would also seem to target the next entity given that index, so the lookup
  // must be empty for the cascade's root and for `first`, which went as part of it.
  EXPECT_TRUE(world.archetypes().archetypes_with(pair_id(kWildcardKind, parent.index)).empty());
  EXPECT_TRUE(world.archetypes().archetypes_with(pair_id(kWildcardKind, first.index)).empty());
}

TEST(DespawnWithRelations, RemovePolicyKeepsHoldersWithTheirOtherFragmentsAndTicks) {
  World world;
  world.register_relation<test::Likes>(CleanupPolicy::remove_relation);
  const EntityId target = world.spawn(Slot<0>{1.0f});
  const EntityId fan = world.spawn(Slot<0>{7.0f}, Slot<1>{8.0f});
  world.increment_change_tick();
  ASSERT_TRUE(world.insert_pair<test::Likes>(fan, target));
  world.increment_change_tick();
  world.get_mut<Slot<1>>(fan)->value = 9.0f;
  // The pair put `fan` in this archetype. The cleanup must move it out again, which leaves the
  // archetype empty and lets it be retired.
  const ArchetypeId with_pair = archetype_of(world, fan);
  world.despawn_with_relations(target);
  EXPECT_TRUE(world.entities().is_alive(fan));
  const Archetype& now = world.archetypes()[archetype_of(world, fan)];
  EXPECT_EQ(now.signature, (std::vector<std::uint64_t>{*world.fragment_id<Slot<0>>(), *world.fragment_id<Slot<1>>()}));
  EXPECT_EQ(world.get<Slot<0>>(fan)->value, 7.0f);
  EXPECT_EQ(world.get<Slot<1>>(fan)->value, 9.0f);
  const std::uint32_t row = world.entities().slots()[fan.index].row;
  // The spawn happens at tick 1, the pair is inserted at 2 and get_mut writes Slot<1> at 3. Both
  // moves between archetypes must carry the ticks along, so Slot<0> keeps 1 and 1 while Slot<1>
  // has added 1 and changed 3. A move that stamped the current tick would show 2 or 3 instead.
  EXPECT_EQ(now.columns[0]->added_ticks()[row], 1u);
  EXPECT_EQ(now.columns[0]->changed_ticks()[row], 1u);
  EXPECT_EQ(now.columns[1]->added_ticks()[row], 1u);
  EXPECT_EQ(now.columns[1]->changed_ticks()[row], 3u);
  EXPECT_EQ(world.archetypes()[with_pair].dead, 1);
}

// A parent, a child and a grandchild pinned by a refusing relation.
struct PinnedCascade : ::testing::Test {
  World world;
  EntityId parent;
  EntityId child;
  // Holds the Pinned pair that targets `child`. It has no ChildOf pair itself, so the cascade from
  // `parent` does not take it along.
  EntityId pin;

  // The spawn order matters: parent, child and pin get indices 0, 1 and 2, and the refusal text
  // below names index 1. A failed ASSERT in SetUp keeps gtest from running the test body.
  void SetUp() override {
    world.register_relation<test::Pinned>(CleanupPolicy::refuse);
    parent = world.spawn(Slot<0>{1.0f});
    child = child_of(world, parent);
    pin = world.spawn(Slot<1>{1.0f});
    ASSERT_TRUE(world.insert_pair<test::Pinned>(pin, child));
  }
};

TEST_F(PinnedCascade, CheckReportsTheTargetAndTheRelationAndChangesNothing) {
  const std::size_t archetypes = world.archetypes().archetypes().size();
  const std::optional<RefusedDespawn> refused = world.find_refusing_relation(parent);
  ASSERT_TRUE(refused);
  // The search starts at `parent`, which no Pinned pair targets, and has to follow ChildOf down to
  // `child`. The result names the entity that is targeted, not the root asked about or the holder.
  EXPECT_EQ(refused->index, child.index);
  EXPECT_EQ(world.fragments().infos[refused->relation].type_name, "test::Pinned");
  EXPECT_EQ(world.entities().live_count(), 3u);
  EXPECT_EQ(world.archetypes().archetypes().size(), archetypes);
  EXPECT_FALSE(world.find_refusing_relation(pin));
}

TEST_F(PinnedCascade, DespawnStopsWithTheRefusalText) {
  // The statement runs in a child process, so the abort does not end the test run. The pattern is
  // matched against what that process writes to stderr.
  EXPECT_DEATH(world.despawn_with_relations(parent),
               "^cannot despawn entity index 1: relation `test::Pinned` still targets it and its cleanup policy is "
               "Panic; remove those relations first\n");
}

TEST_F(PinnedCascade, EmptyHolderArchetypeIsRetiredWithoutACheck) {
  // Noted before remove_pair, which moves `pin` to another archetype and leaves this one without
  // rows but still naming `child`.
  const ArchetypeId pinned = archetype_of(world, pin);
  ASSERT_TRUE(world.remove_pair(pin, pair_id(*world.fragment_id<test::Pinned>(), child.index)));
  ASSERT_TRUE(world.archetypes()[pinned].entities.empty());
  // A refusing relation blocks the despawn through entities that hold it. With no rows left in the
  // archetype, nothing refuses, and the cascade retires it along with `child`.
  EXPECT_FALSE(world.find_refusing_relation(parent));
  world.despawn_with_relations(parent);
  EXPECT_FALSE(world.entities().is_alive(child));
  EXPECT_TRUE(world.entities().is_alive(pin));
  EXPECT_EQ(world.archetypes()[pinned].dead, 1);
}

TEST(DespawnWithRelationsDeath, HolderRowOfAFreedSlotStops) {
  // The whole world is built inside the statement, so it exists just in the child process.
  // Removing the pair means moving `fan` out of its archetype, and the walk over the rows stops on
  // finding one whose handle is not live.
  EXPECT_DEATH(
      {
        World world;
        world.register_relation<test::Likes>(CleanupPolicy::remove_relation);
        const EntityId target = world.spawn(Slot<0>{1.0f});
        const EntityId fan = world.spawn(Slot<0>{1.0f});
        (void)world.insert_pair<test::Likes>(fan, target);
        // The row stays while its slot says another generation holds the index.
        world.entities_for_testing().set_generation_for_testing(fan.index, fan.generation + 1);
        world.despawn_with_relations(target);
      },
      "^internal error: entered unreachable code: archetype rows are live entities\n");
}

TEST(SetParent, ReparentingLeavesOnePairAndRunsNoHook) {
  World world;
  const FragmentId child_of_id = world.register_child_of();
  const EntityId first = world.spawn(Slot<0>{1.0f});
  const EntityId second = world.spawn(Slot<0>{1.0f});
  const EntityId child = world.spawn(Slot<0>{1.0f});
  int hooks = 0;
  for (const HookEvent event : {HookEvent::added, HookEvent::replaced, HookEvent::removed}) {
    world.add_hook<ChildOf>(event, HookHandler::callback([&](World&, std::uint32_t, std::uint32_t) { ++hooks; }));
  }
  ASSERT_TRUE(world.set_parent(child, first));
  ASSERT_TRUE(world.set_parent(child, second));
  // This reference is used again after the last set_parent below, which leaves the child in the
  // same archetype.
  const std::vector<std::uint64_t>& signature = world.archetypes()[archetype_of(world, child)].signature;
  // Adding the second parent without dropping the first would give a count of 2; the search after
  // it shows that the pair left is the one to `second`.
  EXPECT_EQ(std::count_if(signature.begin(), signature.end(),
                          [&](std::uint64_t entry) { return is_pair(entry) && pair_kind(entry) == child_of_id; }),
            1);
  EXPECT_TRUE(std::binary_search(signature.begin(), signature.end(), pair_id(child_of_id, second.index)));

  // The same parent again only marks the pair's row changed.
  const ArchetypeId before = archetype_of(world, child);
  world.increment_change_tick();
  ASSERT_TRUE(world.set_parent(child, second));
  EXPECT_EQ(archetype_of(world, child), before);
  // Columns run parallel to the signature, so the position of the pair there is also the index of
  // its column. The tick went from 1 to 2 before the repeated call, hence the expected 2.
  const auto position = std::lower_bound(signature.begin(), signature.end(), pair_id(child_of_id, second.index)) -
                        signature.begin();
  EXPECT_EQ(world.archetypes()[before].columns[position]->changed_ticks()[world.entities().slots()[child.index].row],
            2u);
  EXPECT_EQ(hooks, 0);
}

TEST(SetParent, DeadParentIsCheckedBeforeTheChildAndNothingChanges) {
  World world;
  const EntityId parent = world.spawn(Slot<0>{1.0f});
  const EntityId child = world.spawn(Slot<0>{1.0f});
  const EntityId dead_parent = world.spawn(Slot<0>{1.0f});
  const EntityId dead_child = world.spawn(Slot<0>{1.0f});
  world.despawn(dead_parent);
  world.despawn(dead_child);
  const ArchetypeId before = archetype_of(world, child);
  const std::size_t archetypes = world.archetypes().archetypes().size();

  // Both arguments are dead, so the error shows which is checked first: the parent. Its text has
  // generation 0, that of the handle passed in, not the slot's newer one.
  const auto both_dead = world.set_parent(dead_child, dead_parent);
  ASSERT_FALSE(both_dead);
  EXPECT_EQ(both_dead.error(), EcsError{DeadEntity{dead_parent}});
  EXPECT_EQ(to_string(both_dead.error()), "DeadEntity(EntityId { index: 2, generation: 0 })");
  const auto dead_child_only = world.set_parent(dead_child, parent);
  ASSERT_FALSE(dead_child_only);
  EXPECT_EQ(dead_child_only.error(), EcsError{DeadEntity{dead_child}});
  EXPECT_FALSE(world.set_parent(child, dead_parent));
  EXPECT_EQ(archetype_of(world, child), before);
  // A refused call must not leave behind an archetype made for the pair it did not insert.
  EXPECT_EQ(world.archetypes().archetypes().size(), archetypes);
}

TEST(SetParent, ChildOfPolicyIsDespawnHoldersAfterEveryRegistration) {
  World world;
  const FragmentId id = world.register_child_of();
  // The refuse policy asked for here must not take hold: the stored policy still reads 1
  // afterwards, and again after set_parent has used the relation.
  world.register_relation<ChildOf>(CleanupPolicy::refuse);
  EXPECT_EQ(world.register_child_of(), id);
  EXPECT_EQ(world.fragments().infos[id].cleanup_policy, 1);
  EXPECT_EQ(world.fragments().infos[id].type_name, "vesk_ecs::relation::ChildOf");
  // C++ leaves open which of the two spawns runs first. It makes no difference, as both entities
  // are alike.
  ASSERT_TRUE(world.set_parent(world.spawn(Slot<0>{1.0f}), world.spawn(Slot<0>{1.0f})));
  EXPECT_EQ(world.fragments().infos[id].cleanup_policy, 1);
}

TEST(Relations, InsertPairRefusesADeadTargetFirstThenADeadHolder) {
  World world;
  const EntityId alive = world.spawn(Slot<0>{1.0f});
  const EntityId dead_target = world.spawn(Slot<0>{1.0f});
  const EntityId dead_holder = world.spawn(Slot<0>{1.0f});
  world.despawn(dead_target);
  world.despawn(dead_holder);
  EXPECT_EQ(world.insert_pair<test::Likes>(dead_holder, dead_target).error(), EcsError{DeadEntity{dead_target}});
  EXPECT_EQ(world.insert_pair<test::Likes>(dead_holder, alive).error(), EcsError{DeadEntity{dead_holder}});
  // The failed insert that named `alive` as target must leave its signature as it was.
  EXPECT_EQ(world.archetypes()[archetype_of(world, alive)].signature,
            std::vector<std::uint64_t>{*world.fragment_id<Slot<0>>()});
}

TEST(RelationDepthDeath, ArchetypeBeyondTheListIsTheIndexFailure) {
  // A new world already has one archetype, which is why the text gives a length of 1.
  EXPECT_DEATH(
      {
        World world;
        (void)world.relation_depth(5, 0);
      },
      "^index out of bounds: the len is 1 but the index is 5\n");
}

TEST(Relations, TargetingListsConcretePairsOfTheTargetWithPolicies) {
  World world;
  // Likes is registered as a plain fragment with no policy given, and the expected list shows that
  // it then counts as remove_relation.
  const FragmentId likes = world.register_fragment<test::Likes>();
  const FragmentId pinned = world.register_relation<test::Pinned>(CleanupPolicy::refuse);
  const FragmentId child = world.register_child_of();
  const ArchetypeId archetype = world.archetypes_for_testing().get_or_create(
      std::vector<std::uint64_t>{pair_id(likes, 4), pair_id(pinned, 4), pair_id(child, 5), pair_id(child, 4)},
      world.fragments());
  // Three of the four pairs target index 4; the ChildOf pair to 5 must be left out. No entity is
  // spawned, as the search reads just the signature and the registered policies.
  const std::vector<RelationEntry> found = relations_targeting(world.archetypes(), world.fragments(), archetype, 4);
  std::vector<RelationEntry> expected{{pair_id(likes, 4), CleanupPolicy::remove_relation},
                                      {pair_id(pinned, 4), CleanupPolicy::refuse},
                                      {pair_id(child, 4), CleanupPolicy::despawn_holders}};
  // The result comes in ascending pair order. Sorting the expected list by the pair values keeps
  // the test independent of how pair_id packs kind and target.
  std::sort(expected.begin(), expected.end(),
            [](const RelationEntry& a, const RelationEntry& b) { return a.pair < b.pair; });
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace vesk_ecs
