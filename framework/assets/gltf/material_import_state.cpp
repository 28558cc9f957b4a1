/*
 * Builds the state that the material conversions of one import share, and hashes the image and
 * usage pair that keys its texture cache.
 */
#include "framework/assets/gltf/material_import_state.h"

#include "framework/assets/server_hash.h"
#include "framework/base/hash.h"

namespace vesk_assets::gltf {

namespace material_import_state_detail {

TextureCacheHash fresh_texture_cache_hash() {
  const ServerHashKey key = draw_server_hash_key();
  return TextureCacheHash{key.key0, key.key1};
}

}  // namespace material_import_state_detail

std::size_t TextureCacheHash::operator()(const TextureCacheKey& key) const {
  vesk::SipHash13 hash(key0, key1);
  // Both fields that operator== compares go in, in a fixed order, so equal keys hash alike.
  hash.write_u64(key.image);
  hash.write_u32(static_cast<std::uint32_t>(key.usage));
  return static_cast<std::size_t>(hash.finish());
}

// The cache keeps its own copy of this hasher, so the drawn key stays the same through every
// lookup and rehash.
MaterialImportState::MaterialImportState(const Root& document, const ResolvedBuffers& buffers, ImportContext& context,
                                         const GltfImportSettings& settings)
    : texture_cache(0, material_import_state_detail::fresh_texture_cache_hash()),
      document_(document),
      buffers_(buffers),
      context_(context),
      settings_(settings) {}

}  // namespace vesk_assets::gltf
