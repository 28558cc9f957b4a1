#pragma once
// A glTF material of an imported model as the render material. Textures are named by the lease of
// the handle the spawn made for each model texture; an index past that list gets a lease that
// names nothing, so the material check refuses the material when it is drawn rather than here.
#include <span>

#include "framework/assets/asset_handle.h"
#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/render/material/material.h"

namespace vesk_scene::gltf_material {

// Never fails. Metallic, roughness and occlusion strength are clamped to [0, 1] and the index of
// refraction to [1, 5], a NaN falling to the lower bound; every other number is copied unchanged
// (the extension factors' ranges are the material check's business). Toon, outline and procedural
// records are never set.
vesk_render::material::Material apply_gltf_material(const vesk_assets::gltf::model::GltfMaterial& material,
                                                    std::span<const vesk_assets::AssetHandle> textures);

// The glTF default material, for primitives without one: white, metallic 1, roughness 1, opaque,
// no texture and no extension (unlike the render material's own defaults).
vesk_assets::gltf::model::GltfMaterial default_gltf_material();

}  // namespace vesk_scene::gltf_material
