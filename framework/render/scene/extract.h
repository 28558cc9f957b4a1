#pragma once
// Scene frame extraction: once per frame the scene's cameras, meshes, skinned meshes, lights and
// particle effects become one self-contained SceneFrame. The world and the assets are only read;
// an asset that is not loaded yet skips the one draw that needs it, never the frame.
#include <cstdint>
#include <memory>
#include <optional>

#include "framework/assets/asset_server.h"
#include "framework/ecs/world.h"
#include "framework/fx/particle.h"
#include "framework/render/scene/frame.h"
#include "framework/render/scene/queries.h"
#include "framework/render/scene/scene_stats.h"

namespace vesk_render::scene {

// The extraction system's state: its seven planned queries and the statistics cell it publishes
// from. Each query is brought up to date before it is walked.
struct ExtractionQueries {
  CameraQuery cameras;
  MeshDrawQuery meshes;
  SkinnedDrawQuery skinned_meshes;
  DirectionalLightQuery directional_lights;
  PointLightQuery point_lights;
  SpotLightQuery spot_lights;
  ParticleEffectQuery particle_effects;
  std::shared_ptr<SceneStatsCell> stats;

  // Registers every fragment the queries name and makes a new cell.
  static ExtractionQueries create(vesk_ecs::World& world);
};

// Nothing when there is no camera or the highest-order one is off; the cell then holds an all-zero
// record. Resources read, each optional: AmbientLevel, FrameEnvironment, FrameSky, FogSettings and
// ShadowSettings.
std::optional<SceneFrame> extract_scene_frame(ExtractionQueries& queries, vesk_ecs::World& world,
                                              const vesk_assets::AssetServer& assets);

// The rotation an entity at `translation` turns to under a billboard of `mode` (0 faces the eye
// fully, any other value turns about the world vertical only); `rotation` where no turn is defined.
vesk_math::Quat billboard_rotation(std::uint8_t mode, vesk_math::Vec3 translation, vesk_math::Quat rotation,
                                   vesk_math::Vec3 eye, vesk_math::Vec3 up);

// The entity's index plus one, wrapping; a result of 0 (nothing, in the pick buffer) becomes 1.
std::uint32_t instance_pick_id(std::uint32_t entity_index);

// A replayed particle as the particle pass draws it, placed by the effect entity's matrix: its
// size scaled by the length of the matrix's X axis, its frame value clamped into the u32 range.
ParticleSprite particle_sprite(const vesk_fx::Particle& particle, const vesk_math::Mat4& global);

}  // namespace vesk_render::scene
