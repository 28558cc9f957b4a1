/*
 * Checks the view that the renderer takes of a texture asset, and the record through which the
 * device's compression support reaches the asset system. The view's decode callback is compared
 * byte for byte with the asset system's own block decoder, and a format without a decoder must
 * return an error that names it. The record starts empty, is filled by publishing capabilities,
 * and is then read back through both the renderer's and the asset system's accessors. No GPU
 * device is created here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/assets/texture/blocks.h"
#include "framework/assets/texture/texture_settings.h"
#include "framework/gpu_render/device_status.h"
#include "framework/gpu_render/image_atlas.h"

namespace {

namespace tex = vesk_assets::texture;

TEST(TextureAssetView, ABlockCompressedViewDecodesAsTheSoftwareDecoderDoes) {
  // Two BC1 blocks of a 6 x 3 texture: red with a green texel, then blue.
  std::vector<std::uint8_t> level{0x00, 0xf8, 0xe0, 0x07, 0x04, 0, 0, 0, 0x1f, 0x00, 0x1f, 0x00, 0, 0, 0, 0};
  // BC1 stores 4 x 4 blocks of 8 bytes, so 6 x 3 texels round up to 2 x 1 blocks, the 16 bytes of
  // the level.
  const auto texture = std::make_shared<const tex::Texture>(
      tex::Texture{.format = {tex::TextureFormat::Kind::Bc1RgbaUnormSrgb}, .dimension = tex::TextureDimension::D2,
                   .width = 6, .height = 3, .depth_or_layers = 1, .levels = {level}});
  const auto view = vesk_render::texture_asset_view_of(texture);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->first_level, level);
  EXPECT_EQ(view->feature, vesk_gpu::c::WGPUFeatureName::TextureCompressionBC);
  ASSERT_TRUE(view->decode);
  const auto decoded = view->decode();
  ASSERT_TRUE(decoded) << decoded.error();
  const auto expected = tex::decode_texture_blocks(*texture);
  ASSERT_TRUE(expected);
  EXPECT_EQ(*decoded, expected->levels[0]);
  // The decoded level is cut to the texture's own size: 72 bytes, not the 128 that two whole
  // blocks would fill.
  EXPECT_EQ(decoded->size(), 6u * 3 * 4);

  // A format with no software decoder says so.
  const auto bc4 = vesk_render::texture_asset_view_of(
      tex::Texture{.format = {tex::TextureFormat::Kind::Bc4RUnorm}, .dimension = tex::TextureDimension::D2, .width = 4,
                   .height = 4, .depth_or_layers = 1, .levels = {std::vector<std::uint8_t>(8)}});
  // Both outcomes are accepted here: no view at all, or a view whose decode refuses.
  if (bc4) {
    const auto refused = bc4->decode();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Bc4RUnorm D2 has no software decoder")) << refused.error();
  }
}

TEST(TextureAssetView, TheProbesRecordIsTheAssetSystemsCapabilities) {
  // The addresses are compared, not the values: both names must lead to one object, or what one
  // side publishes would stay unseen by the other.
  EXPECT_EQ(&vesk_render::device_status(), &tex::process_texture_capabilities());
  // A local record keeps the published values out of the process-wide one, which other tests in
  // the same run may read.
  vesk_render::DeviceStatus record;
  EXPECT_EQ(vesk_render::device_status_texture_compression(record), vesk_render::TextureCompression{});
  EXPECT_FALSE(tex::published_texture_capabilities(record));
  const tex::TextureCapabilities device{.bc = true, .astc_ldr = true, .astc_hdr = false, .etc2 = false};
  tex::publish_texture_capabilities(device, record);
  EXPECT_EQ(vesk_render::device_status_texture_compression(record), device);
  EXPECT_EQ(tex::published_texture_capabilities(record), device);
}

}  // namespace
