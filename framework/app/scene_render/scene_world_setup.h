#pragma once
// The scene part of a hosted application world's set-up, in the host's order: the transform
// histories' queries, the default accessibility, the time at 60 steps a second, the process's
// asset server where it has one, the application's own systems, the scene-render systems for a
// profile above 2, and last the profile itself.
#include <cstdint>
#include <functional>

#include "framework/app/world_update/app_world_update.h"
#include "framework/ecs/world.h"

namespace vesk_app::scene_render {

// Profiles above this one are 3D scene worlds.
inline constexpr std::uint8_t kLastProfileWithoutScene = 2;

InterpolationStates setup_scene_world(vesk_ecs::World& world, std::uint8_t profile,
                                      const std::function<void(vesk_ecs::World&)>& application_systems = {});

}  // namespace vesk_app::scene_render
