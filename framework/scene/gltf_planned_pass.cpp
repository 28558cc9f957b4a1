// The render components of newly planned entities: cameras, lights and meshes from the glTF scene
// components their document gave them.
#include <memory>
#include <vector>

#include "framework/math/transform.h"
#include "framework/render/mesh/mesh_conversion.h"
#include "framework/render/scene/components.h"
#include "framework/render/scene/morph_target_set.h"
#include "framework/render/scene/skin_influences.h"
#include "framework/render/skinned_mesh/skinned_mesh_gpu_data.h"
#include "framework/scene/gltf_components.h"
#include "framework/scene/gltf_spawn_passes.h"
#include "framework/scene/scene_assets.h"

namespace vesk_scene::gltf_spawn {

namespace {

namespace model = vesk_assets::gltf::model;
namespace render = vesk_render::scene;
using vesk_ecs::EntityId;
using vesk_ecs::World;

// A colour the spawned cameras clear to until the application sets its own.
constexpr std::array<float, 4> kCameraExtra{0.55f, 0.72f, 0.92f, 1.0f};
// Far distance for a perspective camera whose model gives no zfar, which glTF permits; an
// orthographic camera brings its own.
constexpr float kCameraFarWithoutZfar = 1000.0f;

void add_camera(World& world, EntityId entity, const gltf::CameraProjection& camera) {
  render::Camera3d out;
  if (const auto* perspective = std::get_if<model::PerspectiveProjection>(&camera.projection)) {
    out.projection = render::Perspective{.fov_y = perspective->yfov,
                                         .near = perspective->znear,
                                         .far = perspective->zfar.value_or(kCameraFarWithoutZfar)};
  } else {
    // std::get throws if the variant holds anything else, so a new kind of projection needs its
    // own branch before this one.
    const auto& orthographic = std::get<model::OrthographicProjection>(camera.projection);
    // glTF's ymag is already half the view height, so it is copied without halving: a ymag of 2
    // shows 4 units from bottom to top.
    out.projection = render::Orthographic{
        .half_height = orthographic.ymag, .near = orthographic.znear, .far = orthographic.zfar};
  }
  out.extra = kCameraExtra;
  (void)world.insert(entity, std::move(out));
}

// Shadows start off for all three kinds. Point and spot lights get their range from light_range,
// which takes the intensity as well as the model's range; a directional light has no range to set.
void add_light(World& world, EntityId entity, const model::GltfLight& light) {
  if (std::holds_alternative<model::DirectionalLight>(light.kind)) {
    (void)world.insert(entity, render::DirectionalLight{.color = light.color, .intensity = light.intensity,
                                                        .shadows = false});
  } else if (std::holds_alternative<model::PointLight>(light.kind)) {
    (void)world.insert(entity, render::PointLight{.color = light.color, .intensity = light.intensity,
                                                  .range = light_range(light.intensity, light.range),
                                                  .shadows = false});
  } else {
    const auto& spot = std::get<model::SpotLight>(light.kind);
    (void)world.insert(entity, render::SpotLight{.color = light.color, .intensity = light.intensity,
                                                 .range = light_range(light.intensity, light.range),
                                                 .inner_angle = spot.inner_cone_angle,
                                                 .outer_angle = spot.outer_cone_angle, .shadows = false});
  }
}

// A model held in state.sources wins over the server. Otherwise the name must parse as an asset
// path before it is loaded. Null, from a name that does not parse or from the final lookup, is
// what add_meshes reports as an Asset error.
std::shared_ptr<const model::GltfAsset> resolve_model(const vesk_assets::AssetServer& server,
                                                      const GltfSpawnState& state, const std::string& source) {
  if (const auto found = state.sources.find(source); found != state.sources.end()) return found->second;
  if (!vesk_assets::AssetPath::parse(source)) return nullptr;
  const vesk_assets::AssetHandle handle = server.load<model::GltfAsset>(source);
  return scene_assets::get_gltf_asset(server, handle.index(), handle.generation());
}

// Returns the cache for a source, valid only for the very model object it was built from. The test
// compares pointers, so when the same name resolves to a new object the old mesh and material
// handles are not reused.
GltfSourceCache& cache_for(const vesk_assets::AssetServer& server, GltfSpawnState& state, const std::string& source,
                           const std::shared_ptr<const model::GltfAsset>& asset) {
  if (const auto found = state.caches.find(source); found != state.caches.end() && found->second.model == asset) {
    return found->second;
  }
  // insert_or_assign replaces an outdated entry; emplace would keep it.
  return state.caches.insert_or_assign(source, build_source_cache(server, asset, state.hasher)).first->second;
}

// The parts of a skin that all primitives of a mesh share, built once in add_meshes. The matrices
// sit in one shared array, and count travels with it because the pointer does not know the array's
// length.
struct SkinBinding {
  std::vector<EntityId> joints;
  std::shared_ptr<const vesk_math::Mat4[]> inverse_bind_matrices;
  std::uint32_t count = 0;
};

// The joints come from the SkinInstance, as they are entities of this world, and the matrices from
// the model. The count is the number of matrices, not of joints.
SkinBinding skin_binding_of(const model::GltfSkin& skin, std::vector<EntityId> joints) {
  const std::size_t count = skin.inverse_bind_matrices.size();
  std::shared_ptr<vesk_math::Mat4[]> matrices = std::make_shared<vesk_math::Mat4[]>(count);
  for (std::size_t i = 0; i < count; ++i) matrices[i].m = skin.inverse_bind_matrices[i];
  return SkinBinding{std::move(joints), std::move(matrices), static_cast<std::uint32_t>(count)};
}

// Builds the skinned data of one primitive, or returns the first error from the mesh conversion or
// from the final check, which runs once mesh, influences and matrices are all in place.
std::expected<vesk_render::skinned_mesh::SkinnedMeshGpuData, vesk_render::RenderError> skinned_data_of(
    const model::GltfPrimitive& primitive, const model::GltfSkin& skin) {
  auto mesh = vesk_render::mesh::mesh_gpu_from_cpu_mesh(primitive);
  if (!mesh) return std::unexpected(std::move(mesh.error()));
  vesk_render::skinned_mesh::SkinnedMeshGpuData data{.mesh = std::move(*mesh), .joints = {}, .weights = {},
                                                     .inverse_bind_matrices = {}};
  // Without matching joint and weight sets the lists stay empty, and the check below refuses them.
  if (auto influences = render::select_skin_influences(primitive.joints, primitive.weights,
                                                       primitive.positions.size())) {
    data.joints = std::move(influences->joints);
    data.weights = std::move(influences->weights);
  }
  data.inverse_bind_matrices.reserve(skin.inverse_bind_matrices.size());
  for (const model::Float16& matrix : skin.inverse_bind_matrices) data.inverse_bind_matrices.push_back({matrix});
  if (auto valid = vesk_render::skinned_mesh::validate_skinned_mesh(data); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  return data;
}

// An absent attribute becomes an empty list and no target is skipped, so target 2 of the model is
// still target 2 of the set.
render::MorphTargetSet morph_targets_of(const model::GltfPrimitive& primitive) {
  render::MorphTargetSet set;
  set.targets.reserve(primitive.targets.size());
  for (const model::GltfMorphTarget& target : primitive.targets) {
    set.targets.push_back(render::MorphTarget{.positions = target.positions.value_or(std::vector<model::Float3>{}),
                                              .normals = target.normals.value_or(std::vector<model::Float3>{}),
                                              .tangents = target.tangents.value_or(std::vector<model::Float3>{})});
  }
  return set;
}

// The error is stored as a component on the entity, so one failing entity does not stop the pass
// for the others.
void fail(World& world, EntityId entity, GltfSpawnError error) { (void)world.insert(entity, std::move(error)); }

// The model, mesh and skin checks run before any child is spawned, so those failures add only the
// error. A mesh data failure comes later, and whatever earlier primitives received stays in place.
// The instance arguments must be copies, not references into the world, because the inserts may
// move the rows.
void add_meshes(World& world, const vesk_assets::AssetServer& server, GltfSpawnState& state, EntityId entity,
                const gltf::MeshInstance& instance, const std::optional<gltf::SkinInstance>& skin_instance) {
  const std::shared_ptr<const model::GltfAsset> asset = resolve_model(server, state, instance.source);
  if (asset == nullptr) return fail(world, entity, GltfSpawnError::Asset{not_loaded_message(instance.source)});
  GltfSourceCache& cache = cache_for(server, state, instance.source, asset);

  if (instance.mesh >= asset->meshes.size()) {
    return fail(world, entity, GltfSpawnError::MeshOutOfRange{instance.source, instance.mesh});
  }
  if (skin_instance && skin_instance->skin >= asset->skins.size()) {
    return fail(world, entity, GltfSpawnError::SkinOutOfRange{instance.source, skin_instance->skin});
  }
  // Points into the model, which the shared pointer asset keeps alive until the function returns.
  const model::GltfSkin* skin = skin_instance ? &asset->skins[skin_instance->skin] : nullptr;
  std::optional<SkinBinding> binding;
  if (skin != nullptr) binding = skin_binding_of(*skin, skin_instance->joints);

  const model::GltfMesh& mesh = asset->meshes[instance.mesh];
  // Holds each primitive's index in the model, not its place among the triangles, since the cache
  // keys use it. Primitives of lines, triangles, triangles give 1 and 2.
  std::vector<std::uint64_t> triangles;
  for (std::uint64_t p = 0; p < mesh.primitives.size(); ++p) {
    if (mesh.primitives[p].topology == model::Topology::Triangles) triangles.push_back(p);
  }
  // Not an error: the entity simply gets no mesh.
  if (triangles.empty()) return;

  std::vector<EntityId> targets;
  // A single triangle primitive goes on the entity itself. With three, the entity gets three
  // children and no mesh of its own, because each primitive brings its own mesh and material.
  // targets[i] belongs to triangles[i].
  if (triangles.size() == 1) {
    targets.push_back(entity);
  } else {
    for (std::size_t i = 0; i < triangles.size(); ++i) {
      const EntityId child = world.spawn(vesk_math::Transform3d{});
      (void)world.set_parent(child, entity);
      targets.push_back(child);
    }
  }

  for (std::size_t i = 0; i < triangles.size(); ++i) {
    const std::uint64_t index = triangles[i];
    const model::GltfPrimitive& primitive = mesh.primitives[index];
    // Needs no source name, as each source has its own cache. Nodes that use the same mesh of a
    // source share its handles through this key.
    const PrimitiveKey key{instance.mesh, index};
    const EntityId target = targets[i];
    // Reports on the node's entity, not on the child, so the error sits beside the MeshInstance
    // that caused it. The callers below return with it, which also skips the remaining primitives.
    const auto mesh_data_failure = [&](const vesk_render::RenderError& error) {
      fail(world, entity, GltfSpawnError::MeshData{vesk_render::to_string(error), instance.source, instance.mesh});
    };

    if (binding) {
      // Skinned and plain data have separate maps, since one primitive can be used both ways. An
      // entry is added only after the build succeeds, so a failed one is tried again next time.
      auto found = cache.skinned_meshes.find(key);
      if (found == cache.skinned_meshes.end()) {
        auto data = skinned_data_of(primitive, *skin);
        if (!data) return mesh_data_failure(data.error());
        found = cache.skinned_meshes.emplace(key, server.add(std::move(*data))).first;
      }
      (void)world.insert(target, render::SkinnedMesh3d{.joints = binding->joints,
                                                       .mesh = found->second,
                                                       .inverse_bind_matrices = binding->inverse_bind_matrices,
                                                       .inverse_bind_count = binding->count});
    } else {
      auto found = cache.meshes.find(key);
      if (found == cache.meshes.end()) {
        auto data = vesk_render::mesh::mesh_gpu_from_cpu_mesh(primitive);
        if (!data) return mesh_data_failure(data.error());
        found = cache.meshes.emplace(key, server.add(std::move(*data))).first;
      }
      (void)world.insert(target, render::Mesh3d{found->second});
    }

    // A missing material and an index past the list both get the default: with 4 materials, index
    // 4 does.
    const bool has_material = primitive.material && *primitive.material < cache.materials.size();
    (void)world.insert(target, render::MeshMaterial3d{has_material ? cache.materials[*primitive.material]
                                                                   : cache.default_material});

    // Applies to skinned and plain meshes alike.
    if (!primitive.targets.empty()) {
      auto found = cache.morph_targets.find(key);
      if (found == cache.morph_targets.end()) {
        found = cache.morph_targets.emplace(key, server.add(morph_targets_of(primitive))).first;
      }
      (void)world.insert(target, render::MeshMorphs{found->second});
    }
  }
}

}  // namespace

// Collects the entities before changing any, because the steps below insert components and spawn
// children, which must not happen while for_each walks the world. Camera, light and mesh are
// handled independently, so one entity may get all three; a skin without a mesh is not read.
void run_planned_pass(World& world, const vesk_assets::AssetServer& server, GltfSpawnState& state) {
  std::vector<EntityId> planned;
  state.planned.for_each(world, [&planned](EntityId entity) { planned.push_back(entity); });
  for (const EntityId entity : planned) {
    // Copies: every insert below may move the entity's row.
    if (const auto* camera = world.get<gltf::CameraProjection>(entity)) add_camera(world, entity, gltf::CameraProjection{*camera});
    // Looked up only after the camera's insert, so no pointer is held across a row move.
    if (const auto* light = world.get<gltf::PunctualLight>(entity)) add_light(world, entity, model::GltfLight{light->light});
    if (const auto* mesh = world.get<gltf::MeshInstance>(entity)) {
      const gltf::MeshInstance instance = *mesh;
      std::optional<gltf::SkinInstance> skin;
      if (const auto* found = world.get<gltf::SkinInstance>(entity)) skin = *found;
      add_meshes(world, server, state, entity, instance, skin);
    }
  }
}

}  // namespace vesk_scene::gltf_spawn
