/*
 * Checks that a capability slot reads as absent until something is published to it, that a later
 * publish replaces the earlier one, and which values default-constructed settings carry.
 */
#include "framework/assets/texture/texture_settings.h"

#include <gtest/gtest.h>

namespace vesk_assets::texture {
namespace {

TEST(TextureCapabilities, NothingIsPublishedBeforeTheFirstPublish) {
  PublishedTextureCapabilities fresh;
  EXPECT_FALSE(published_texture_capabilities(fresh));
  const TextureCapabilities device{.bc = true, .astc_ldr = false, .astc_hdr = false, .etc2 = true};
  publish_texture_capabilities(device, fresh);
  EXPECT_EQ(published_texture_capabilities(fresh), device);
  // A default set is still a published value, so the slot must return it and not go back to being
  // absent.
  publish_texture_capabilities({}, fresh);
  EXPECT_EQ(published_texture_capabilities(fresh), TextureCapabilities{});

  // Nothing in this process has probed a device.
  EXPECT_FALSE(published_texture_capabilities());
}

TEST(TextureCapabilities, SettingsDefaultToMipsColourAndNoCompression) {
  const TextureSettings defaults;
  EXPECT_TRUE(defaults.mipmaps);
  EXPECT_EQ(defaults.usage, TextureUsage::Color);
  EXPECT_EQ(defaults.capabilities, TextureCapabilities{});
  // Pins the number as well as the name, so reordering the enum fails here.
  EXPECT_EQ(static_cast<int>(TextureUsage::Normal), 2);
}

}  // namespace
}  // namespace vesk_assets::texture
