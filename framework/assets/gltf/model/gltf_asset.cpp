/*
 * Compares imported models by content, list by list, stopping at the first difference. The
 * comparison is written out by hand because textures are held by pointer, so a field added to
 * GltfAsset counts only once it is added here too.
 */
#include "framework/assets/gltf/model/gltf_asset.h"

#include <algorithm>

namespace vesk_assets::gltf::model {

bool same_texture(const vesk_assets::texture::Texture& a, const vesk_assets::texture::Texture& b) {
  return a.format == b.format && a.dimension == b.dimension && a.width == b.width && a.height == b.height &&
         a.depth_or_layers == b.depth_or_layers && a.levels == b.levels;
}

bool operator==(const GltfAsset& a, const GltfAsset& b) {
  const auto same_shared = [](const SharedTexture& x, const SharedTexture& y) {
    // One shared object, or null on both sides, is equal without looking at texture data; null
    // against a texture is unequal.
    if (x == y) return true;
    return x != nullptr && y != nullptr && same_texture(*x, *y);
  };
  return a.scenes == b.scenes && a.scene == b.scene && a.nodes == b.nodes && a.meshes == b.meshes &&
         a.materials == b.materials &&
         std::ranges::equal(a.textures, b.textures, same_shared) && a.skins == b.skins &&
         a.animations == b.animations && a.cameras == b.cameras && a.lights == b.lights &&
         a.spring_colliders == b.spring_colliders && a.spring_chains == b.spring_chains &&
         a.extensions_used == b.extensions_used && a.ignored_extensions == b.ignored_extensions &&
         a.unsupported_features == b.unsupported_features && a.warnings == b.warnings;
}

}  // namespace vesk_assets::gltf::model
