/*
 * Turns the frame's presses and touch starts into a list of scene hits. An event's window position
 * becomes a fraction of the viewport, then normalised device coordinates, then a world ray through
 * the chosen camera, and that ray is tested against plain and skinned meshes. The queries and the
 * box cache are built on the first run and reused afterwards. The published list covers one run
 * only: the next run replaces it, so a reader has to look before then.
 */
#include "framework/app/scene_render/scene_picking.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <variant>

#include "framework/app/window_input/host_input.h"
#include "framework/assets/asset_server_resource.h"
#include "framework/render/asset_lease.h"
#include "framework/render/mesh/mesh_data.h"
#include "framework/render/skinned_mesh/skinned_mesh_gpu_data.h"

namespace vesk_app::scene_render {

using vesk_math::Vec3;
using vesk_render::pick::PickHit;
using vesk_render::pick::PickRay;
using vesk_render::pick::PickTarget;
using vesk_render::scene::Camera3d;
using GlobalMatrix = vesk_ecs::hierarchy::GlobalMatrix;

PickingState PickingState::create(vesk_ecs::World& world) {
  return PickingState{
      .cameras = vesk_render::scene::CameraQuery::create(world),
      .meshes = vesk_render::scene::MeshPickQuery::create(world),
      .skinned_meshes = vesk_render::scene::SkinnedPickQuery::create(world),
      .bounds = {},
  };
}

namespace {

Vec3 picking_scaled(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vec3 picking_sum(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// The first index is the column. Columns 0 to 2 are the right, up and back axes and column 3 is
// the position.
Vec3 picking_column(const vesk_math::Mat4& m, std::size_t column) {
  return {m.at(column, 0), m.at(column, 1), m.at(column, 2)};
}

// The unit axis, or none when its length is zero or not finite.
std::optional<Vec3> picking_unit_axis(Vec3 axis) {
  // An axis so long that its squares overflow a float gets an infinite length, so it is refused
  // just as a NaN one is.
  const float length = std::sqrt(vesk_math::dot(axis, axis));
  if (!std::isfinite(length) || length == 0.0F) return std::nullopt;
  return picking_scaled(axis, 1.0F / length);
}

// Where a primary press or a touch start happened; none for every other event.
std::optional<std::pair<float, float>> picking_event_position(const HostEvent& event) {
  if (const auto* pointer = std::get_if<host_event::Pointer>(&event)) {
    if (pointer->phase == kPointerPrimaryPress) return std::pair{pointer->x, pointer->y};
  } else if (const auto* touch = std::get_if<host_event::Touch>(&event)) {
    if (touch->phase == 1) return std::pair{touch->x, touch->y};
  }
  return std::nullopt;
}

// The camera with the greatest order, the last one met on equal orders.
std::optional<std::pair<Camera3d, vesk_math::Mat4>> picking_camera(vesk_ecs::World& world, PickingState& state) {
  std::optional<std::pair<Camera3d, vesk_math::Mat4>> chosen;
  state.cameras.query().for_each(world, [&](vesk_ecs::EntityId, const Camera3d& camera, const GlobalMatrix& global) {
    if (!chosen || camera.order >= chosen->first.order) chosen.emplace(camera, global.matrix);
  });
  return chosen;
}

// The nearest hit of the ray over every pickable mesh: plain meshes first, then skinned ones by
// their stored geometry, a hit replacing the best only when strictly nearer.
PickHit picking_nearest_hit(vesk_ecs::World& world, PickingState& state, const vesk_assets::AssetServer& assets,
                            const PickRay& ray) {
  // Both walks below share this one result, so a skinned mesh has to beat the nearest plain one,
  // not merely be the nearest of its own kind.
  PickHit best;
  const auto test = [&](vesk_ecs::EntityId entity, const vesk_assets::AssetHandle& handle,
                        const vesk_render::mesh::MeshGpuData& mesh, const GlobalMatrix& global, bool triangles) {
    const PickTarget target{global.matrix, entity.index, entity.generation, triangles};
    // The generation goes into the lease beside the index, so a mesh loaded into a reused slot is
    // not tested against the box of the mesh before it.
    vesk_render::pick::pick_ray(state.bounds, vesk_render::AssetLease{handle.index(), handle.generation()}, mesh,
                                target, ray, best);
  };
  state.meshes.query().for_each(world, [&](vesk_ecs::EntityId entity, const vesk_render::scene::Mesh3d& mesh,
                                           const GlobalMatrix& global, const vesk_render::pick::PickTriangles* marked) {
    const std::shared_ptr<const vesk_render::mesh::MeshGpuData> found =
        assets.get<vesk_render::mesh::MeshGpuData>(mesh.mesh);
    // An entity whose mesh the server cannot give is passed over and does not block what lies
    // behind it. The shared pointer keeps the mesh data alive while it is tested.
    if (found) test(entity, mesh.mesh, *found, global, marked != nullptr);
  });
  state.skinned_meshes.query().for_each(
      world, [&](vesk_ecs::EntityId entity, const vesk_render::scene::SkinnedMesh3d& skinned, const GlobalMatrix& global,
                 const vesk_render::pick::PickTriangles* marked) {
        const std::shared_ptr<const vesk_render::skinned_mesh::SkinnedMeshGpuData> found =
            assets.get<vesk_render::skinned_mesh::SkinnedMeshGpuData>(skinned.mesh);
        if (found) test(entity, skinned.mesh, found->mesh, global, marked != nullptr);
      });
  return best;
}

// Yields an empty list, not an error, when the input, the asset server, a usable viewport or a
// camera is absent. The caller treats that like a frame without events.
std::vector<ScenePick> picks_of_frame(vesk_ecs::World& world, PickingState& state) {
  std::vector<ScenePick> picks;
  const HostInput* input = world.get_resource<HostInput>();
  const vesk_assets::AssetServerResource* assets = world.get_resource<vesk_assets::AssetServerResource>();
  if (input == nullptr || assets == nullptr || assets->server == nullptr) return picks;
  const HostPointerRegion& viewport = input->pointer_region;
  const float width = viewport.x1 - viewport.x0;
  const float height = viewport.y1 - viewport.y0;
  // Written so that a NaN extent fails too.
  if (viewport.present != 1 || !(width > 0.0F) || !(height > 0.0F)) return picks;
  // The lower bound keeps the aspect positive even when a very narrow viewport makes the ratio
  // underflow to zero.
  const float aspect = std::max(std::abs(width / height), 0.0001F);
  const std::shared_ptr<vesk_assets::AssetServer> server = assets->server;
  // The events are copied: the walks below take the world mutably.
  const std::vector<HostEvent> events = input->events;
  // The same camera for every event of the frame: looked up once, at the first that qualifies.
  std::optional<std::optional<std::pair<Camera3d, vesk_math::Mat4>>> frame_camera;
  for (const HostEvent& event : events) {
    const std::optional<std::pair<float, float>> at = picking_event_position(event);
    if (!at) continue;
    // A position outside the viewport is moved to its nearest edge, not dropped. With a viewport
    // from 0 to 100, an x of 150 gives u = 1, the right edge.
    const float u = std::clamp((at->first - viewport.x0) / width, 0.0F, 1.0F);
    const float v = std::clamp((at->second - viewport.y0) / height, 0.0F, 1.0F);
    // The outer optional records that the lookup was made, the inner one whether it found a
    // camera. With a single optional, a world without cameras would be walked again for every
    // event.
    if (!frame_camera) frame_camera = picking_camera(world, state);
    const std::optional<std::pair<Camera3d, vesk_math::Mat4>>& camera = *frame_camera;
    if (!camera) continue;
    // Window y grows downwards and device y upwards, hence the opposite signs. The point u = 0.25,
    // v = 0.25 becomes (-0.5, 0.5), left of and above the centre.
    const std::optional<PickRay> ray = camera_pick_ray(camera->first, camera->second, 2.0F * u - 1.0F, 1.0F - 2.0F * v, aspect);
    if (!ray) continue;
    const PickHit hit = picking_nearest_hit(world, state, *server, *ray);
    if (hit.hit != 0) {
      picks.push_back(ScenePick{hit.entity_index, hit.entity_generation, hit.point, hit.normal, hit.distance});
    }
  }
  return picks;
}

}  // namespace

// The axes are brought to unit length first, so a scale inherited from the camera's parents
// changes neither the field of view nor the orthographic extent. The camera looks along its
// negative third axis.
std::optional<PickRay> camera_pick_ray(const Camera3d& camera, const vesk_math::Mat4& global, float ndc_x, float ndc_y,
                                       float aspect) {
  const std::optional<Vec3> right = picking_unit_axis(picking_column(global, 0));
  const std::optional<Vec3> up = picking_unit_axis(picking_column(global, 1));
  const std::optional<Vec3> back = picking_unit_axis(picking_column(global, 2));
  if (!right || !up || !back) return std::nullopt;
  const Vec3 forward = picking_scaled(*back, -1.0F);
  const Vec3 position = picking_column(global, 3);
  if (const auto* perspective = std::get_if<vesk_render::scene::Perspective>(&camera.projection)) {
    // Half the height of the image plane at distance 1. A field of view of 90 degrees gives t = 1,
    // so with an aspect of 2 the right edge lies 2 units sideways for each unit forward.
    const float t = std::tan(perspective->fov_y / 2.0F);
    const Vec3 through = picking_sum(forward, picking_sum(picking_scaled(*right, ndc_x * t * aspect),
                                                          picking_scaled(*up, ndc_y * t)));
    const std::optional<Vec3> direction = picking_unit_axis(through);
    if (!direction) return std::nullopt;
    return PickRay{position, *direction};
  }
  if (const auto* orthographic = std::get_if<vesk_render::scene::Orthographic>(&camera.projection)) {
    // Here the origin moves and the direction stays the same. With a half height of 5, an aspect
    // of 2 and ndc_x = 0.5, the ray starts 5 units to the right of the camera.
    const float h = orthographic->half_height;
    const Vec3 origin = picking_sum(position, picking_sum(picking_scaled(*right, ndc_x * h * aspect),
                                                          picking_scaled(*up, ndc_y * h)));
    return PickRay{origin, forward};
  }
  return std::nullopt;
}

// The first run inserts the list even when it is empty, so readers find the resource from then on.
// A filled list followed by a frame without hits is replaced by an empty one, which does count as
// a change.
void scene_picking_system(vesk_ecs::World& world, std::optional<PickingState>& state) {
  if (!state) state = PickingState::create(world);
  std::vector<ScenePick> picks = picks_of_frame(world, *state);
  // An empty list that stays empty keeps its change tick, so readers of changes see nothing new.
  if (const ScenePicks* current = world.get_resource<ScenePicks>(); current != nullptr && current->picks.empty() &&
                                                                      picks.empty()) {
    return;
  }
  world.insert_resource(ScenePicks{std::move(picks)});
}

}  // namespace vesk_app::scene_render
