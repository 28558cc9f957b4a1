#pragma once
// Finds the scene entity under each primary press and each touch start of the frame: one ray from
// the highest-order camera through the event's place in the scene viewport, tested against every
// pickable mesh, the nearest hit kept. Application systems of later phases read the hits.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/ecs/world.h"
#include "framework/math/vector.h"
#include "framework/render/pick/pick.h"
#include "framework/render/scene/components.h"
#include "framework/render/scene/queries.h"

namespace vesk_app::scene_render {

struct ScenePick {
  std::uint32_t entity_index = 0;
  std::uint32_t entity_generation = 0;
  vesk_math::Vec3 position;
  // Unit length, facing the ray's origin.
  vesk_math::Vec3 normal;
  // Along the ray, in world units.
  float distance = 0.0F;
  friend bool operator==(const ScenePick&, const ScenePick&) = default;
};

// In the order of the events that made them; an event that hit nothing adds none.
struct ScenePicks {
  std::vector<ScenePick> picks;
  friend bool operator==(const ScenePicks&, const ScenePicks&) = default;
};

struct PickingState {
  vesk_render::scene::CameraQuery cameras;
  vesk_render::scene::MeshPickQuery meshes;
  vesk_render::scene::SkinnedPickQuery skinned_meshes;
  // Never pruned: one box per mesh asset slot and generation ever tested.
  vesk_render::pick::BoundsCache bounds;

  static PickingState create(vesk_ecs::World& world);
};

// The world-space ray through normalised device coordinates (x right, y up, each in [-1, 1]) of a
// camera placed by `global`; none for a camera whose axes are degenerate or whose projection is
// off.
std::optional<vesk_render::pick::PickRay> camera_pick_ray(const vesk_render::scene::Camera3d& camera,
                                                          const vesk_math::Mat4& global, float ndc_x, float ndc_y,
                                                          float aspect);

void scene_picking_system(vesk_ecs::World& world, std::optional<PickingState>& state);

}  // namespace vesk_app::scene_render

template <>
struct vesk::TypeName<vesk_app::scene_render::ScenePicks> : vesk::NamedAs<"vesk_app::scene_render::ScenePicks"> {};
