#pragma once
// What a texture import is asked for, and what the device it is meant for can sample.
#include <cstdint>
#include <optional>
#include <shared_mutex>

#include "framework/base/type_identity.h"

namespace vesk_assets::texture {

// Color marks sRGB-encoded colour images; Data and Normal linear data, Normal unit normals too.
// The ordinal is stored by the packed settings.
enum class TextureUsage : std::uint8_t { Color = 0, Data = 1, Normal = 2 };

// Which compression families the target device samples: Bc, AstcLdr, AstcHdr, Etc2.
struct TextureCapabilities {
  bool bc = false;
  bool astc_ldr = false;
  bool astc_hdr = false;
  bool etc2 = false;
  bool operator==(const TextureCapabilities&) const = default;
};

// Fields in their stored order.
struct TextureSettings {
  bool mipmaps = true;
  TextureCapabilities capabilities = {};
  TextureUsage usage = TextureUsage::Color;
  bool operator==(const TextureSettings&) const = default;
};

// The capabilities the GPU context publishes when it probes its device, read by importers that
// pick defaults for the device. A readers-writer lock guards it; C++ has no lock poisoning, so a
// writer that throws simply releases the lock.
struct PublishedTextureCapabilities {
  std::shared_mutex mutex;
  std::optional<TextureCapabilities> texture_compression;  // absent until the first publish
};

// The process's record.
PublishedTextureCapabilities& process_texture_capabilities();
void publish_texture_capabilities(TextureCapabilities capabilities,
                                  PublishedTextureCapabilities& record = process_texture_capabilities());
std::optional<TextureCapabilities> published_texture_capabilities(
    PublishedTextureCapabilities& record = process_texture_capabilities());

}  // namespace vesk_assets::texture

template <>
struct vesk::TypeName<vesk_assets::texture::TextureSettings> : vesk::NamedAs<"vesk_assets::texture::TextureSettings"> {};
