// The registry the scene spawns with: its keys, planning and spawning through it, and the way
// back from a world entity to a document component.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/math/transform.h"
#include "framework/render/material_content.h"
#include "framework/scene/gltf_components.h"
#include "framework/scene/planning.h"
#include "framework/scene/spawn.h"
#include "framework/scene/tests/scene_component_reads.h"

namespace {

using scene_test::json;
using scene_test::scene_components;
using vesk_ecs::EntityId;
using vesk_ecs::World;
using vesk_scene::document::SceneDocument;
using vesk_scene::gltf::SkinInstance;
using vesk_scene::registry::PlannedComponent;

const std::vector<std::string> kKeys = {"camera",        "light", "material", "mesh", "morph_target_names",
                                        "morph_weights", "skin",  "transform"};

// One valid value per key.
const std::pair<std::string_view, std::string_view> kValues[] = {
    {"camera", R"({"Orthographic": {"xmag": 2, "ymag": 1, "znear": 0, "zfar": 10}})"},
    {"light", R"({"name": "l", "kind": "Directional", "color": [1, 1, 1, 1], "intensity": 4})"},
    {"material", R"({"id": "stone", "roughness": 0.5})"},
    {"mesh", R"({"source": "a", "mesh": 3})"},
    {"morph_target_names", R"(["smile", "frown"])"},
    {"morph_weights", "[0.25, 0.75]"},
    {"skin", R"({"source": "a", "skin": 0, "joints": []})"},
    {"transform", R"({"translation": [1, 2, 3], "rotation": [0, 0, 0, 1], "scale": [1, 1, 1]})"},
};

// The one column of T in the entity's table: its row count and the entity's changed tick.
template <class T>
std::pair<std::size_t, vesk_ecs::Tick> column_state(const World& world, EntityId entity) {
  const auto id = world.fragment_id<T>();
  const auto& slot = world.entities().slots()[entity.index];
  const auto& table = world.archetypes()[vesk_ecs::ArchetypeId{slot.archetype}];
  const auto at = std::find(table.signature.begin(), table.signature.end(), std::uint64_t{*id});
  const vesk_ecs::ErasedColumn& column = *table.columns[static_cast<std::size_t>(at - table.signature.begin())];
  return {column.len(), column.changed_ticks()[slot.row]};
}

TEST(SceneComponentRegistry, HoldsTheEightKeysAndFindsOnlyExactOnes) {
  const auto registry = vesk_scene::registry::build_component_registry();
  std::vector<std::string> keys;
  for (const auto& [key, registration] : registry) keys.push_back(key);
  EXPECT_EQ(keys, kKeys);
  for (const std::string_view other : {"scale", "name", "Mesh", "meshes", "mesh ", ""}) {
    SCOPED_TRACE(other);
    const SceneDocument document{"doc", {{.components = {{std::string(other), json("{}")}}, .id = 1}}};
    const auto planned = vesk_scene::plan::plan_document(registry, document, {});
    ASSERT_FALSE(planned);
    const auto* unregistered = std::get_if<vesk_scene::plan::UnregisteredComponent>(&planned.error());
    ASSERT_NE(unregistered, nullptr) << planned.error();
    EXPECT_EQ(unregistered->key, other);
    EXPECT_EQ(unregistered->registered_keys, kKeys);
  }
}

TEST(SceneComponentRegistry, SkinJointsBecomeTheSpawnedJointEntities) {
  const auto registry = vesk_scene::registry::build_component_registry();
  const auto skin = json(R"({"source": "a", "skin": 0, "joints": [3, 4]})");
  // The joints come after the skinned node and in the other order, so plan indices differ from ids.
  const SceneDocument document{"doc", {{.components = {{"skin", skin}}, .id = 1}, {.id = 4}, {.parent = 4, .id = 3}}};
  World world;
  const auto spawned = vesk_scene::plan::spawn_document(world, registry, document, {});
  ASSERT_TRUE(spawned) << spawned.error();
  const SkinInstance* inserted = world.get<SkinInstance>(spawned->by_path.at({1}));
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(*inserted, (SkinInstance{"a", 0, {spawned->by_path.at({3}), spawned->by_path.at({4})}}));

  const SceneDocument without_four{"doc", {{.components = {{"skin", skin}}, .id = 1}, {.id = 3}}};
  World untouched;
  const auto refused = vesk_scene::plan::spawn_document(untouched, registry, without_four, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (vesk_scene::plan::ScenePlanError{vesk_scene::plan::UnresolvedReference{"doc", "skin", 1, 4}}));
  EXPECT_EQ(untouched.entities().live_count(), 0u);
}

TEST(SceneComponentRegistry, ARefusedValueNamesItsNodeAndKey) {
  const SceneDocument document{
      "doc",
      {{.name = "arm",
        .components = {{"transform", json(R"({"translation": [0, 0, 0], "rotation": [0, 0, 0, 2], "scale": [1, 1, 1]})")}},
        .id = 7}}};
  const auto planned = vesk_scene::plan::plan_document(scene_components(), document, {});
  ASSERT_FALSE(planned);
  EXPECT_EQ(planned.error(), (vesk_scene::plan::ScenePlanError{vesk_scene::plan::InvalidComponent{
                                 "doc", "arm", 7, "transform", {"$", "rotation must be a unit quaternion [x, y, z, w]"}}}));
}

TEST(SceneComponentRegistry, EveryComponentInsertsAndCapturesBackToTheSameJson) {
  World world;
  const EntityId entity = world.spawn();
  const EntityId bare = world.spawn();
  for (const auto& [key, text] : kValues) {
    SCOPED_TRACE(key);
    const auto& registration = scene_components().at(std::string(key));
    EXPECT_EQ(registration.capture(world, entity), nullptr);
    auto planned = registration.read(json(text));
    ASSERT_TRUE(planned);
    const vesk_json::JsonValue written = (*planned)->to_json();
    vesk_scene::registry::insert_planned(std::move(*planned), world, entity);
    const std::unique_ptr<PlannedComponent> captured = registration.capture(world, entity);
    ASSERT_NE(captured, nullptr);
    EXPECT_EQ(captured->to_json(), written);
    EXPECT_EQ(registration.capture(world, bare), nullptr);
  }
  // A dead entity has nothing to capture.
  ASSERT_TRUE(world.despawn(entity));
  for (const auto& [key, text] : kValues) EXPECT_EQ(scene_components().at(std::string(key)).capture(world, entity), nullptr);
}

TEST(SceneComponentRegistry, InsertingAgainReplacesInPlaceAndMarksTheRowChanged) {
  World world;
  const EntityId entity = world.spawn();
  int replaced = 0;
  world.add_hook<vesk_math::Transform3d>(vesk_ecs::HookEvent::replaced,
                                         vesk_ecs::HookHandler::callback([&](World&, std::uint32_t, std::uint32_t) { ++replaced; }));
  const auto& transform = scene_components().at("transform");
  auto first = transform.read(json(R"([[1, 0, 0], [0, 0, 0, 1], [1, 1, 1]])"));
  ASSERT_TRUE(first);
  vesk_scene::registry::insert_planned(std::move(*first), world, entity);
  const auto [rows_before, tick_before] = column_state<vesk_math::Transform3d>(world, entity);
  world.increment_change_tick();

  auto second = transform.read(json(R"([[2, 0, 0], [0, 0, 0, 1], [1, 1, 1]])"));
  ASSERT_TRUE(second);
  vesk_scene::registry::insert_planned(std::move(*second), world, entity);
  EXPECT_EQ(world.get<vesk_math::Transform3d>(entity)->translation.x, 2.0f);
  EXPECT_EQ(replaced, 1);
  const auto [rows_after, tick_after] = column_state<vesk_math::Transform3d>(world, entity);
  EXPECT_EQ(rows_after, rows_before);
  EXPECT_GT(tick_after, tick_before);
}

TEST(SceneComponentRegistry, ACapturedSkinOwnsItsTextAndJoints) {
  World world;
  const EntityId entity = world.spawn();
  ASSERT_TRUE(world.insert(entity, SkinInstance{"model", 2, {{5, 1}, {6, 1}}}));
  const auto captured = scene_components().at("skin").capture(world, entity);
  ASSERT_NE(captured, nullptr);
  SkinInstance* stored = world.get_mut<SkinInstance>(entity);
  stored->joints.clear();
  stored->joints.shrink_to_fit();
  stored->source.assign(64, 'x');
  EXPECT_EQ(captured->to_json(), json(R"({"source": "model", "skin": 2, "joints": [5, 6]})"));
  // The capture keeps the skin's remap hook.
  struct Shift final : vesk_scene::registry::EntityMapper {
    EntityId operator()(EntityId reference) override { return {reference.index + 10, 0}; }
  } shift;
  captured->remap_entities(shift);
  EXPECT_EQ(captured->to_json(), json(R"({"source": "model", "skin": 2, "joints": [15, 16]})"));
}

// The material reader the registry's "material" entry uses, called on its own: the same value
// and the same refusals.
TEST(SceneComponentRegistry, TheMaterialReaderIsTheRegistrysMaterialEntry) {
  using vesk_render::material_content::MaterialIr;
  const char* text = R"({"id": "stone", "roughness": 0.5})";
  auto alone = vesk_scene::registry::read_material_component(json(text));
  ASSERT_TRUE(alone) << alone.error().message;
  const auto* planned = dynamic_cast<const vesk_scene::registry::PlannedValue<MaterialIr>*>(alone->get());
  ASSERT_NE(planned, nullptr);
  EXPECT_EQ(planned->value(), scene_test::read_component_value<MaterialIr>("material", text));
  const auto refused = vesk_scene::registry::read_material_component(json(R"({"roughness": 0.5})"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().path, "$");
  EXPECT_EQ(refused.error().message, "missing field `id`");
}

}  // namespace
