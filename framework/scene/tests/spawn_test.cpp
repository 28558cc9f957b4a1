// Spawning plans: every entity before any component, then per entity its parent, Name,
// SceneEntity and components in key order, references mapped to the spawned entities.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "framework/scene/child_nodes.h"
#include "framework/scene/planning.h"
#include "framework/scene/spawn.h"
#include "framework/scene/tests/scene_test_components.h"
#include "framework/scene/tests/scene_test_documents.h"

namespace {

using namespace vesk_scene::plan;
using scene_test::json;
using scene_test::parent_index_of;
using vesk_ecs::EntityId;
using vesk_ecs::World;
using vesk_scene::document::PrefabTable;
using vesk_scene::document::SceneDocument;
using vesk_scene::registry::Name;

// A failed spawn is recorded as a test failure and gives back an empty SpawnedScene, so the
// calling test keeps running but finds no paths in it. The error text goes into the failure
// message.
SpawnedScene spawn_ok(World& world, const SceneDocument& document, const PrefabTable& prefabs = {}) {
  auto spawned = spawn_document(world, scene_test::test_registry(), document, prefabs);
  if (!spawned) ADD_FAILURE() << spawned.error();
  return spawned ? std::move(*spawned) : SpawnedScene{};
}

// The live count must stay 0 as well, which rules out an extra entity made to stand for the scene
// itself.
TEST(SpawnPlan, AnEmptyPlanSpawnsNothing) {
  World world;
  const SpawnedScene spawned = spawn_plan(world, ScenePlan{});
  EXPECT_TRUE(spawned.roots.empty());
  EXPECT_TRUE(spawned.by_path.empty());
  EXPECT_EQ(world.entities().live_count(), 0u);
}

// Both documents describe the chain 1, 2, 3 from root to leaf. In child_first, nodes 2 and 3 are
// listed before node 1, so linking node 2 while walking the list would need an entity that is not
// there yet. Only node 1 has no parent, so it must be the only root in both cases.
TEST(SpawnPlan, AChildBeforeItsParentGivesTheSameHierarchy) {
  const SceneDocument child_first{"scene", {{.parent = 1, .id = 2}, {.parent = 2, .id = 3}, {.id = 1}}};
  const SceneDocument parent_first{"scene", {{.id = 1}, {.parent = 1, .id = 2}, {.parent = 2, .id = 3}}};
  for (const SceneDocument* document : {&child_first, &parent_first}) {
    World world;
    const SpawnedScene spawned = spawn_ok(world, *document);
    const EntityId one = spawned.by_path.at({1});
    const EntityId two = spawned.by_path.at({2});
    const EntityId three = spawned.by_path.at({3});
    EXPECT_EQ(spawned.roots, std::vector<EntityId>{one});
    EXPECT_EQ(parent_index_of(world, one), std::nullopt);
    EXPECT_EQ(parent_index_of(world, two), one.index);
    EXPECT_EQ(parent_index_of(world, three), two.index);
  }
}

TEST(SpawnPlan, HooksSeeNameOriginThenComponentsInKeyOrderWithEveryEntityAlive) {
  World world;
  std::vector<std::string> order;
  std::vector<std::uint64_t> live_at_hook;
  auto log = [&](std::string label) {
    // The label is copied into the callback because the parameter is gone once log returns. The
    // two vectors are captured by reference, so all five hooks append to the same lists and entry
    // i of one belongs to entry i of the other.
    return vesk_ecs::HookHandler::callback([&order, &live_at_hook, label](World& w, std::uint32_t, std::uint32_t) {
      order.push_back(label);
      live_at_hook.push_back(w.entities().live_count());
    });
  };
  // The hooks have to be in place before spawn_ok runs, since they record components as they are
  // added.
  world.add_hook<Name>(vesk_ecs::HookEvent::added, log("Name"));
  world.add_hook<SceneEntity>(vesk_ecs::HookEvent::added, log("SceneEntity"));
  world.add_hook<scene_test::Lens>(vesk_ecs::HookEvent::added, log("camera"));
  world.add_hook<scene_test::MeshRef>(vesk_ecs::HookEvent::added, log("mesh"));
  world.add_hook<scene_test::Offset>(vesk_ecs::HookEvent::added, log("transform"));
  // The first node lists transform, mesh, camera on purpose: the reverse of key order, so an
  // implementation that followed the listing would fail the order check.
  const SceneDocument document{"scene",
                               {{.name = "lamp",
                                 .components = {{"transform", json("{}")},
                                                {"mesh", json(R"({"asset":"a"})")},
                                                {"camera", json("{}")}},
                                 .id = 1},
                                {.parent = 1, .id = 2},
                                {.components = {{"mesh", json(R"({"asset":"b"})")}}, .id = 3}}};
  const SpawnedScene spawned = spawn_ok(world, document);
  // Node 1 gives the first five entries. Node 2 has neither name nor components and gives only
  // SceneEntity, and node 3 has no name and gives SceneEntity and mesh.
  EXPECT_EQ(order, (std::vector<std::string>{"Name", "SceneEntity", "camera", "mesh", "transform", "SceneEntity",
                                             "SceneEntity", "mesh"}));
  // All eight calls must have seen 3 live entities. Creating and filling entities one by one would
  // show 1 at the first call.
  EXPECT_EQ(live_at_hook, std::vector<std::uint64_t>(order.size(), 3));

  const EntityId lamp = spawned.by_path.at({1});
  const EntityId unnamed = spawned.by_path.at({2});
  ASSERT_NE(world.get<Name>(lamp), nullptr);
  EXPECT_EQ(world.get<Name>(lamp)->text, "lamp");
  // A node without a name gets no Name component at all, rather than one with empty text.
  EXPECT_EQ(world.get<Name>(unnamed), nullptr);
  ASSERT_NE(world.get<SceneEntity>(unnamed), nullptr);
  EXPECT_EQ(*world.get<SceneEntity>(unnamed)->source, "scene");
  EXPECT_EQ(world.get<SceneEntity>(unnamed)->node, 2u);
  EXPECT_EQ(world.get<scene_test::MeshRef>(spawned.by_path.at({3}))->asset, "b");
  EXPECT_EQ(world.fragments().infos[*world.fragment_id<SceneEntity>()].type_name, "vesk_scene::plan::SceneEntity");
  EXPECT_EQ(world.fragments().infos[*world.fragment_id<Name>()].type_name, "vesk_scene::registry::Name");
}

TEST(SpawnPlan, ReferencesBecomeTheSpawnedEntitiesInOrder) {
  // Node 11's joints name nodes 12 and 10: plan indices 2 and 0.
  const SceneDocument document{"scene",
                               {{.id = 10}, {.components = {{"skin", json(R"({"joints":[12,10]})")}}, .id = 11}, {.id = 12}}};
  auto plan = plan_document(scene_test::test_registry(), document, {});
  ASSERT_TRUE(plan) << plan.error();
  // Planning has already replaced node ids with positions in the plan, keeping the listed order
  // rather than sorting. Spawning then makes the second translation, from plan positions to
  // entities.
  EXPECT_EQ(plan->entities[1].components.at("skin")->to_json(), json(R"({"joints":[2,0]})"));
  World world;
  world.spawn();  // so that plan indices and entity indices differ
  // The plan is moved from here, so checks on its contents have to come before this line.
  const SpawnedScene spawned = spawn_plan(world, std::move(*plan));
  const scene_test::Joints* joints = world.get<scene_test::Joints>(spawned.by_path.at({11}));
  ASSERT_NE(joints, nullptr);
  EXPECT_EQ(joints->joints, (std::vector<EntityId>{spawned.by_path.at({12}), spawned.by_path.at({10})}));
}

// A path lists node ids from the top document inwards, so {6, 5} is node 5 of the prefab placed by
// node 6, while {5} is the top document's own node. The id 5 is used in both documents to show
// that they do not collide.
TEST(SpawnPlan, PrefabEntitiesSpawnUnderTheirNode) {
  const PrefabTable prefabs = {
      {"lamp", std::make_shared<const SceneDocument>(SceneDocument{"lamp", {{.id = 5}, {.parent = 5, .id = 7}}})}};
  World world;
  const SpawnedScene spawned = spawn_ok(world, {"scene", {{.id = 5}, {.prefab = "lamp", .id = 6}}}, prefabs);
  // The four are {5}, {6}, {6, 5} and {6, 7}: the node that places the prefab is an entity too,
  // and the prefab's root becomes its child.
  EXPECT_EQ(spawned.by_path.size(), 4u);
  EXPECT_EQ(parent_index_of(world, spawned.by_path.at({6, 5})), spawned.by_path.at({6}).index);
  EXPECT_EQ(parent_index_of(world, spawned.by_path.at({6, 7})), spawned.by_path.at({6, 5}).index);
  // The source names the document that the node was written in, not the one that was spawned.
  EXPECT_EQ(*world.get<SceneEntity>(spawned.by_path.at({6, 7}))->source, "lamp");

  // Node 5 of the top document, not the prefab's node 5; node 7 is only inside the prefab.
  EXPECT_EQ(entity_for_node(spawned.by_path, 5), spawned.by_path.at({5}));
  EXPECT_EQ(entity_for_node(spawned.by_path, 7), std::nullopt);
}

TEST(SetParent, ReparentingSpawnedEntities) {
  World world;
  const SpawnedScene spawned = spawn_ok(world, {"scene", {{.id = 1}, {.id = 2}, {.parent = 1, .id = 3}}});
  const EntityId first = spawned.by_path.at({1});
  const EntityId second = spawned.by_path.at({2});
  const EntityId child = spawned.by_path.at({3});
  const auto child_of = *world.fragment_id<vesk_ecs::relation::ChildOf>();

  ASSERT_TRUE(world.set_parent(child, second));
  EXPECT_EQ(parent_index_of(world, child), second.index);  // one pair, the new one

  // Looks the slot up on each call, because a change of parent can move the entity to another
  // archetype.
  const auto archetype_of = [&](EntityId e) { return world.entities().slots()[e.index].archetype; };
  const std::uint32_t before = archetype_of(child);
  const auto& signature = world.archetypes()[vesk_ecs::ArchetypeId{before}].signature;
  // The binary search relies on the signature being sorted. The position found also picks the
  // column, since signature and columns are indexed alike.
  const auto column = std::lower_bound(signature.begin(), signature.end(), vesk_ecs::pair_id(child_of, second.index)) -
                      signature.begin();
  // Moves the tick on first, so that a change mark left by the next call differs from the one left
  // by the earlier reparenting.
  const vesk_ecs::Tick tick = world.increment_change_tick();
  // Setting the parent it already has must leave the child in its archetype, yet still mark the
  // pair as changed at the current tick.
  ASSERT_TRUE(world.set_parent(child, second));
  EXPECT_EQ(archetype_of(child), before);
  EXPECT_EQ(world.archetypes()[vesk_ecs::ArchetypeId{before}].columns[column]->changed_ticks()[world.entities().slots()[child.index].row],
            tick);

  // The child was moved to second before this, so despawning first does not touch it. The refused
  // call must then leave both its archetype and its parent as they were.
  world.despawn(first);
  const auto refused = world.set_parent(child, first);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), vesk_ecs::EcsError{vesk_ecs::DeadEntity{first}});
  EXPECT_EQ(archetype_of(child), before);
  EXPECT_EQ(parent_index_of(world, child), second.index);
}

// Holds one instance and one entity, so 0 is the only valid entity index. Each death case below
// adds a single bad index to it.
ScenePlan one_entity_plan() {
  ScenePlan plan;
  plan.instances.emplace_back();
  plan.entities.push_back(PlannedEntity{std::nullopt, std::nullopt, std::make_shared<const std::string>("scene"), 0, {}, 1});
  return plan;
}

TEST(SpawnPlanDeath, IndicesPastThePlanStop) {
  EXPECT_DEATH(
      {
        World world;
        ScenePlan plan = one_entity_plan();
        plan.entities[0].parent = 5;
        (void)spawn_plan(world, std::move(plan));
      },
      "index out of bounds: the len is 1 but the index is 5");
  // Joint 0 is valid and only 3 is not, so the check has to reach past the first reference.
  // Reading through the registration skips planning, so the numbers are taken directly as plan
  // indices.
  EXPECT_DEATH(
      {
        World world;
        ScenePlan plan = one_entity_plan();
        plan.entities[0].components.emplace(
            "skin", scene_test::test_registry().at("skin").read(json(R"({"joints":[0,3]})")).value());
        (void)spawn_plan(world, std::move(plan));
      },
      "index out of bounds: the len is 1 but the index is 3");
}

// In the case {1, 9, 2, 8}, 1 is collected and 9 ends the walk: the known 2 after it is not
// collected, and 8 is never reported.
TEST(CollectChildNodes, StopsAtTheFirstUnknownIndex) {
  struct Case {
    std::vector<std::uint64_t> children;
    std::vector<std::uint64_t> collected;
    std::optional<std::uint64_t> unknown;
  };
  const std::unordered_set<std::uint64_t> known = {0, 1, 2, 5};
  const std::vector<Case> cases = {
      {{}, {}, std::nullopt},
      {{5, 0, 2}, {5, 0, 2}, std::nullopt},
      {{1, 9, 2, 8}, {1}, 9},
      {{7}, {}, 7},
  };
  for (const Case& c : cases) {
    // Starts with an error already set, so the test can tell an untouched value from one that was
    // overwritten or cleared.
    std::optional<vesk_scene::document::UnknownChildNode<int>> error =
        vesk_scene::document::UnknownChildNode<int>{"earlier", 1, 99};
    const auto collected = vesk_scene::document::collect_child_nodes<int>(c.children, known, "arm", 42, error);
    EXPECT_EQ(collected, c.collected);
    ASSERT_TRUE(error.has_value());
    if (c.unknown) {
      EXPECT_EQ(error->node_name, "arm");
      EXPECT_EQ(error->context, 42);
      EXPECT_EQ(error->index, *c.unknown);
    } else {
      EXPECT_EQ(error->node_name, "earlier");  // untouched when every child is known
    }
  }
}

}  // namespace
