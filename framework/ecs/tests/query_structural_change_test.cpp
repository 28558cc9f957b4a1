// Structural changes made from inside a query's callback stop the program, naming the query; made
// after the run they see every row once.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/ecs/query.h"
#include "framework/ecs/tests/test_fragments.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {
namespace {

using InsideA = tests::Slot<0>;
using InsideB = tests::Slot<1>;

// The text goes into a regular expression as it stands. It has no characters with a special
// meaning there, which a changed query type would have to keep.
constexpr const char* kQueryOfA = "vesk_ecs::Query<Read<vesk_ecs::tests::Slot<0>>>";

// Two archetypes of A, so that a moved row lands in one the run has still to visit.
World world_of_a(std::vector<EntityId>& entities) {
  // Fills the caller's vector with eight entities, four per archetype. They are ids, not pointers,
  // so they stay usable after the world is returned by value.
  World world;
  for (int i = 0; i < 4; ++i) entities.push_back(world.spawn(InsideA{float(i)}));
  for (int i = 0; i < 4; ++i) entities.push_back(world.spawn(InsideA{float(10 + i)}, InsideB{}));
  return world;
}

struct StructuralChange {
  const char* name;
  // Receives the entity being visited; the rows for spawning and flushing ignore it.
  std::function<void(World&, EntityId)> change;
  // The start of the expected message, also used as part of a regular expression.
  std::string refused;
};

TEST(QueryStructuralChangeDeath, EveryStructuralChangeInsideForEachStops) {
  // The replacing insert is listed because each visited entity already has InsideA: no row would
  // change tables, yet the insert is refused. Despawning with relations is reported as a plain
  // despawn.
  const std::vector<StructuralChange> changes = {
      {"spawn", [](World& world, EntityId) { world.spawn(InsideA{99.0f}); }, "spawn"},
      {"insert new", [](World& world, EntityId e) { (void)world.insert(e, InsideB{}); },
       "insert of `vesk_ecs::tests::Slot<1>`"},
      {"insert replacing", [](World& world, EntityId e) { (void)world.insert(e, InsideA{5.0f}); },
       "insert of `vesk_ecs::tests::Slot<0>`"},
      {"remove", [](World& world, EntityId e) { (void)world.remove<InsideA>(e); },
       "remove of `vesk_ecs::tests::Slot<0>`"},
      {"despawn", [](World& world, EntityId e) { world.despawn(e); }, "despawn"},
      {"despawn with relations", [](World& world, EntityId e) { world.despawn_with_relations(e); }, "despawn"},
      {"set_parent",
       [](World& world, EntityId e) { (void)world.set_parent(e, EntityId{0, 0}); }, "set_parent"},
      {"flush reserved", [](World& world, EntityId) { world.flush_reserved(); }, "flushing reserved entities"},
  };
  for (const StructuralChange& row : changes) {
    SCOPED_TRACE(row.name);
    // Entities, world and query are built inside the statement, so each row starts from a fresh
    // world in the child process and ends at the first callback.
    EXPECT_DEATH(
        {
          std::vector<EntityId> entities;
          World world = world_of_a(entities);
          Query<Read<InsideA>>::create(world).for_each(world,
                                                       [&](EntityId e, const InsideA&) { row.change(world, e); });
        },
        "^" + row.refused + " inside the iteration of query `" + kQueryOfA +
            "` would change the storage it walks; collect the entities in the callback and make the change after "
            "for_each returns\n");
  }
}

using InnerQuery = Query<Write<InsideB>, Opt<Read<InsideA>>>;

TEST(QueryStructuralChangeDeath, ARunAtASystemsTicksAndTheInnermostNestedQueryAreNamed) {
  // A run can also start through for_each_at with explicit ticks, so that entry has to refuse
  // changes too. The pattern ends after the query's name and leaves the rest of the message open.
  EXPECT_DEATH(
      {
        std::vector<EntityId> entities;
        World world = world_of_a(entities);
        auto query = Query<Read<InsideA>>::create(world);
        query.for_each_at(world, RunTicks{1, world.increment_change_tick()},
                          [&](EntityId e, const InsideA&) { world.despawn(e); });
      },
      "^despawn inside the iteration of query `vesk_ecs::Query<Read<vesk_ecs::tests::Slot<0>>>`");
  // Nesting two runs over one world is allowed; it is the despawn that stops. Both queries are
  // being iterated at that moment, and the message must name the inner one.
  EXPECT_DEATH(
      {
        std::vector<EntityId> entities;
        World world = world_of_a(entities);
        auto outer = Query<Read<InsideA>>::create(world);
        auto inner = InnerQuery::create(world);
        outer.for_each(world, [&](EntityId, const InsideA&) {
          inner.for_each(world, [&](EntityId e, WriteRef<InsideB>, const InsideA*) { world.despawn(e); });
        });
      },
      "^despawn inside the iteration of query `vesk_ecs::Query<Write<vesk_ecs::tests::Slot<1>>, "
      "Opt<Read<vesk_ecs::tests::Slot<0>>>>`");
}

TEST(QueryStructuralChange, ChangesOutsideTheRunAreAllowed) {
  std::vector<EntityId> entities;
  World world = world_of_a(entities);
  auto query = Query<Read<InsideA>>::create(world);

  // Another world's changes are not this run's concern.
  World other;
  // The callback runs once for each of the eight rows and spawns into other each time, so other
  // ends with eight entity slots.
  query.for_each(world, [&](EntityId, const InsideA&) { other.spawn(InsideA{}); });
  EXPECT_EQ(other.entities().slots().size(), entities.size());

  // A callback that throws ends the run, and the world is free again.
  EXPECT_THROW(query.for_each(world, [](EntityId, const InsideA&) { throw std::runtime_error("stop"); }),
               std::runtime_error);
  // This spawn would stop the program if the exception had left the world marked as iterated. It
  // also adds a ninth entity, which is not in entities.
  world.spawn(InsideA{});

  // Collected in the run and applied after it, every row is moved exactly once.
  std::vector<EntityId> seen;
  // The same query object is used again after the throw. Only ids are collected, since a row's
  // position changes once the inserts below start moving it.
  query.for_each(world, [&](EntityId e, const InsideA&) { seen.push_back(e); });
  for (const EntityId e : seen) ASSERT_TRUE(world.insert(e, tests::Slot<2>{}));
  std::size_t with_c = 0;
  Query<Read<tests::Slot<2>>>::create(world).for_each(world, [&](EntityId, const tests::Slot<2>&) { ++with_c; });
  // Eight entities plus the one spawned after the throw make nine. A row missed by the run would
  // lower the count; entities does not contain the ninth, hence the + 1.
  EXPECT_EQ(with_c, entities.size() + 1);
}

}  // namespace
}  // namespace vesk_ecs
