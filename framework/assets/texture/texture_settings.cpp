/*
 * Keeps one optional capability record for the process, written under an exclusive lock and read
 * under a shared one.
 */
#include "framework/assets/texture/texture_settings.h"

#include <mutex>

namespace vesk_assets::texture {

PublishedTextureCapabilities& process_texture_capabilities() {
  static PublishedTextureCapabilities record;
  return record;
}

void publish_texture_capabilities(TextureCapabilities capabilities, PublishedTextureCapabilities& record) {
  std::unique_lock lock(record.mutex);
  record.texture_compression = capabilities;
}

std::optional<TextureCapabilities> published_texture_capabilities(PublishedTextureCapabilities& record) {
  std::shared_lock lock(record.mutex);
  // The copy is made before the lock is released, so a concurrent publish cannot tear it.
  return record.texture_compression;
}

}  // namespace vesk_assets::texture
