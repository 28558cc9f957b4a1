/*
 * Names registered as rasters, sub-images or texture assets are turned by resolve_image into a
 * placement, a texture index with an origin and size, and the tests check which texture each one
 * lands in. ImageStores is the shared state: registrations fill its maps, resolving adds textures
 * and placements on first use, and later calls reuse them. RendererImageSink writes to the same
 * stores from the host's side, where replacing a name drops its placement and advances the
 * registry revision. Placement depends on the order of resolving, so the expected origins hold
 * only for the sequence of calls in each test.
 */
#include "framework/gpu_render/image_atlas.h"

#include <gtest/gtest.h>

#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::shared_context;
using State = ImagePlacement::State;

// Every byte is 9, since only size and place matter here. The width is widened to size_t first, so
// the byte count is not computed in 32 bits.
RasterImage raster(std::uint32_t w, std::uint32_t h) { return {w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 9)}; }

TEST(ImageAtlas, ImagesArePlacedByTheirSize) {
  VESK_CONTEXT_OR_END(context, shared_context(vesk_gpu::Backend::vulkan));
  ImageStores stores;
  register_raster(stores, "page", raster(1024, 1024));
  // One texel wider than the page image above: 1024 still goes on a shared page, 1025 gets a
  // texture of its own.
  register_raster(stores, "wide", raster(1025, 10));
  register_raster(stores, "small", raster(200, 100));
  set_display_size(stores, "small", 100, 50);
  register_sub_image(stores, "part", {"small", 10, 20, 30, 40});
  register_sub_image(stores, "orphan", {"nothing", 0, 0, 4, 4});
  // A sub-image that names itself as its source. Resolving has to end with missing instead of
  // following the name for ever.
  register_sub_image(stores, "loop", {"loop", 0, 0, 4, 4});

  const ImagePlacement page = resolve_image(context.device, stores, "page");
  EXPECT_EQ(page.state, State::placed);
  EXPECT_EQ(stores.textures.at(page.texture_index).descriptor.label, "ui-images");
  EXPECT_EQ(stores.textures.at(page.texture_index).descriptor.width, kImagePageSide);
  const ImagePlacement wide = resolve_image(context.device, stores, "wide");
  EXPECT_EQ(stores.textures.at(wide.texture_index).descriptor.label, "ui-image");
  EXPECT_EQ(stores.textures.at(wide.texture_index).descriptor.width, 1025u);

  const ImagePlacement small = resolve_image(context.device, stores, "small");
  EXPECT_EQ(small.state, State::placed_with_display_size);
  EXPECT_EQ(std::pair(small.display_w, small.display_h), std::pair(100.0f, 50.0f));
  EXPECT_EQ(small.texture_index, page.texture_index);  // shares the page, on a shelf of its own
  EXPECT_EQ(std::pair(small.origin_x, small.origin_y), std::pair(0u, 1024u));
  const ImagePlacement part = resolve_image(context.device, stores, "part");
  // The region is counted from the small image's origin: x = 0 + 10 and y = 1024 + 20 = 1044. The
  // parent's display size of 100 x 50 is not passed on, so the state is plain placed.
  EXPECT_EQ(part, (ImagePlacement{.state = State::placed, .texture_index = small.texture_index,
                                  .origin_x = 10, .origin_y = 1044, .width = 30, .height = 40}));
  EXPECT_EQ(resolve_image(context.device, stores, "orphan").state, State::missing);
  EXPECT_EQ(resolve_image(context.device, stores, "loop").state, State::missing);
  EXPECT_EQ(resolve_image(context.device, stores, "unknown").state, State::missing);
  // A failed lookup leaves no placement behind, so the name is looked up afresh the next time.
  EXPECT_FALSE(stores.placements.contains("orphan"));
  // One shared page and one texture for the wide image; the sub-image and the three missing names
  // added none.
  EXPECT_EQ(stores.textures.size(), 2u);
}

TEST(ImageAtlas, TextureAssetsGoNativeOrDecoded) {
  VESK_CONTEXT_OR_END(context, shared_context(vesk_gpu::Backend::vulkan));
  ImageStores stores;
  // 64 bytes are 4 x 4 texels of RGBA8, the size a decoded asset must have, against 16 bytes for
  // its single compressed block.
  const auto decoded = [] { return std::expected<std::vector<std::uint8_t>, std::string>(std::vector<std::uint8_t>(64, 1)); };
  TextureAssetView native{.width = 4, .height = 4, .first_level = std::vector<std::uint8_t>(64, 2)};
  // A format behind a feature no test device asks for: decoded to RGBA8.
  TextureAssetView compressed{.format = vesk_gpu::c::WGPUTextureFormat::ASTC4x4Unorm,
                              .feature = vesk_gpu::c::WGPUFeatureName::TextureCompressionASTC,
                              .block_width = 4, .block_height = 4, .block_bytes = 16,
                              .width = 4, .height = 4, .first_level = std::vector<std::uint8_t>(16, 0),
                              .decode = decoded};
  // Differs from the compressed asset in its decoder alone, so its missing state comes from the
  // decoder's error.
  TextureAssetView broken = compressed;
  broken.decode = [] { return std::expected<std::vector<std::uint8_t>, std::string>(std::unexpected("no decoder")); };
  register_asset(stores, "native", native);
  register_asset(stores, "compressed", compressed);
  register_asset(stores, "broken", broken);
  const ImagePlacement n = resolve_image(context.device, stores, "native");
  EXPECT_EQ(n, (ImagePlacement{.state = State::placed, .texture_index = 0, .width = 4, .height = 4}));
  // A native asset has its own kind of texture, told by this label, and does not go on the
  // "ui-images" page.
  EXPECT_EQ(stores.textures.at(0).descriptor.label, "ui-atlas-page");
  const ImagePlacement c = resolve_image(context.device, stores, "compressed");
  ASSERT_EQ(c.state, State::placed);
  EXPECT_EQ(stores.textures.at(c.texture_index).descriptor.format, vesk_gpu::c::WGPUTextureFormat::RGBA8Unorm);
  EXPECT_EQ(resolve_image(context.device, stores, "broken").state, State::missing);
}

TEST(ImageAtlas, SinkRegistrationsReplaceThePlacementAndAdvanceTheRevision) {
  VESK_CONTEXT_OR_END(context, shared_context(vesk_gpu::Backend::vulkan));
  ImageStores stores;
  RendererImageSink sink(stores);
  using namespace vesk_assets::texture;
  // The level is 16 bytes whatever the size asked for. That fits 2 x 2 (2 * 2 * 4), while 1 x 1
  // needs 4, so four(1, 1) is a texture the sink has to refuse.
  const auto four = [](std::uint32_t w, std::uint32_t h) {
    return Texture{.format = TextureFormat{TextureFormat::Kind::Rgba8UnormSrgb}, .dimension = TextureDimension::D2,
                   .width = w, .height = h, .depth_or_layers = 1, .levels = {std::vector<std::uint8_t>(16, 3)}};
  };
  ASSERT_TRUE(sink.insert_image("a", four(2, 2)));
  EXPECT_EQ(sink.insert_image("a", four(1, 1)).error(),
            "bitmap buffer has 16 bytes but 1x1 RGBA8 needs 4; pass row-major RGBA8 of exactly width*height*4 bytes");
  // The refused insert did not remove the image that was registered under the name before it.
  EXPECT_TRUE(sink.has_image("a"));
  const ImagePlacement first = resolve_image(context.device, stores, "a");
  // Read after the first resolve, so that the next lines show a repeated resolve advancing
  // nothing.
  const std::uint64_t revision = stores.registry_revision;
  EXPECT_EQ(resolve_image(context.device, stores, "a"), first);  // a repeated frame changes nothing
  EXPECT_EQ(stores.registry_revision, revision);
  ASSERT_TRUE(sink.insert_image("a", four(2, 2)));
  EXPECT_GT(stores.registry_revision, revision);
  // The old placement goes at registration, before anything is resolved; otherwise the next frame
  // would go on drawing the old texels.
  EXPECT_FALSE(stores.placements.contains("a"));
  EXPECT_NE(resolve_image(context.device, stores, "a").origin_x, first.origin_x);  // placed again
  // An atlas region is stored as given; its missing page shows when it is resolved.
  ASSERT_TRUE(sink.insert_atlas_region("r", "no-page", 0, 0, 1, 1));
  EXPECT_EQ(resolve_image(context.device, stores, "r").state, State::missing);
  // A new display size alone has to reach an image that is already placed: the next resolve
  // reports it without another insert.
  sink.set_display_size("a", 1, 1);
  EXPECT_EQ(resolve_image(context.device, stores, "a").state, State::placed_with_display_size);
  EXPECT_TRUE(stores.changed_this_frame.contains("a"));
}

TEST(ImageAtlas, ATextureOfAnotherFormatIsKeptInItsOwnFormatAndReplacesTheName) {
  // No GPU context is needed, since nothing is resolved: the test looks only at the maps the sink
  // fills.
  ImageStores stores;
  RendererImageSink sink(stores);
  using namespace vesk_assets::texture;
  const Texture rgba{.format = TextureFormat{TextureFormat::Kind::Rgba8Unorm}, .width = 1, .height = 1,
                     .levels = {std::vector<std::uint8_t>(4, 9)}};
  const Texture half{.format = TextureFormat{TextureFormat::Kind::Rgba16Float}, .width = 1, .height = 1,
                     .levels = {std::vector<std::uint8_t>(8, 0)}};
  ASSERT_TRUE(sink.insert_image("a", rgba));
  const std::uint64_t revision = stores.registry_revision;
  ASSERT_TRUE(sink.insert_image("a", half));
  // Moving a name from the rasters to the assets is one step of the revision, not one for the
  // removal and one for the insertion.
  EXPECT_EQ(stores.registry_revision, revision + 1);
  // A name lives in one map at a time. If the raster stayed beside the asset, which image is drawn
  // would depend on the order of lookup.
  EXPECT_FALSE(stores.rasters.contains("a"));
  ASSERT_TRUE(stores.assets.contains("a"));
  const TextureAssetView& asset = stores.assets.at("a");
  EXPECT_EQ(asset.format, vesk_gpu::c::WGPUTextureFormat::RGBA16Float);
  // Four channels of two bytes; an uncompressed format counts as blocks of one texel, so the 1 x 1
  // level is 8 bytes as well.
  EXPECT_EQ(asset.block_bytes, 8u);
  EXPECT_EQ(asset.first_level.size(), 8u);
  EXPECT_FALSE(asset.feature.has_value());
  // The way back is checked too: the raster has to push out the asset.
  ASSERT_TRUE(sink.insert_image("a", rgba));
  EXPECT_FALSE(stores.assets.contains("a"));
  EXPECT_TRUE(stores.rasters.contains("a"));
}

}  // namespace
