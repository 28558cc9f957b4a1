#pragma once
// What every material conversion of one import shares: the decoded texture list, the warnings
// raised on the way and the cache that keeps one texture per image and usage. It lives for one
// import and is dropped with it when a material fails.
//
// The cache is keyed by the image, not by the glTF texture: two textures naming one image with
// different samplers still share one decoded texture (their samplers travel in the references), and
// a colour and a data use of one image decode twice because the decoder treats the texels
// differently. The asset's texture indices, and so the packed documents written from it, depend on
// this key.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/import_buffers.h"
#include "framework/assets/gltf/import_settings.h"
#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/assets/texture/texture_settings.h"

namespace vesk_assets {
class ImportContext;
}

namespace vesk_assets::gltf {

struct TextureCacheKey {
  Index image = 0;
  texture::TextureUsage usage = texture::TextureUsage::Color;
  bool operator==(const TextureCacheKey&) const = default;
};

// Keyed once per state, so the bucket a key falls into cannot be planned from the file.
struct TextureCacheHash {
  std::uint64_t key0 = 0;
  std::uint64_t key1 = 0;
  std::size_t operator()(const TextureCacheKey& key) const;
};

class MaterialImportState {
 public:
  // Everything is borrowed and must outlive the state.
  MaterialImportState(const Root& document, const ResolvedBuffers& buffers, ImportContext& context,
                      const GltfImportSettings& settings);

  const Root& document() const { return document_; }
  const ResolvedBuffers& buffers() const { return buffers_; }
  ImportContext& context() const { return context_; }
  const GltfImportSettings& settings() const { return settings_; }

  std::vector<model::SharedTexture> textures;  // becomes the asset's texture list, in order of first use
  std::vector<model::GltfWarning> warnings;
  std::unordered_map<TextureCacheKey, std::uint64_t, TextureCacheHash> texture_cache;  // to a position in textures

 private:
  const Root& document_;
  const ResolvedBuffers& buffers_;
  ImportContext& context_;
  const GltfImportSettings& settings_;
};

}  // namespace vesk_assets::gltf
