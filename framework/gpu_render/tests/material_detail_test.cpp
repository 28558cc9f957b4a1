/*
 * Checks how material detail images get from source pixels to the layers of a GPU texture array.
 * The first tests run on the CPU alone: resampling to a square side, building the mip chain, and
 * choosing the side that stays resident. The later ones upload through SceneMaterialResources and
 * read single mips back, comparing them with images built by the same CPU functions or by filled.
 * They set detail.plan by hand before the first upload, so the array's side and layer count are
 * known, and they end early when there is no Vulkan adapter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/gpu_render/material_streaming/detail_streaming.h"
#include "framework/gpu_render/material_textures/scene_texture_arrays.h"
#include "framework/gpu_render/material_textures/texture_resampling.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
namespace tex = vesk_assets::texture;

using Rgba = std::array<std::uint8_t, 4>;

// Tightly packed rows without padding, the layout the resampler, the mip builder and the readback
// comparisons share. The count is widened to size_t before multiplying so that it cannot wrap in
// 32 bits.
std::vector<std::uint8_t> filled(std::uint32_t width, std::uint32_t height, Rgba texel) {
  std::vector<std::uint8_t> pixels;
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) pixels.insert(pixels.end(), texel.begin(), texel.end());
  return pixels;
}

// Square images only, since the side doubles as the row stride. In a 3 x 3 image, (1, 1) starts at
// byte (1 * 3 + 1) * 4 = 16.
Rgba texel_at(const std::vector<std::uint8_t>& image, std::uint32_t side, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * side + x) * 4;
  return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

// The pixel count is not checked against the size, which lets a test below build a texture that is
// too short. The pixels become level 0, and there are no further levels.
tex::Texture rgba8_texture(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels) {
  tex::Texture made;
  made.format = {tex::TextureFormat::Kind::Rgba8UnormSrgb};
  made.width = width;
  made.height = height;
  made.levels.push_back(std::move(pixels));
  return made;
}

TEST(MaterialDetail, SourcesAreCopiedOrResampledWithoutColourFringes) {
  // The same side is a copy.
  std::vector<std::uint8_t> source(256 * 256 * 4);
  // Neighbouring bytes differ, so a pass through a filter in place of a copy would change the
  // image.
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_EQ(resample_detail_image(256, 256, source, 256), source);
  // 300 x 200 of one colour stays that colour at any side.
  const std::vector<std::uint8_t> flat = filled(300, 200, {40, 80, 120, 255});
  // The source is not square, so each axis has its own scale. Averages of equal texels must come
  // back exactly, without a rounding step.
  const std::vector<std::uint8_t> resampled = resample_detail_image(300, 200, flat, 256);
  ASSERT_EQ(resampled.size(), 256u * 256 * 4);
  EXPECT_EQ(resampled, filled(256, 256, {40, 80, 120, 255}));
  // Left half transparent red, right half opaque green: the transparent half stays clear, and the
  // seam takes no red.
  std::vector<std::uint8_t> halves;
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const Rgba t = x < 4 ? Rgba{255, 0, 0, 0} : Rgba{0, 255, 0, 255};
      halves.insert(halves.end(), t.begin(), t.end());
    }
  }
  // Each target texel covers 8 / 3 = 2.67 source texels along an axis. Target column 0 ends at
  // 2.67 and so sees only transparent texels.
  const std::vector<std::uint8_t> small = resample_detail_image(8, 8, halves, 3);
  // The source colour here is full red at zero alpha, yet the result holds zero in all four
  // channels: colour counts only as far as its alpha does.
  EXPECT_EQ(texel_at(small, 3, 0, 1), (Rgba{0, 0, 0, 0}));
  // Columns 3 and 4 count in full and columns 2 and 5 by a third, so half the weight is opaque and
  // alpha is 127.5, rounded to 128. Green stays at 255 because the colour is divided by the alpha
  // weight again. A plain average would let red in and darken the green.
  const Rgba seam = texel_at(small, 3, 1, 1);
  EXPECT_EQ(seam[0], 0);
  EXPECT_EQ(seam[1], 255);
  EXPECT_EQ(seam[3], 128);  // its box spans source 2.67 .. 5.33: half transparent, half opaque
  // A 1 x 1 source fills the whole 4 x 4 image.
  EXPECT_EQ(resample_detail_image(1, 1, std::vector<std::uint8_t>{9, 8, 7, 6}, 4), filled(4, 4, {9, 8, 7, 6}));
}

TEST(MaterialDetail, MipChainsAverageBlocksDownToOneTexel) {
  // Level 0 of the chain is the source itself, so a side of 4 gives the three levels 4, 2 and 1.
  const auto one = build_detail_mips(filled(4, 4, {9, 8, 7, 6}), 4);
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one[1], filled(2, 2, {9, 8, 7, 6}));
  EXPECT_EQ(one[2], filled(1, 1, {9, 8, 7, 6}));
  // Column 4 of an odd 5 x 5 image never contributes.
  std::vector<std::uint8_t> odd = filled(5, 5, {0, 0, 0, 0});
  // Only the red byte of the last column is set. Halving 5 gives 2, and two blocks of two columns
  // read columns 0 to 3, so any red in a smaller level would mean column 4 was read.
  for (std::uint32_t y = 0; y < 5; ++y) odd[(y * 5 + 4) * 4] = 255;
  const auto chain = build_detail_mips(odd, 5);
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[1], filled(2, 2, {0, 0, 0, 0}));
  EXPECT_EQ(chain[2], filled(1, 1, {0, 0, 0, 0}));
  // Rounding: (1 + 2 + 2 + 2 + 2) >> 2.
  const auto rounded = build_detail_mips(std::vector<std::uint8_t>{1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, 2);
  // The sum of the four texels is 7 in each channel. Adding 2 before the shift gives 9 >> 2 = 2,
  // where plain truncation would give 1.
  EXPECT_EQ(rounded[1], filled(1, 1, {2, 2, 2, 2}));
}

// The resident side follows the largest side wanted by a registered layer. Growth happens in one
// step, because a new layer needs its texels at once, while shrinking goes by one half per update.
TEST(MaterialDetail, TheResidentSideGrowsAtOnceAndShrinksByHalves) {
  DetailStreaming streaming;
  streaming.registry.max_resident_edge = 128;
  // The layers share one image. Its content plays no part here, only its side does.
  const auto image = std::make_shared<const std::vector<std::uint8_t>>(512 * 512 * 4);
  register_detail_layer(streaming, 0, {.pixels = image, .side = 512});
  // Level 2 of a 512 source is 512 >> 2 = 128, the first level that fits the limit.
  EXPECT_EQ(first_resident_level(streaming, 0), 2u);
  EXPECT_EQ(streaming.resident_side, 128u);
  register_detail_layer(streaming, 1, {.pixels = image, .side = 512});
  // The raised limit counts for layers registered from here on. Layers 0 and 1 keep the level
  // chosen under 128, which is why the side can fall back to 128 after layer 2 goes.
  streaming.registry.max_resident_edge = 512;
  register_detail_layer(streaming, 2, {.pixels = image, .side = 512});
  EXPECT_EQ(streaming.resident_side, 512u);
  // With layer 2 gone the wanted side is 128 again: one half per update.
  release_detail_layer(streaming, 2);
  // The release runs an update of its own, so the first halving from 512 has already happened.
  EXPECT_EQ(streaming.resident_side, 256u);
  update_resident_side(streaming);
  EXPECT_EQ(streaming.resident_side, 128u);
  update_resident_side(streaming);
  EXPECT_EQ(streaming.resident_side, 128u);
  // Without sources the full side is 1, and the side drops to it at once.
  release_detail_layer(streaming, 0);
  // Layer 1 still wants 128, so losing layer 0 changes nothing.
  EXPECT_EQ(streaming.resident_side, 128u);
  release_detail_layer(streaming, 1);
  EXPECT_EQ(streaming.resident_side, 1u);
  EXPECT_EQ(streaming.registry.resident_bytes, 0u);
}

// The texels of one mip of one detail layer.
std::vector<std::uint8_t> detail_level(const GpuContext& gpu, const SceneMaterialResources& resources,
                                       std::uint32_t layer, std::uint32_t mip, std::uint32_t side) {
  // The side has to be that of the asked mip, because it sets the extent of the copy. A failed
  // copy or wait records a failure and returns an empty image, which then fails the caller's
  // comparison too.
  auto pending = gpu_readback_copy(
      gpu,
      ReadbackRequest{
          .texture = resources.detail.texture, .mip_level = mip, .first_layer = layer, .width = side, .height = side});
  EXPECT_TRUE(pending);
  if (!pending) return {};
  auto bytes = vesk_render_testing::wait_for_readback(*pending);
  EXPECT_TRUE(bytes);
  if (!bytes) return {};
  std::vector<std::uint8_t> out(bytes->size());
  std::memcpy(out.data(), bytes->data(), out.size());
  return out;
}

TEST(MaterialDetail, UploadsWriteEveryMipAndPointTheIdAtTheLayer) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  SceneMaterialResources resources = SceneMaterialResources::create(gpu.device, 2048, 1, {});
  // A side of 4 has the mips 4, 2 and 1, the three levels the loop below reads.
  resources.detail.plan = DetailArraySizing{.plan = {.side = 4, .layers = 4}, .report = {}};
  const AssetLease id{1, 0};
  const tex::Texture red = rgba8_texture(1, 1, {255, 0, 0, 255});
  const tex::Texture blue = rgba8_texture(8, 8, filled(8, 8, {0, 0, 255, 255}));
  ASSERT_TRUE(upload_material_detail(resources, gpu.device, id, red, 2, std::nullopt));
  // The same id goes to the same layer twice, first stretched up from 1 x 1 and then shrunk from 8
  // x 8. A mip the second upload failed to write would still read red.
  ASSERT_TRUE(upload_material_detail(resources, gpu.device, id, blue, 2, std::nullopt));
  for (std::uint32_t mip = 0; mip < 3; ++mip) {
    const std::uint32_t side = 4 >> mip;
    EXPECT_EQ(detail_level(gpu, resources, 2, mip, side), filled(side, side, {0, 0, 255, 255})) << mip;
  }
  // Handles of detail layers start at 1024, so layer 2 is 1026.
  EXPECT_EQ(resources.texture_handles.at(id), 1026u);
  // The owner list reaches just as far as the highest layer used, and -1 marks a layer without an
  // owner.
  EXPECT_EQ(resources.detail.owners, (std::vector<std::int64_t>{-1, -1, 1026}));

  // A 2 x 2 image needs 16 bytes and gets 3. The refusal must come before the id is given a
  // handle, or draws would sample a layer that was not written.
  tex::Texture short_texture = rgba8_texture(2, 2, {1, 2, 3});
  auto refused = upload_material_detail(resources, gpu.device, AssetLease{2, 0}, short_texture, 0, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), RenderError(Backend{"upload_material_detail", "texture rgba size mismatch"}));
  EXPECT_FALSE(resources.texture_handles.contains(AssetLease{2, 0}));
}

TEST(MaterialDetail, StreamedLayersUploadTheirResidentLevels) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  SceneTextureCaps caps;
  // The caps go in when the resources are created, so the limit has to be set before that.
  caps.streaming_max_resident_side = 128;
  SceneMaterialResources resources = SceneMaterialResources::create(gpu.device, 2048, 1, caps);
  resources.detail.plan = DetailArraySizing{.plan = {.side = 512, .layers = 4}, .report = {}};
  // A gradient, so that every level differs from the others.
  std::vector<std::uint8_t> pixels(512 * 512 * 4);
  for (std::uint32_t y = 0; y < 512; ++y) {
    for (std::uint32_t x = 0; x < 512; ++x) {
      const std::size_t at = (std::size_t{y} * 512 + x) * 4;
      pixels[at] = static_cast<std::uint8_t>(x / 2);
      pixels[at + 1] = static_cast<std::uint8_t>(y / 2);
      pixels[at + 3] = 255;
    }
  }
  const tex::Texture gradient = rgba8_texture(512, 512, pixels);
  ASSERT_TRUE(upload_material_detail(resources, gpu.device, AssetLease{1, 0}, gradient, 0, std::nullopt));
  EXPECT_EQ(resources.detail.streaming->resident_side, 128u);
  // The texture is made at the resident side, not at the plan's 512.
  EXPECT_EQ(vesk_gpu::texture_size(resources.detail.texture).width, 128u);
  // The full chain has ten levels, 512 down to 1. Two are skipped, so mip m on the GPU is level m
  // + 2: mip 0 is the 128 level and mip 7, with side 128 >> 7 = 1, is level 9.
  const auto mips = build_detail_mips(pixels, 512);
  EXPECT_EQ(detail_level(gpu, resources, 0, 0, 128), mips[2]);
  EXPECT_EQ(detail_level(gpu, resources, 0, 7, 1), mips[9]);
}

TEST(MaterialDetail, ReleasingADetailHandleFreesItsLayer) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  SceneTextureCaps caps;
  caps.streaming_max_resident_side = 64;
  SceneMaterialResources resources = SceneMaterialResources::create(gpu.device, 2048, 1, caps);
  resources.detail.plan = DetailArraySizing{.plan = {.side = 64, .layers = 4}, .report = {}};
  const tex::Texture grey = rgba8_texture(1, 1, {9, 9, 9, 255});
  ASSERT_TRUE(upload_material_detail(resources, gpu.device, AssetLease{1, 0}, grey, 1, std::nullopt));
  EXPECT_EQ(resources.detail.streaming->resident_side, 64u);
  // Handle 1025 is layer 1. Releasing it clears the owner and drops the streamed source, and with
  // no source left the side falls from 64 to 1 without halving.
  release_texture_handle(resources, 1025);
  EXPECT_EQ(resources.detail.owners[1], -1);
  EXPECT_EQ(resources.detail.streaming->resident_side, 1u);
  EXPECT_FALSE(resources.detail.streaming->layer_sources[1].has_value());
}

}  // namespace
