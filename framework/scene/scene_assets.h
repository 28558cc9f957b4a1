#pragma once
// The scene's typed uses of the asset server. A render material names its textures by lease only,
// so what keeps them loaded is the material slot's held-handle list, made here from the texture
// slots that still resolve.
#include <cstdint>
#include <memory>

#include "framework/assets/asset_server.h"
#include "framework/assets/gltf/gltf_importer.h"
#include "framework/render/material/material.h"

namespace vesk_scene::scene_assets {

// A new material slot holding the material, keeping alive every texture it names whose slot is
// live at the named generation and still has a handle; a texture that is gone is left out
// silently (the material check refuses the material when it is drawn).
vesk_assets::AssetHandle add_material(const vesk_assets::AssetServer& server, vesk_render::material::Material material);

// The loaded model of the pair; none for a stale pair, a slot still loading or failed, or a slot
// holding another type.
std::shared_ptr<const vesk_assets::gltf::model::GltfAsset> get_gltf_asset(const vesk_assets::AssetServer& server,
                                                                          std::uint32_t index,
                                                                          std::uint32_t generation);

}  // namespace vesk_scene::scene_assets
