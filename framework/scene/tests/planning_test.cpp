// Planning documents: the rules in their order, prefab instances with their overrides, and entity
// references from node ids to plan indices. A refused document spawns nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/scene/planning.h"
#include "framework/scene/spawn.h"
#include "framework/scene/tests/scene_test_components.h"
#include "framework/scene/tests/scene_test_documents.h"
#include "framework/testing/limited_child.h"

namespace {

using namespace vesk_scene::plan;
using scene_test::json;
using vesk_scene::document::PrefabOverride;
using vesk_scene::document::PrefabTable;
using vesk_scene::document::SceneDocument;
using vesk_scene::document::SceneNode;
using vesk_scene::registry::ComponentJsonError;

// The list an UnregisteredComponent error is expected to carry. The cases compare errors by
// equality, so it has to match the keys of the test registry, in this sorted order, when a
// component is registered there or removed.
const std::vector<std::string> kTestKeys = {"camera", "mesh", "skin", "transform"};

std::shared_ptr<const SceneDocument> shared(SceneDocument document) {
  return std::make_shared<const SceneDocument>(std::move(document));
}

// Each case expects one exact error. Several documents hold two faults on purpose, so the expected
// error also fixes which check comes first; moving a check inside the planner changes the outcome
// here.
TEST(PlanDocument, RefusalsInRuleOrderSpawnNothing) {
  struct Case {
    const char* what;
    SceneDocument document;
    PrefabTable prefabs;
    ScenePlanError error;
  };
  const PrefabTable lamp_prefab = {{"lamp", shared({"lamp", {{.name = "base", .id = 1}}})}};
  // The table keys A and B differ from the document names a.scene and b.scene, so the expected
  // PrefabCycle shows that a cycle is reported by table keys.
  const PrefabTable cycle = {
      {"A", shared({"a.scene", {{.prefab = "B", .id = 1}}})},
      {"B", shared({"b.scene", {{.prefab = "A", .id = 1}}})},
  };
  const PrefabTable broken_prefab = {{"lamp", shared({"lamp", {{.id = 3}, {.id = 3}}})}};
  std::vector<Case> cases;
  cases.push_back({"duplicate id", {"scene", {{.id = 4}, {.id = 1}, {.id = 4}}}, {}, DuplicateNodeId{"scene", 4}});
  // Node 2 comes first and its parent 1 exists; the gap is one step higher, where 1 asks for 9.
  // The error carries 1, neither the first node listed nor the absent id.
  cases.push_back({"missing parent names the node whose parent is missing",
                   {"scene", {{.parent = 1, .id = 2}, {.parent = 9, .id = 1}}},
                   {},
                   MissingParent{"scene", 1}});
  cases.push_back({"each other's parent", {"scene", {{.parent = 2, .id = 1}, {.parent = 1, .id = 2}}}, {},
                   ParentCycle{"scene", 1}});
  // The walk goes 3, 1, 2, 1. Node 3 is outside the loop, yet it is the id reported, because the
  // walk began there.
  cases.push_back({"a cycle above the start names the start",
                   {"scene", {{.parent = 1, .id = 3}, {.parent = 2, .id = 1}, {.parent = 1, .id = 2}}},
                   {},
                   ParentCycle{"scene", 3}});
  cases.push_back({"own parent", {"scene", {{.parent = 5, .id = 5}}}, {}, ParentCycle{"scene", 5}});
  cases.push_back({"unregistered key",
                   {"scene", {{.name = "rock", .components = {{"scale", json("1")}}, .id = 2}}},
                   {},
                   UnregisteredComponent{"scene", "rock", 2, "scale", kTestKeys}});
  // A node's name has its own field, so "name" is refused as a component key here, although
  // overrides accept it. The node has no name, hence nullopt in the error.
  cases.push_back({"name is not a node component",
                   {"scene", {{.components = {{"name", json(R"("rock")")}}, .id = 2}}},
                   {},
                   UnregisteredComponent{"scene", std::nullopt, 2, "name", kTestKeys}});
  // Both values are bad and transform is written first, but mesh sorts before it and is the one
  // reported.
  cases.push_back({"components in key order",
                   {"scene", {{.components = {{"transform", json(R"({"scale":0})")}, {"mesh", json("{}")}}, .id = 6}}},
                   {},
                   InvalidComponent{"scene", std::nullopt, 6, "mesh", {"$", "missing field `asset`"}}});
  // Parents are not checked for the whole document before components are read: the bad scale on
  // node 1 wins over the missing parent 8 of node 2.
  cases.push_back({"node by node: values of an earlier node before a later node's parent",
                   {"scene",
                    {{.components = {{"transform", json(R"({"scale":0})")}}, .id = 1}, {.parent = 8, .id = 2}}},
                   {},
                   InvalidComponent{"scene", std::nullopt, 1, "transform", {"$", "scale must be positive"}}});
  // The error points at the node that holds the override, "holder" with id 7, not at node 1 inside
  // the prefab that the override targets.
  cases.push_back({"name override of a number",
                   {"scene",
                    {{.name = "holder",
                      .prefab = "lamp",
                      .overrides = {PrefabOverride{{1}, "name", json("5")}},
                      .id = 7}}},
                   lamp_prefab,
                   InvalidComponent{"scene", "holder", 7, "name", {"$", "a name override is a string"}}});
  // No prefab is registered under "tree", yet the unknown field w is reported, so a bad override
  // value hides a missing prefab.
  cases.push_back({"override values are read before any prefab is looked up",
                   {"scene",
                    {{.prefab = "tree", .overrides = {PrefabOverride{{1}, "transform", json(R"({"w":1})")}}, .id = 7}}},
                   {},
                   InvalidComponent{"scene", std::nullopt, 7, "transform", {"$.w", "unknown field"}}});
  // Id 1 resolves, 40 and 41 do not; the error keeps the first of the two.
  cases.push_back({"reference to an unknown node",
                   {"scene", {{.components = {{"skin", json(R"({"joints":[1,40,41]})")}}, .id = 1}}},
                   {},
                   UnresolvedReference{"scene", "skin", 1, 40}});
  cases.push_back({"unregistered prefab",
                   {"scene", {{.prefab = "tree", .id = 3}}},
                   lamp_prefab,
                   PrefabNotRegistered{"scene", "tree", "no prefab is registered under tree", 3}});
  // Planning enters A, then B, then meets A again: the chain holds the prefabs already open and
  // the second field the one that closes the loop.
  cases.push_back({"prefab cycle", {"scene", {{.prefab = "A", .id = 1}}}, cycle, PrefabCycle{{"A", "B"}, "A"}});
  // The lamp used here has node 1 only, so path {1, 2} leads nowhere. Even a removal needs its
  // target entity to exist, while removing an absent component from an existing entity is
  // accepted.
  cases.push_back({"override target names no entity",
                   {"scene", {{.prefab = "lamp", .overrides = {PrefabOverride{{1, 2}, "mesh", std::nullopt}}, .id = 9}}},
                   lamp_prefab,
                   OverrideTargetMissing{"scene", {1, 2}, 9}});
  cases.push_back({"an error inside a prefab names the prefab's document",
                   {"scene", {{.prefab = "lamp", .id = 9}}},
                   broken_prefab,
                   DuplicateNodeId{"lamp", 3}});
  // The first node already has a missing parent, but ids are checked for duplicates across the
  // whole document before any parent is followed.
  cases.push_back({"first rule wins", {"scene", {{.parent = 8, .id = 4}, {.id = 4}}}, {}, DuplicateNodeId{"scene", 4}});
  cases.push_back({"ids before any component",
                   {"scene", {{.components = {{"transform", json(R"({"scale":0})")}}, .id = 7}, {.id = 7}}},
                   {},
                   DuplicateNodeId{"scene", 7}});

  const auto registry = scene_test::test_registry();
  for (const Case& c : cases) {
    // A fresh world for each case, so the live count of zero below speaks for that case alone.
    vesk_ecs::World world;
    const auto spawned = spawn_document(world, registry, c.document, c.prefabs);
    ASSERT_FALSE(spawned) << c.what;
    EXPECT_EQ(spawned.error(), c.error) << c.what << ": " << spawned.error();
    EXPECT_EQ(world.entities().live_count(), 0u) << c.what;
  }
}

TEST(PlanDocument, APrefabCycleThroughTheSamePrefabListsItTwice) {
  const PrefabTable prefabs = {{"A", shared({"a.scene", {{.prefab = "A", .id = 1}}})}};
  const auto plan = plan_document(scene_test::test_registry(), {"scene", {{.prefab = "A", .id = 1}}}, prefabs);
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error(), (ScenePlanError{PrefabCycle{{"A"}, "A"}}));
}

TEST(PlanDocument, RootsFollowDocumentOrderNotIdOrder) {
  const auto plan = plan_document(scene_test::test_registry(),
                                  {"scene", {{.id = 9}, {.parent = 9, .id = 1}, {.id = 4}, {.id = 2}}}, {});
  ASSERT_TRUE(plan) << plan.error();
  // Ids 9, 4 and 2 have no parent and stand at positions 0, 2 and 3. Ordering by id would give {3,
  // 2, 0} instead.
  EXPECT_EQ(plan->roots, (std::vector<std::uint32_t>{0, 2, 3}));
}

TEST(PlanDocument, AnEmptyDocumentGivesAnEmptyPlan) {
  const auto plan = plan_document(scene_test::test_registry(), {"scene", {}}, {});
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->entities.empty());
  // The top document counts as an instance itself, number 0, even without nodes; the first prefab
  // placed in it is number 1.
  EXPECT_EQ(plan->instances.size(), 1u);
  EXPECT_TRUE(plan->roots.empty());
  EXPECT_TRUE(plan->node_paths.empty());
}

// A lamp prefab: base (1) with transform and mesh, bulb (2) under it with a camera.
PrefabTable lamp_prefabs() {
  SceneDocument lamp{"lamp",
                     {{.name = "base",
                       .components = {{"transform", json(R"({"scale":2})")}, {"mesh", json(R"({"asset":"lamp"})")}},
                       .id = 1},
                      {.name = "bulb", .parent = 1, .components = {{"camera", json("{}")}}, .id = 2}}};
  // The room places the lamp at its node 5, so a scene that places the room at node 3 reaches the
  // bulb by the path {3, 5, 2}.
  SceneDocument room{"room", {{.id = 1}, {.prefab = "lamp", .parent = 1, .id = 5}}};
  return {{"lamp", shared(std::move(lamp))}, {"room", shared(std::move(room))}};
}

std::vector<std::string> keys_of(const PlannedEntity& entity) {
  std::vector<std::string> keys;
  for (const auto& entry : entity.components) keys.push_back(entry.first);
  return keys;
}

TEST(PlanDocument, PrefabInstancesHangUnderTheirNodeWithLongerPaths) {
  const SceneDocument top{"scene", {{.name = "holder", .prefab = "lamp", .id = 10}, {.parent = 10, .id = 11}}};
  const auto plan = plan_document(scene_test::test_registry(), top, lamp_prefabs());
  ASSERT_TRUE(plan) << plan.error();
  ASSERT_EQ(plan->entities.size(), 4u);
  EXPECT_EQ(plan->roots, std::vector<std::uint32_t>{0});
  // The top document's own nodes take indices 0 and 1 before the prefab's entities get 2 and 3,
  // although the prefab node is listed before node 11. A prefab node is an entity of its own, with
  // the prefab's entities below it.
  const NodePathMap<std::uint32_t> paths = {{{10}, 0}, {{11}, 1}, {{10, 1}, 2}, {{10, 2}, 3}};
  EXPECT_EQ(plan->node_paths, paths);
  EXPECT_EQ(plan->entities[1].parent, 0u);
  EXPECT_EQ(plan->entities[2].parent, 0u);  // the prefab's root, under the prefab node
  EXPECT_EQ(plan->entities[3].parent, 2u);
  EXPECT_EQ(*plan->entities[2].source, "lamp");
  EXPECT_EQ(plan->entities[2].source, plan->entities[3].source);  // one shared text per instance
  EXPECT_EQ(plan->entities[2].instance, 1u);
  EXPECT_EQ(plan->entities[2].name, "base");

  // A prefab inside a prefab: the paths go through both prefab nodes.
  const auto nested = plan_document(scene_test::test_registry(), {"scene", {{.prefab = "room", .id = 3}}}, lamp_prefabs());
  ASSERT_TRUE(nested) << nested.error();
  EXPECT_TRUE(nested->node_paths.contains(NodePath{3, 5, 2}));
  EXPECT_EQ(nested->entities[nested->node_paths.at({3, 5, 1})].parent, nested->node_paths.at({3, 5}));
}

TEST(PlanDocument, OverridesRemoveReplaceAddAndRename) {
  // The path in `change` is relative to the prefab, while `target` is the full path in the plan:
  // {1} under node 10 becomes {10, 1}.
  struct Case {
    const char* what;
    PrefabOverride change;
    NodePath target;
    std::vector<std::string> keys;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases = {
      {"remove", {{1}, "mesh", std::nullopt}, {10, 1}, {"transform"}, "base"},
      {"clear the name", {{1}, "name", std::nullopt}, {10, 1}, {"mesh", "transform"}, std::nullopt},
      {"remove what is not there", {{2}, "mesh", std::nullopt}, {10, 2}, {"camera"}, "bulb"},
      {"replace", {{1}, "transform", json(R"({"scale":3})")}, {10, 1}, {"mesh", "transform"}, "base"},
      {"add", {{2}, "mesh", json(R"({"asset":"glass"})")}, {10, 2}, {"camera", "mesh"}, "bulb"},
      {"rename", {{2}, "name", json(R"("lit")")}, {10, 2}, {"camera"}, "lit"},
  };
  for (const Case& c : cases) {
    const SceneDocument top{"scene", {{.prefab = "lamp", .overrides = {c.change}, .id = 10}}};
    const auto plan = plan_document(scene_test::test_registry(), top, lamp_prefabs());
    ASSERT_TRUE(plan) << c.what << ": " << plan.error();
    const PlannedEntity& entity = plan->entities[plan->node_paths.at(c.target)];
    EXPECT_EQ(keys_of(entity), c.keys) << c.what;
    EXPECT_EQ(entity.name, c.name) << c.what;
    // A removal leaves no value to compare, and a name is stored on the entity rather than among
    // its components, so both are covered by the checks above.
    if (c.change.value && c.change.key != "name") {
      const auto written = entity.components.at(c.change.key)->to_json();
      EXPECT_EQ(vesk_scene::registry::find_extra_json_key(*c.change.value, written, "$"), std::nullopt) << c.what;
      // Reads the override's first field back from the planned component: after the replacement
      // scale must be 3, not the 2 the prefab came with.
      EXPECT_EQ(written.find(c.change.value->as_object()->begin()->first)->as_f64(),
                c.change.value->as_object()->begin()->second.as_f64())
          << c.what;
    }
  }

  // An override reaches into a prefab nested inside the prefab.
  const SceneDocument top{"scene",
                          {{.prefab = "room", .overrides = {PrefabOverride{{5, 2}, "name", json(R"("deep")")}}, .id = 3}}};
  const auto plan = plan_document(scene_test::test_registry(), top, lamp_prefabs());
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(plan->entities[plan->node_paths.at({3, 5, 2})].name, "deep");
}

TEST(PlanDocument, ReferencesBecomePlanIndicesOfTheirOwnInstance) {
  // Node 3 is (3, 0) in the document, (1, 0) in the plan, then the entity spawned for it.
  const auto registry = scene_test::test_registry();
  const auto read = registry.at("skin").read(json(R"({"joints":[3]})"));
  ASSERT_TRUE(read);
  // The registry returns a type-erased value; the cast gets at the typed component to show that
  // reading alone leaves the document's node id in place.
  const auto* document_form = dynamic_cast<const vesk_scene::registry::PlannedValue<scene_test::Joints>*>(read->get());
  ASSERT_NE(document_form, nullptr);
  EXPECT_EQ(document_form->value().joints, (std::vector<vesk_ecs::EntityId>{{3, 0}}));

  const SceneDocument top{"scene",
                          {{.components = {{"skin", json(R"({"joints":[3]})")}}, .id = 8}, {.id = 3}}};
  auto plan = plan_document(registry, top, {});
  ASSERT_TRUE(plan) << plan.error();
  // Node 3 is listed second, so the reference is now plan index 1.
  EXPECT_EQ(plan->entities[0].components.at("skin")->to_json(), json(R"({"joints":[1]})"));
  // The two entities spawned first occupy ids, so the scene's entities do not simply get their
  // plan indices as ids. A reference left as a plan index would then fail the comparison below.
  vesk_ecs::World world;
  (void)world.spawn();
  (void)world.spawn();
  const SpawnedScene spawned = spawn_plan(world, std::move(*plan));
  ASSERT_NE(world.get<scene_test::Joints>(spawned.by_path.at({8})), nullptr);
  EXPECT_EQ(world.get<scene_test::Joints>(spawned.by_path.at({8}))->joints,
            std::vector<vesk_ecs::EntityId>{spawned.by_path.at({3})});

  // Inside a prefab, node 1 is the prefab's node 1, not the top document's.
  const PrefabTable prefabs = {
      {"rig", shared({"rig", {{.id = 1}, {.components = {{"skin", json(R"({"joints":[1,2]})")}}, .id = 2}}})}};
  // The top document takes indices 0 and 1 and the rig 2 and 3, so [1,2] becomes [2,3]. Looking
  // the ids up in the top document would give [0,1].
  const auto rigged = plan_document(scene_test::test_registry(), {"scene", {{.id = 1}, {.prefab = "rig", .id = 2}}}, prefabs);
  ASSERT_TRUE(rigged) << rigged.error();
  EXPECT_EQ(rigged->entities[rigged->node_paths.at({2, 2})].components.at("skin")->to_json(), json(R"({"joints":[2,3]})"));
}

// A chain of nodes listed deepest first: every node's walk to the root passes the whole chain below
// it unless walks already made are reused.
SceneDocument long_chain(std::uint32_t length, std::optional<std::uint32_t> top_parent) {
  // Node `id` has parent `id - 1` and sits at index `length - 1 - id`. `top_parent` goes to node 0
  // and decides how the chain ends: none makes it a root, an id in the chain closes a cycle, an id
  // outside it is a missing parent.
  SceneDocument document{"chain", {}};
  document.nodes.reserve(length);
  // The test comes before the decrement, so the unsigned counter runs from length - 1 down to 0
  // and a length of 0 adds no nodes.
  for (std::uint32_t id = length; id-- > 0;) {
    document.nodes.push_back({.parent = id == 0 ? top_parent : std::optional<std::uint32_t>(id - 1), .id = id});
  }
  return document;
}

// Walking afresh from every node would take about 200,000 * 200,000 / 2, or 20 billion steps, far
// more than one pass over the chain.
constexpr std::uint32_t kLength = 200'000;

TEST(PlanDocument, LongParentChainsAreWalkedOnce) {
  const std::vector<vesk_testing::LimitedCase> cases = {
      {"ends at a root",
       [] {
         const auto plan = plan_document(scene_test::test_registry(), long_chain(kLength, std::nullopt), {});
         // The only root is id 0, which is listed last.
         return plan && plan->roots == std::vector<std::uint32_t>{kLength - 1};
       }},
      {"ends in a cycle",
       [] {
         const auto plan = plan_document(scene_test::test_registry(), long_chain(kLength, kLength - 1), {});
         // The first node listed is where the walk starts, so its id is the one reported.
         return !plan && plan.error() == ScenePlanError{ParentCycle{"chain", kLength - 1}};
       }},
      {"ends at a missing parent",
       [] {
         const auto plan = plan_document(scene_test::test_registry(), long_chain(kLength, kLength), {});
         // Ids end at kLength - 1, so kLength names no node. The gap shows only after the whole
         // chain has been climbed to node 0.
         return !plan && plan.error() == ScenePlanError{MissingParent{"chain", 0}};
       }},
  };
  // The shift is done in 64 bits because 2 << 30 does not fit a 32-bit int.
  vesk_testing::expect_each_within_limits(30, std::uint64_t{2} << 30, cases);
}

TEST(MapNodeToPlanIndex, KeepsTheFirstUnknownId) {
  const NodeIdMap map = {{3, 0}, {9, 1}};
  std::optional<std::uint32_t> unknown;
  EXPECT_EQ(map_node_to_plan_index(map, unknown, {9, 0}), (vesk_ecs::EntityId{1, 0}));
  EXPECT_EQ(map_node_to_plan_index(map, unknown, {40, 0}), (vesk_ecs::EntityId{40, 0}));
  // An unknown id comes back unchanged, including its second number, and the miss is recorded only
  // through `unknown`.
  EXPECT_EQ(map_node_to_plan_index(map, unknown, {41, 2}), (vesk_ecs::EntityId{41, 2}));
  // The later miss on 41 must not replace 40; the unresolved reference error names the first bad
  // id.
  EXPECT_EQ(unknown, 40u);
}

TEST(FindPrefab, SharesTheRegisteredDocument) {
  const PrefabTable prefabs = lamp_prefabs();
  const auto found = find_prefab(prefabs, "lamp");
  ASSERT_TRUE(found);
  // Compares addresses: the lookup hands out the registered document itself, not an equal copy.
  EXPECT_EQ(found->get(), prefabs.at("lamp").get());
  EXPECT_EQ(find_prefab(prefabs, "Lamp").error(), "no prefab is registered under Lamp");
}

// The plan has an instance but no index recorded for node 1. Roots can be computed only after the
// instance's nodes have been entered; otherwise the process stops instead of returning an error.
TEST(PlanRootsDeath, ARootMissingFromItsInstanceStops) {
  EXPECT_DEATH(
      {
        ScenePlan plan;
        plan.instances.emplace_back();
        (void)plan_roots(plan, {"scene", {{.id = 1}}}, 0);
      },
      "no entry found for key");
}

}  // namespace
