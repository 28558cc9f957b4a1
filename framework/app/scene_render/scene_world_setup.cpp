/*
 * Fills a new world with its defaults before any system is added, so the application's callback
 * can already read the time and accessibility, and its systems are registered ahead of the
 * scene-render ones.
 */
#include "framework/app/scene_render/scene_world_setup.h"

#include <memory>

#include "framework/app/product_root/host_resources.h"
#include "framework/app/product_root/hosted_world_resources.h"
#include "framework/app/scene_render/install_systems.h"
#include "framework/assets/asset_server_resource.h"
#include "framework/assets/default_asset_server.h"

namespace vesk_app::scene_render {

InterpolationStates setup_scene_world(vesk_ecs::World& world, std::uint8_t profile,
                                      const std::function<void(vesk_ecs::World&)>& application_systems) {
  InterpolationStates interpolation = build_interpolation_states(world);
  world.insert_resource(Accessibility::default_value());
  world.insert_resource(vesk_time::Time{1.0 / 60.0, 0.0, 0});
  if (std::shared_ptr<vesk_assets::AssetServer> server = vesk_assets::global_asset_source()) {
    world.insert_resource(vesk_assets::AssetServerResource{std::move(server)});
  }
  // The default argument is an empty function, and calling that would throw.
  if (application_systems) application_systems(world);
  if (profile > kLastProfileWithoutScene) install_systems(world);
  // Inserted after the callback has run, so the callback cannot read the profile.
  world.insert_resource(GameProfile{profile});
  return interpolation;
}

}  // namespace vesk_app::scene_render
