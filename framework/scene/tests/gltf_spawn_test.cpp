// The glTF spawn: requests through loading, failure, respawn and reload; the render components
// of the spawned entities; and the errors recorded on requests and on planned entities.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/assets/gltf/tests/gltf_fixture.h"
#include "framework/math/transform.h"
#include "framework/render/material/material.h"
#include "framework/render/scene/components.h"
#include "framework/render/skinned_mesh/skinned_mesh_gpu_data.h"
#include "framework/scene/animator/animator.h"
#include "framework/scene/gltf_components.h"
#include "framework/scene/secondary_motion/secondary_motion.h"
#include "framework/scene/tests/gltf_spawn_test_models.h"
#include "framework/scene/tests/scene_test_documents.h"

namespace gltf_spawn_test {

using namespace vesk_scene::gltf_spawn;
using scene_test::parent_index_of;
using vesk_assets::AssetHandle;
using vesk_ecs::EntityId;
using vesk_ecs::World;
namespace render = vesk_render::scene;

// Every live entity that carries T.
template <class T>
std::vector<EntityId> entities_with(World& world) {
  std::vector<EntityId> out;
  // The query is built afresh on each call, so the result reflects the world at that moment.
  // Callers get plain ids that they can keep while the world changes, and must check whether they
  // are still alive.
  auto query = vesk_ecs::Query<vesk_ecs::With<T>>::create(world);
  query.for_each(world, [&out](EntityId entity) { out.push_back(entity); });
  return out;
}

// Models added directly to the server have no path, so they are named by slot: a handle with index
// 3 is "memory:gltf/3". The generation is not part of the name.
std::string memory_source(const AssetHandle& handle) { return "memory:gltf/" + std::to_string(handle.index()); }

// Replaces the slot's value by a new model object, as a finished reload does.
void reload_in_place(const vesk_assets::AssetServer& server, const AssetHandle& handle, model::GltfAsset asset) {
  // The guard holds the server's state lock until the function returns. Only the value is
  // exchanged; index and generation stay, so existing handles remain valid and now lead to a
  // different model object.
  auto guard = server.lock_state();
  guard->slots[handle.index()].value = vesk_assets::SharedValue::of(std::move(asset));
}

const GltfSpawnError* error_of(const World& world, EntityId entity) { return world.get<GltfSpawnError>(entity); }

// A request that is still loading leaves no trace on the requester, neither an error nor a
// version. A failed load is reported again on each run, unlike a failed conversion, which is tried
// once per model object.
TEST(GltfSpawnRequest, WaitsWhileLoadingAndRecordsAFailedLoadOnEveryRun) {
  FileServer files(0);  // inline: nothing loads until update()
  files.source->put("models/broken.glb", "not a model");
  SpawnRig rig(files.server);
  const EntityId requester = rig.request(files.server.load<model::GltfAsset>("models/broken.glb"));

  rig.run();
  EXPECT_EQ(error_of(rig.world, requester), nullptr);
  EXPECT_EQ(rig.world.get<GltfSceneVersion>(requester), nullptr);

  // The load is carried out here. The file's text is no model, so the slot goes to the failed
  // state, and the status is read through the handle stored on the requester.
  files.server.update();
  const auto failure = files.server.status(rig.world.get<GltfScene>(requester)->asset);
  ASSERT_TRUE(failure && std::holds_alternative<vesk_assets::SlotFailed>(*failure));
  const std::string text = vesk_assets::to_string(*std::get<vesk_assets::SlotFailed>(*failure).error);
  // The error is removed at the end of each pass. Finding it again in the second pass shows that
  // the system wrote it anew and did not merely leave the old one in place.
  for (int run = 0; run < 2; ++run) {
    rig.run();
    const GltfSpawnError* error = error_of(rig.world, requester);
    ASSERT_NE(error, nullptr) << "run " << run;
    EXPECT_EQ(*error, GltfSpawnError(GltfSpawnError::Asset{text}));
    (void)rig.world.remove<GltfSpawnError>(requester);
  }
  EXPECT_EQ(rig.world.get<GltfSceneInstance>(requester), nullptr);
}

// Runs the system twice on an unchanged model, then exchanges the model and runs it again. The
// first part must not spawn twice; the second must remove all old entities before their ids are
// looked up as dead.
TEST(GltfSpawnRequest, SpawnsOnceUnderTheRequesterAndRespawnsOnAReload) {
  SpawnRig rig;
  const AssetHandle handle = rig.server.add(meshes_model());
  const EntityId requester = rig.request(handle);
  rig.run();
  rig.run();
  const GltfSceneInstance* first = rig.world.get<GltfSceneInstance>(requester);
  ASSERT_NE(first, nullptr);
  // The roots are copied because the respawn replaces the instance component, after which the
  // pointer "first" must not be read.
  const std::vector<EntityId> old_roots = first->spawned.roots;
  const std::vector<EntityId> old_entities = entities_with<vesk_scene::plan::SceneEntity>(rig.world);
  EXPECT_EQ(old_entities.size(), 4u) << "two runs without a change spawn once";
  ASSERT_EQ(old_roots.size(), 2u);
  for (const EntityId root : old_roots) EXPECT_EQ(parent_index_of(rig.world, root), requester.index);
  EXPECT_EQ(error_of(rig.world, requester), nullptr);

  // The animator is given filled bindings on purpose, even if they are empty lists, so that the
  // reset after the respawn can be seen. Bindings made for the old entities would otherwise point
  // at despawned ones.
  rig.world.insert(requester, vesk_scene::animator::Animator{.node_entities = std::vector<vesk_scene::animator::NodeEntity>{},
                                                             .rest = {std::nullopt},
                                                             .bound_names = std::vector<std::optional<std::string>>{}});
  rig.world.insert(requester, vesk_scene::secondary_motion::SecondaryMotion{vesk_anim::spring::SpringSolver{}});
  reload_in_place(rig.server, handle, meshes_model());
  rig.run();

  const GltfSceneInstance* second = rig.world.get<GltfSceneInstance>(requester);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->spawned.roots.size(), 2u);
  for (const EntityId root : second->spawned.roots) EXPECT_EQ(parent_index_of(rig.world, root), requester.index);
  // Every entity of the old plan must be gone, not only the roots, so despawning has to reach the
  // whole hierarchy.
  for (const EntityId old : old_entities) EXPECT_FALSE(rig.world.entities().is_alive(old));
  EXPECT_EQ(entities_with<vesk_scene::plan::SceneEntity>(rig.world).size(), 4u);
  // One node mesh, three children, one node mesh: the old children went with their node.
  EXPECT_EQ(entities_with<render::Mesh3d>(rig.world).size(), 5u);
  const auto* animator = rig.world.get<vesk_scene::animator::Animator>(requester);
  ASSERT_NE(animator, nullptr);
  // The animator component itself stays on the requester; just its bindings and rest pose are
  // cleared, so that they can be made again for the new entities.
  EXPECT_FALSE(animator->node_entities || animator->bound_names);
  EXPECT_TRUE(animator->rest.empty());
  EXPECT_FALSE(rig.world.get<vesk_scene::secondary_motion::SecondaryMotion>(requester)->built());
  // The stored version now holds the new model object. The comparison is by pointer, and it is
  // what keeps the next run from spawning again.
  EXPECT_EQ(rig.world.get<GltfSceneVersion>(requester)->model, rig.server.get<model::GltfAsset>(handle));
}

// The new model is converted before the old instance is touched, so a broken reload leaves the
// scene standing. The failed model object is remembered, which stops the same error from returning
// on each run.
TEST(GltfSpawnRequest, AFailedConversionKeepsTheOldInstanceAndIsNotRetried) {
  SpawnRig rig;
  const AssetHandle handle = rig.server.add(meshes_model());
  // Scene 0 is requested explicitly, so the empty model that replaces this one fails with a scene
  // index out of range.
  const EntityId requester = rig.request(handle, 0);
  rig.run();
  const std::vector<EntityId> roots = rig.world.get<GltfSceneInstance>(requester)->spawned.roots;

  reload_in_place(rig.server, handle, model::GltfAsset{});  // no scene 0 any more
  rig.run();
  const GltfSpawnError* error = error_of(rig.world, requester);
  ASSERT_NE(error, nullptr);
  ASSERT_TRUE(std::holds_alternative<GltfSpawnError::Document>(*error)) << *error;
  EXPECT_TRUE(std::holds_alternative<vesk_scene::gltf::SceneOutOfRange>(std::get<GltfSpawnError::Document>(*error).error));
  EXPECT_EQ(rig.world.get<GltfSceneInstance>(requester)->spawned.roots, roots);
  for (const EntityId root : roots) EXPECT_TRUE(rig.world.entities().is_alive(root));

  (void)rig.world.remove<GltfSpawnError>(requester);
  // With the error removed and the model object unchanged, a further run has nothing to do. A
  // later reload brings a new object and with it a new attempt.
  rig.run();
  EXPECT_EQ(error_of(rig.world, requester), nullptr) << "the same model object is not tried again";
}

// Both models differ only in the spring chain, and both are spawned in the same run, so the
// component must depend on the model and not on the world. A chain without joints is enough to get
// it.
TEST(GltfSpawnRequest, AModelWithSpringsGetsAnUnbuiltSecondaryMotion) {
  SpawnRig rig;
  model::GltfAsset springy = meshes_model();
  springy.spring_chains = {model::SpringChain{.name = "tail", .joints = {}, .colliders = {}}};
  const EntityId with_springs = rig.request(rig.server.add(std::move(springy)));
  const EntityId without = rig.request(rig.server.add(meshes_model()));
  rig.run();
  const auto* motion = rig.world.get<vesk_scene::secondary_motion::SecondaryMotion>(with_springs);
  ASSERT_NE(motion, nullptr);
  EXPECT_FALSE(motion->built());
  EXPECT_EQ(rig.world.get<vesk_scene::secondary_motion::SecondaryMotion>(without), nullptr);
}

// A mesh with one triangle primitive is placed on the node's own entity. With several, the node
// keeps no mesh and each primitive gets a child, since an entity can hold just one component of a
// type.
TEST(GltfSpawnPlanned, MeshesGoOnTheNodeOrOnOneChildPerTrianglePrimitive) {
  SpawnRig rig;
  const AssetHandle handle = rig.server.add(meshes_model());
  const EntityId requester = rig.request(handle);
  rig.run();
  // The keys are node paths; a node of the top document has a path of one element, so {2} is node
  // 2. The reference points into the instance component and is used only until the next run.
  const auto& by_path = rig.world.get<GltfSceneInstance>(requester)->spawned.by_path;
  const EntityId one = by_path.at({1});
  const EntityId three = by_path.at({2});
  const EntityId line_and_triangle = by_path.at({3});

  ASSERT_NE(rig.world.get<render::Mesh3d>(one), nullptr);
  ASSERT_NE(rig.world.get<render::MeshMorphs>(one), nullptr);
  const auto red = rig.server.get<vesk_render::material::Material>(rig.world.get<render::MeshMaterial3d>(one)->material);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->base_color, (vesk_math::LinearRgba{1.0f, 0.0f, 0.0f, 1.0f}));

  EXPECT_EQ(rig.world.get<render::Mesh3d>(three), nullptr);
  std::vector<EntityId> children;
  // The children made for primitives are not nodes of the document and have no path, so they are
  // found through their parent's index.
  for (const EntityId entity : entities_with<render::Mesh3d>(rig.world)) {
    if (parent_index_of(rig.world, entity) == three.index) children.push_back(entity);
  }
  ASSERT_EQ(children.size(), 3u);
  for (const EntityId child : children) {
    // An identity transform keeps each primitive exactly where the node is.
    EXPECT_EQ(*rig.world.get<vesk_math::Transform3d>(child), vesk_math::Transform3d{});
    const auto material =
        rig.server.get<vesk_render::material::Material>(rig.world.get<render::MeshMaterial3d>(child)->material);
    ASSERT_NE(material, nullptr);
    // These primitives name no material and must get the default one: white, with metallic and
    // roughness both at 1.
    EXPECT_EQ(material->base_color, (vesk_math::LinearRgba{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(material->metallic, 1.0f);
    EXPECT_EQ(material->roughness, 1.0f);
    EXPECT_EQ(rig.world.get<render::MeshMorphs>(child), nullptr);
  }

  // The line is skipped without an error and the one triangle left goes on the node itself.
  EXPECT_NE(rig.world.get<render::Mesh3d>(line_and_triangle), nullptr);
  EXPECT_EQ(error_of(rig.world, line_and_triangle), nullptr);
  EXPECT_EQ(rig.world.get<vesk_scene::gltf::MeshInstance>(one)->source, memory_source(handle));
}

// Two requests for one model give two sets of entities but one set of assets. Mesh, morph targets
// and material are looked up by source, so the second user gets the handles made for the first.
TEST(GltfSpawnPlanned, ASecondUserOfAPrimitiveSharesItsHandles) {
  SpawnRig rig;
  const AssetHandle handle = rig.server.add(meshes_model());
  const EntityId first = rig.request(handle);
  const EntityId second = rig.request(handle);
  rig.run();
  const EntityId a = rig.world.get<GltfSceneInstance>(first)->spawned.by_path.at({1});
  const EntityId b = rig.world.get<GltfSceneInstance>(second)->spawned.by_path.at({1});
  EXPECT_EQ(rig.world.get<render::Mesh3d>(a)->mesh, rig.world.get<render::Mesh3d>(b)->mesh);
  EXPECT_EQ(rig.world.get<render::MeshMorphs>(a)->targets, rig.world.get<render::MeshMorphs>(b)->targets);
  EXPECT_EQ(rig.world.get<render::MeshMaterial3d>(a)->material, rig.world.get<render::MeshMaterial3d>(b)->material);
  const auto& cache = rig.system.state()->caches.at(memory_source(handle));
  // The five entries are one for node 1, three for node 2 and one for node 3, whose line primitive
  // adds none. Two requests without sharing would have made ten.
  EXPECT_EQ(cache.meshes.size(), 5u) << "one per mesh and triangle primitive";
}

// A hierarchy with two point lights without range, a spot light with one and a perspective camera
// without zfar, read by the real importer from a GLB.
constexpr std::string_view kLightsAndCamera = R"({
  "asset": {"version": "2.0"},
  "extensionsUsed": ["KHR_lights_punctual"],
  "extensions": {"KHR_lights_punctual": {"lights": [
    {"type": "point", "intensity": 1}, {"type": "point", "intensity": 0},
    {"type": "spot", "intensity": 4, "range": 2, "spot": {"innerConeAngle": 0.1, "outerConeAngle": 0.5}}]}},
  "cameras": [{"type": "perspective", "perspective": {"yfov": 0.8, "znear": 0.1}}],
  "nodes": [
    {"name": "rig", "children": [1, 2, 3, 4]},
    {"extensions": {"KHR_lights_punctual": {"light": 0}}},
    {"extensions": {"KHR_lights_punctual": {"light": 1}}},
    {"extensions": {"KHR_lights_punctual": {"light": 2}}},
    {"camera": 0}],
  "scenes": [{"nodes": [0]}], "scene": 0})";

// The scene is read from bytes by the importer and not built as a model in memory, so the values
// below also depend on how missing fields are imported.
TEST(GltfSpawnPlanned, LightsAndCamerasFromAFile) {
  FileServer files;
  const auto glb = gltf_fixture::glb(kLightsAndCamera);
  files.source->put("models/lights.glb", std::string(glb.begin(), glb.end()));
  SpawnRig rig(files.server);
  const EntityId requester = rig.request(files.loaded("models/lights.glb"));
  rig.run();
  // The message dereferences a pointer that is null on success. This works because the streamed
  // part is evaluated only when the assertion fails.
  ASSERT_EQ(error_of(rig.world, requester), nullptr) << *error_of(rig.world, requester);
  const auto& by_path = rig.world.get<GltfSceneInstance>(requester)->spawned.by_path;
  EXPECT_EQ(parent_index_of(rig.world, by_path.at({1})), by_path.at({0}).index);

  // Neither point light states a range, so it is derived from the intensity: 1 gives 10, and 0
  // gives the minimum of 0.1. The spot light states 2 and keeps it.
  EXPECT_FLOAT_EQ(rig.world.get<render::PointLight>(by_path.at({1}))->range, 10.0f);
  EXPECT_FLOAT_EQ(rig.world.get<render::PointLight>(by_path.at({2}))->range, 0.1f);
  const auto* spot = rig.world.get<render::SpotLight>(by_path.at({3}));
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->range, 2.0f);
  EXPECT_EQ(spot->intensity, 4.0f);
  EXPECT_FLOAT_EQ(spot->inner_angle, 0.1f);
  EXPECT_FLOAT_EQ(spot->outer_angle, 0.5f);

  const auto* camera = rig.world.get<render::Camera3d>(by_path.at({4}));
  ASSERT_NE(camera, nullptr);
  const auto* perspective = std::get_if<render::Perspective>(&camera->projection);
  ASSERT_NE(perspective, nullptr);
  // The camera has no far plane in the file, so a finite 1000 is filled in.
  EXPECT_EQ(perspective->far, 1000.0f);
  EXPECT_FLOAT_EQ(perspective->fov_y, 0.8f);
  EXPECT_EQ(camera->extra, (std::array<float, 4>{0.55f, 0.72f, 0.92f, 1.0f}));
  EXPECT_EQ(camera->order, 0);
  EXPECT_EQ(camera->flag, 0);
}

// The range never ends up NaN or below 0.1, whichever operand is bad. A stated range takes
// precedence over the intensity, but the lower limit applies to it as well: 0.05 becomes 0.1,
// while 3 is kept.
TEST(GltfSpawnPlanned, LightRangeIgnoresNaNOperands) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float intensity;
    std::optional<float> range;
    float expected;
  };
  for (const Case& c : {Case{1.0f, std::nullopt, 10.0f}, Case{0.0f, std::nullopt, 0.1f}, Case{-4.0f, std::nullopt, 0.1f},
                        Case{kNaN, std::nullopt, 0.1f}, Case{1.0f, 0.05f, 0.1f}, Case{1.0f, kNaN, 0.1f},
                        Case{1.0f, 3.0f, 3.0f}}) {
    // The -1 is used only in the failure message, where it marks a case without a range.
    EXPECT_FLOAT_EQ(light_range(c.intensity, c.range), c.expected) << c.intensity << " " << c.range.value_or(-1.0f);
  }
}

// A vertex keeps at most four influences, ordered from heaviest to lightest, and their weights are
// scaled to add up to 1 again. Without the scaling, dropping the rest would shrink the vertex's
// total influence.
TEST(GltfSpawnPlanned, SkinnedPrimitivesKeepTheFourHeaviestInfluences) {
  SpawnRig rig;
  const EntityId requester = rig.request(rig.server.add(skinned_model(false)));
  rig.run();
  const auto& by_path = rig.world.get<GltfSceneInstance>(requester)->spawned.by_path;
  const auto* skinned = rig.world.get<render::SkinnedMesh3d>(by_path.at({0}));
  ASSERT_NE(skinned, nullptr) << *error_of(rig.world, by_path.at({0}));
  // The joints are the entities spawned for the skin's nodes and not node indices, so they can be
  // used directly to read the joints' transforms.
  EXPECT_EQ(skinned->joints, std::vector<EntityId>{by_path.at({1})});
  EXPECT_EQ(skinned->inverse_bind_count, 1u);
  EXPECT_EQ(skinned->inverse_bind_matrices[0], vesk_math::Mat4::identity());
  const auto data = rig.server.get<vesk_render::skinned_mesh::SkinnedMeshGpuData>(skinned->mesh);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->joints.size(), 3u);
  EXPECT_EQ(data->joints[0], (std::array<std::uint16_t, 4>{7, 1, 3, 2}));
  // The four kept weights add up to 0.5 + 0.2 + 0.2 + 0.05 = 0.95, so each is divided by 0.95; the
  // heaviest becomes about 0.526.
  const std::array<float, 4> expected{0.5f / 0.95f, 0.2f / 0.95f, 0.2f / 0.95f, 0.05f / 0.95f};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(data->weights[0][k], expected[k]) << k;
  // A skinned primitive gets the skinned component in place of the plain mesh; with both, it would
  // be drawn twice.
  EXPECT_EQ(rig.world.get<render::Mesh3d>(by_path.at({0})), nullptr);
}

// Primitives are handled one after another and an error does not undo those already done. The node
// then carries the error while the child of the earlier primitive remains complete, with its mesh
// and its material.
TEST(GltfSpawnPlanned, RefusedSkinnedDataIsRecordedAndEarlierPrimitivesStay) {
  SpawnRig rig;
  const AssetHandle handle = rig.server.add(skinned_model(true));
  const EntityId requester = rig.request(handle);
  rig.run();
  const EntityId node = rig.world.get<GltfSceneInstance>(requester)->spawned.by_path.at({0});
  const GltfSpawnError* error = error_of(rig.world, node);
  ASSERT_NE(error, nullptr);
  // The error is recorded on the planned node and not on the requester, since the request itself
  // succeeded. Source and mesh index tell which data was refused.
  const auto* mesh_data = std::get_if<GltfSpawnError::MeshData>(error);
  ASSERT_NE(mesh_data, nullptr) << *error;
  EXPECT_EQ(mesh_data->source, memory_source(handle));
  EXPECT_EQ(mesh_data->mesh, 0u);
  EXPECT_EQ(mesh_data->message,
            "render backend: skinned mesh vertex 0 has no weighted influence; bind it to at least one joint");
  const std::vector<EntityId> skinned = entities_with<render::SkinnedMesh3d>(rig.world);
  ASSERT_EQ(skinned.size(), 1u);
  EXPECT_EQ(parent_index_of(rig.world, skinned[0]), node.index);
  EXPECT_NE(rig.world.get<render::MeshMaterial3d>(skinned[0]), nullptr);
}

// Planned entities can come from places other than a glTF request, so their source may be unknown
// and their indices wrong. Each kind of failure must be recorded on the entity it concerns,
// without stopping the others in the same run.
TEST(GltfSpawnPlanned, MeshSourcesThatDoNotResolveOrIndicesPastTheModelAreRecorded) {
  // "models/later.glb" is not in the source: the spawn starts its load and answers at once, so a
  // file the loader could finish in time would make the outcome a race.
  FileServer files;
  SpawnRig rig(files.server);
  const AssetHandle spawned_model = files.server.add(meshes_model());
  rig.request(spawned_model);
  rig.run();

  // Builds by hand the two components that mark an entity as a planned mesh user. There is no
  // requester and no parent, so the source text alone must lead to the model.
  const auto planned = [&](std::string source, std::uint32_t mesh) {
    return rig.world.spawn(vesk_scene::plan::SceneEntity{std::make_shared<const std::string>("hand"), 0},
                           vesk_scene::gltf::MeshInstance{std::move(source), mesh});
  };
  const EntityId unloaded = planned("models/later.glb", 0);
  // This has the form of a memory name, but no model was added under slot 999, so it must give an
  // asset error.
  const EntityId not_a_path = planned("memory:gltf/999", 0);
  const EntityId past = planned(memory_source(spawned_model), 9);
  // Mesh 0 exists, so the only thing wrong with this entity is skin index 4, added before the run
  // that visits it.
  const EntityId skin_past = planned(memory_source(spawned_model), 0);
  rig.world.insert(skin_past, vesk_scene::gltf::SkinInstance{memory_source(spawned_model), 4, {}});
  rig.run();

  const std::string message = R"("models/later.glb" is not loaded; spawn glTF prefabs once their asset is)";
  ASSERT_NE(error_of(rig.world, unloaded), nullptr);
  EXPECT_EQ(*error_of(rig.world, unloaded), GltfSpawnError(GltfSpawnError::Asset{message}));
  ASSERT_NE(error_of(rig.world, not_a_path), nullptr);
  EXPECT_TRUE(std::holds_alternative<GltfSpawnError::Asset>(*error_of(rig.world, not_a_path)));
  ASSERT_NE(error_of(rig.world, past), nullptr);
  EXPECT_EQ(*error_of(rig.world, past),
            GltfSpawnError(GltfSpawnError::MeshOutOfRange{memory_source(spawned_model), 9}));
  ASSERT_NE(error_of(rig.world, skin_past), nullptr);
  EXPECT_EQ(*error_of(rig.world, skin_past),
            GltfSpawnError(GltfSpawnError::SkinOutOfRange{memory_source(spawned_model), 4}));
  // A bad skin must not fall back to the unskinned mesh, which would hide the mistake behind a
  // model that never moves.
  EXPECT_EQ(rig.world.get<render::Mesh3d>(skin_past), nullptr);

  const AssetHandle held = files.loaded("models/later.glb");
  rig.run();
  EXPECT_EQ(rig.world.get<render::Mesh3d>(unloaded), nullptr) << "planned entities are visited once";
  EXPECT_EQ(rig.world.get<render::Mesh3d>(past), nullptr);
}

// The server here is a local variable that merely supplies a handle and is never given to the
// world. The system must then leave the request alone, without an error or a crash, and still
// count as built.
TEST(GltfSpawnSystem, DoesNothingWithoutAnAssetServer) {
  World world;
  GltfSpawnSystem system;
  const vesk_assets::AssetServer server;
  const EntityId requester = world.spawn(GltfScene{server.add(meshes_model()), std::nullopt});
  system.run(world);
  EXPECT_TRUE(system.built());
  EXPECT_EQ(world.get<GltfSceneInstance>(requester), nullptr);
}

}  // namespace gltf_spawn_test

namespace gltf_spawn_test {

// Takes a whole rig from file bytes to render components in one pass, so that meshes, materials,
// skin and springs are checked together after a real import.
TEST(GltfSpawnFile, AnImportedRigSpawnsWithItsRenderComponents) {
  FileServer files;
  const auto glb = rig_glb();
  files.source->put("models/rig.glb", std::string(glb.begin(), glb.end()));
  SpawnRig rig(files.server);
  const AssetHandle handle = files.loaded("models/rig.glb");
  // Checked before spawning, so that a failed import shows up with the server's status text and
  // not as a missing entity later.
  ASSERT_NE(files.server.get<model::GltfAsset>(handle), nullptr) << vesk_assets::server_testing::status_text(files.server, handle);
  const EntityId requester = rig.request(handle);
  rig.run();
  ASSERT_EQ(error_of(rig.world, requester), nullptr) << *error_of(rig.world, requester);
  const auto& by_path = rig.world.get<GltfSceneInstance>(requester)->spawned.by_path;
  // A model loaded from a file is named by its path, where one added directly gets a "memory:"
  // name.
  EXPECT_EQ(rig.world.get<vesk_scene::gltf::MeshInstance>(by_path.at({1}))->source, "models/rig.glb");
  // Errors of single nodes are not passed up to the requester, so each mesh node has to be asked
  // for its own.
  for (const std::uint32_t node : {1u, 2u, 3u, 4u}) EXPECT_EQ(error_of(rig.world, by_path.at({node})), nullptr) << node;

  const EntityId morphing = by_path.at({1});
  EXPECT_NE(rig.world.get<render::Mesh3d>(morphing), nullptr);
  EXPECT_NE(rig.world.get<render::MeshMorphs>(morphing), nullptr);
  const auto material =
      files.server.get<vesk_render::material::Material>(rig.world.get<render::MeshMaterial3d>(morphing)->material);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->metallic, 1.0f);
  EXPECT_EQ(material->roughness, 0.0f);
  EXPECT_EQ(material->ior, 5.0f);
  EXPECT_EQ(material->emissive_strength, 40.0f);
  EXPECT_TRUE(material->unlit);
  EXPECT_TRUE(material->clearcoat && material->transmission && material->specular && material->sheen &&
              material->volume);

  std::size_t children_of_three = 0;
  // Counts the meshes directly below node 2; the three primitives each need an entity of their
  // own.
  for (const EntityId entity : entities_with<render::Mesh3d>(rig.world)) {
    if (parent_index_of(rig.world, entity) == by_path.at({2}).index) ++children_of_three;
  }
  EXPECT_EQ(children_of_three, 3u);
  EXPECT_NE(rig.world.get<render::Mesh3d>(by_path.at({3})), nullptr) << "the line is skipped";

  const auto* skinned = rig.world.get<render::SkinnedMesh3d>(by_path.at({4}));
  ASSERT_NE(skinned, nullptr);
  // The order matters as much as the members: vertices refer to joints by position in this list,
  // and the inverse bind matrices follow the same order.
  EXPECT_EQ(skinned->joints, (std::vector<EntityId>{by_path.at({5}), by_path.at({6})}));
  EXPECT_EQ(skinned->inverse_bind_count, 2u);
  const auto data = files.server.get<vesk_render::skinned_mesh::SkinnedMeshGpuData>(skinned->mesh);
  ASSERT_NE(data, nullptr);
  // Checked for every vertex, so the choice and order of the four joints cannot be right for the
  // first vertex alone.
  for (const auto& joints : data->joints) EXPECT_EQ(joints, (std::array<std::uint16_t, 4>{7, 1, 3, 2}));

  const auto* motion = rig.world.get<vesk_scene::secondary_motion::SecondaryMotion>(requester);
  ASSERT_NE(motion, nullptr);
  EXPECT_FALSE(motion->built());
}

}  // namespace gltf_spawn_test

namespace gltf_spawn_test {

// This equality decides whether a request is spawned again. A false "equal" would miss a reload,
// and a false "different" would respawn the scene on each run.
TEST(GltfSceneVersion, EqualOnlyForTheSameSlotSceneOptionAndModelObject) {
  const vesk_assets::AssetServer server;
  const AssetHandle handle = server.add(model::GltfAsset{});
  const AssetHandle other = server.add(model::GltfAsset{});
  // Two separate objects with the same content. Models are compared by identity, so a reload that
  // yields identical data still counts as a change, and no deep comparison is needed.
  const auto object = std::make_shared<const model::GltfAsset>();
  const auto equal_copy = std::make_shared<const model::GltfAsset>();
  const GltfSceneVersion base{.scene = std::nullopt, .asset = handle, .model = object};
  struct Case {
    const char* name;
    GltfSceneVersion version;
    bool equal;
  };
  // No scene given and scene 0 are different requests, even where both would lead to the same
  // scene. Copying a handle changes nothing, since it still names the same slot.
  const std::vector<Case> cases{
      {"a clone of the handle", {std::nullopt, AssetHandle(handle), object}, true},
      {"another slot", {std::nullopt, other, object}, false},
      {"a scene given", {0, handle, object}, false},
      {"an equal but different model object", {std::nullopt, handle, equal_copy}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.version == base, c.equal) << c.name;
  EXPECT_NE((GltfSceneVersion{0, handle, object}), (GltfSceneVersion{1, handle, object}));
}

}  // namespace gltf_spawn_test
