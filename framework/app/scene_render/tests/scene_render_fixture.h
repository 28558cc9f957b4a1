/*
 * Builds small ECS worlds in which the distance to each mesh can be worked out by hand. The free
 * functions make the parts, namely matrices, mesh data and pointer events, and SceneWorld turns
 * them into entities and resources. Mesh data goes into the server the fixture owns, and the
 * entity keeps the handle that comes back. Nothing here runs a system: a test places cameras and
 * meshes, sets the input, then calls the system on the world itself.
 */
#pragma once
// A world holding an asset server as its resource, with the cameras, meshes and pointer input the
// scene-render tests place in it.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/window_input/host_input.h"
#include "framework/assets/asset_server.h"
#include "framework/assets/asset_server_resource.h"
#include "framework/ecs/hierarchy.h"
#include "framework/ecs/world.h"
#include "framework/math/transform.h"
#include "framework/render/mesh/mesh_data.h"
#include "framework/render/pick/pick_triangles.h"
#include "framework/render/scene/components.h"
#include "framework/render/skinned_mesh/skinned_mesh_gpu_data.h"

namespace scene_render_fixture {

using vesk_ecs::EntityId;
using vesk_ecs::hierarchy::GlobalMatrix;
using vesk_math::Mat4;
using vesk_math::Quat;
using vesk_math::Vec3;

// Scale comes before rotation in the parameters, so a test that only turns an object still has to
// pass a scale of 1.
inline Mat4 placed(Vec3 translation, Vec3 scale = {1.0f, 1.0f, 1.0f}, Quat rotation = {}) {
  vesk_math::Transform3d t;
  t.translation = translation;
  t.rotation = rotation;
  t.scale = scale;
  return vesk_math::transform3d_to_mat4(t);
}

// Only positions are filled in, and other vertex fields keep their defaults. Without indices the
// mesh has a box but no indexed triangles, which is all that cube() needs from its two opposite
// corners.
inline vesk_render::mesh::MeshGpuData mesh_of(const std::vector<Vec3>& positions,
                                              std::vector<std::uint32_t> indices = {}) {
  vesk_render::mesh::MeshGpuData mesh;
  for (const Vec3 p : positions) {
    mesh.vertices.emplace_back();
    mesh.vertices.back().position = {p.x, p.y, p.z};
  }
  mesh.indices = std::move(indices);
  return mesh;
}

// Corners -1..1 on every axis.
inline vesk_render::mesh::MeshGpuData cube() { return mesh_of({{-1, -1, -1}, {1, 1, 1}}); }

// Entities get their GlobalMatrix directly, so no transform propagation has to run before a system
// reads it.
struct SceneWorld {
  // Made even when with_server is false, because the mesh methods add to it whether or not the
  // world can see it.
  std::shared_ptr<vesk_assets::AssetServer> server = std::make_shared<vesk_assets::AssetServer>();
  vesk_ecs::World world;

  explicit SceneWorld(bool with_server = true) {
    if (with_server) world.insert_resource(vesk_assets::AssetServerResource{server});
  }

  // Cameras keep the order in which they are spawned, which matters to tests that give two of them
  // the same order value.
  EntityId camera(Mat4 matrix, std::int32_t order = 0,
                  vesk_render::scene::Projection projection = vesk_render::scene::Perspective{}) {
    vesk_render::scene::Camera3d camera;
    camera.order = order;
    camera.projection = projection;
    return world.spawn(camera, GlobalMatrix{matrix});
  }
  // Spawns a mesh with its data already in the server, so there is no load to wait for.
  EntityId mesh(Mat4 matrix, vesk_render::mesh::MeshGpuData data = cube(), bool triangles = false) {
    const EntityId entity = world.spawn(vesk_render::scene::Mesh3d{server->add(std::move(data))}, GlobalMatrix{matrix});
    // An empty component, added only on request, that has picking test the triangles instead of
    // the box.
    if (triangles) (void)world.insert(entity, vesk_render::pick::PickTriangles{});
    return entity;
  }
  // Same data as for a plain mesh, but wrapped in the skinned type and stored under its own
  // component.
  EntityId skinned_mesh(Mat4 matrix, vesk_render::mesh::MeshGpuData data = cube()) {
    vesk_render::skinned_mesh::SkinnedMeshGpuData skinned;
    skinned.mesh = std::move(data);
    vesk_render::scene::SkinnedMesh3d component{{}, server->add(std::move(skinned)), nullptr, 0};
    return world.spawn(std::move(component), GlobalMatrix{matrix});
  }
  // Each call replaces the whole resource, so events from an earlier call do not pile up. An empty
  // list stands for a frame without input.
  void input(std::vector<vesk_app::HostEvent> events, vesk_app::HostPointerRegion viewport = {1, 0, 0, 100, 100}) {
    world.insert_resource(vesk_app::HostInput{std::move(events), viewport});
  }
};

// The phase defaults to a primary press. Releases, moves and secondary presses use the same event
// with another phase.
inline vesk_app::HostEvent press(float x, float y, std::uint8_t phase = vesk_app::kPointerPrimaryPress) {
  return vesk_app::host_event::Pointer{x, y, phase};
}
// The phase has no default. The picking tests pass 1 for a start, which casts, and 2 for a move,
// which does not.
inline vesk_app::HostEvent touch(float x, float y, std::uint8_t phase) {
  return vesk_app::host_event::Touch{0, x, y, phase};
}

}  // namespace scene_render_fixture
