#pragma once
// The two passes of one glTF spawn run, over a built state.
#include "framework/assets/asset_server.h"
#include "framework/ecs/world.h"
#include "framework/scene/gltf_spawn.h"

namespace vesk_scene::gltf_spawn {

// Spawns or respawns the model of every request whose version changed.
void run_request_pass(vesk_ecs::World& world, const vesk_assets::AssetServer& server, GltfSpawnState& state);

// Gives the entities planned since the previous run their render components.
void run_planned_pass(vesk_ecs::World& world, const vesk_assets::AssetServer& server, GltfSpawnState& state);

}  // namespace vesk_scene::gltf_spawn
