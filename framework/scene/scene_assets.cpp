/*
 * Adds render materials to the asset server together with handles to their textures, and looks up
 * loaded glTF models by index and generation.
 */
#include "framework/scene/scene_assets.h"

#include <utility>
#include <vector>

#include "framework/render/material/texture_slots.h"

namespace vesk_scene::scene_assets {

vesk_assets::AssetHandle add_material(const vesk_assets::AssetServer& server,
                                      vesk_render::material::Material material) {
  std::vector<vesk_assets::AssetHandle> held;
  {
    // The lock spans both the slot lookup and the upgrade of its link, so the slot pointer is used
    // only while the state is held. The block ends the lock before server.add is called.
    auto guard = server.lock_state();
    vesk_render::material::for_each_texture_slot(
        material, [&](std::string_view, const vesk_render::material::MaterialTexture& binding) {
          const vesk_assets::AssetSlot* slot = guard->valid_slot(binding.texture.index, binding.texture.generation);
          if (slot == nullptr) return;
          if (auto handle = slot->link.upgrade()) held.push_back(std::move(*handle));
        });
  }
  // The handles pass to the new slot, since the local list ends with this call.
  return server.add<vesk_render::material::Material>(std::move(material), std::move(held));
}

std::shared_ptr<const vesk_assets::gltf::model::GltfAsset> get_gltf_asset(const vesk_assets::AssetServer& server,
                                                                          std::uint32_t index,
                                                                          std::uint32_t generation) {
  return server.get<vesk_assets::gltf::model::GltfAsset>(index, generation);
}

}  // namespace vesk_scene::scene_assets
