/*
 * Uploads small textures with known bytes through the material texture upsert and reads the GPU
 * layers back to see where each one landed. Plain RGBA textures go to an albedo array and
 * compressed ones to a block array; both hand out a handle per asset id, grow on demand and reuse
 * released layers. The helpers at the top build the sources, drive an upsert to its answer and
 * fetch texels. The remaining tests need no device: they give the resampling, the ETC2 widening,
 * the detail array plan and the eviction rule plain values and compare the results.
 */
#include "framework/gpu_render/material_textures/scene_texture_arrays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/gpu_render/material_textures/texture_resampling.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
namespace tex = vesk_assets::texture;
using FK = tex::TextureFormat::Kind;

// Makes a one-level sRGB texture whose texels are all the same. `extra` appends zero bytes beyond
// width x height x 4, and a zero width or height gives an empty level.
std::shared_ptr<const tex::Texture> rgba8(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> texel,
                                          std::size_t extra = 0) {
  auto made = std::make_shared<tex::Texture>();
  made->format = {FK::Rgba8UnormSrgb};
  made->width = width;
  made->height = height;
  std::vector<std::uint8_t> pixels;
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) pixels.insert(pixels.end(), texel.begin(), texel.end());
  pixels.resize(pixels.size() + extra, 0);
  made->levels.push_back(std::move(pixels));
  return made;
}

// A square block texture with its full chain (or `levels` levels), level k's bytes all k + 1.
std::shared_ptr<const tex::Texture> blocks(tex::TextureFormat format, std::uint32_t side,
                                           std::optional<std::size_t> levels = {}) {
  auto made = std::make_shared<tex::Texture>();
  made->format = format;
  made->width = side;
  made->height = side;
  // A full chain has bit_width(side) levels, down to 1 x 1: a side of 8 gives 4 levels (8, 4, 2,
  // 1).
  const std::size_t count = levels.value_or(static_cast<std::size_t>(std::bit_width(side)));
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t s = std::max<std::uint32_t>(side >> k, 1);
    // The bytes start at 1 rather than 0, so a level that was uploaded can be told from memory
    // that still reads as zero.
    made->levels.emplace_back(tex::Texture::level_size(format, s, s), static_cast<std::uint8_t>(k + 1));
  }
  return made;
}

// Polls the upsert once with an empty waker, which is enough when no hook makes it wait. An
// unfinished upsert fails the test and comes back as TexturePending, since the EXPECT alone would
// not stop the dereference below.
std::expected<void, RenderError> upsert(SceneMaterialResources& resources, const vesk_gpu::Device& device,
                                        AssetLease id, std::shared_ptr<const tex::Texture> texture) {
  TextureUpsert running = upsert_texture_rgba8(resources, device, id, std::move(texture));
  auto answer = running.poll(vesk::Waker());
  EXPECT_TRUE(answer.has_value()) << "the upsert has nothing to wait for";
  if (!answer) return std::unexpected(RenderError(TexturePending{}));
  return *answer;
}

// The array starts with one albedo layer, so a test that adds textures also goes through growth.
SceneMaterialResources resources_on(const vesk_render::GpuContext& gpu, SceneTextureCaps caps = {}) {
  return SceneMaterialResources::create(gpu.device, 2048, 1, caps);
}

// The texels of one albedo layer.
std::vector<std::byte> albedo_layer(const GpuContext& gpu, const SceneMaterialResources& resources,
                                    std::uint32_t layer) {
  // A failed readback is reported by EXPECT, because the fatal ASSERT forms cannot be used in a
  // function that returns a value. The caller then gets an empty vector, which `uniform` rejects.
  auto pending = gpu_readback_copy(gpu, ReadbackRequest{.texture = resources.albedo.texture,
                                                        .first_layer = layer,
                                                        .width = kAlbedoLayerSide,
                                                        .height = kAlbedoLayerSide});
  EXPECT_TRUE(pending);
  if (!pending) return {};
  auto bytes = vesk_render_testing::wait_for_readback(*pending);
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : std::vector<std::byte>{};
}

// Compares byte by byte, with i % 4 picking the channel. Empty input is false, otherwise a failed
// readback would pass as a match.
bool uniform(const std::vector<std::byte>& texels, std::array<std::uint8_t, 4> want) {
  if (texels.empty()) return false;
  for (std::size_t i = 0; i < texels.size(); ++i) {
    if (std::to_integer<std::uint8_t>(texels[i]) != want[i % 4]) return false;
  }
  return true;
}

// The first 4 x 4 block of one mip of one block-array layer.
std::vector<std::uint8_t> first_block(const GpuContext& gpu, const SceneMaterialResources& resources, std::uint32_t mip,
                                      std::uint32_t layer) {
  // The copy covers a whole 4 x 4 block even at mips 9 and 10, whose logical sides are 2 and 1,
  // because block formats are copied in whole blocks. One block of the formats read here is 16
  // bytes.
  auto pending = gpu_readback_copy(
      gpu, ReadbackRequest{
               .texture = resources.block->texture, .mip_level = mip, .first_layer = layer, .width = 4, .height = 4});
  EXPECT_TRUE(pending);
  if (!pending) return {};
  auto bytes = vesk_render_testing::wait_for_readback(*pending);
  EXPECT_TRUE(bytes);
  if (!bytes || bytes->size() < 16) return {};
  std::vector<std::uint8_t> block(16);
  std::memcpy(block.data(), bytes->data(), 16);
  return block;
}

// Gives success a text of its own, so a table can hold accepted and refused cases in one column.
std::string message_of(const std::expected<void, RenderError>& result) {
  return result ? std::string("accepted") : to_string(result.error());
}

// The table cases share one set of resources, so the later steps run on an array that already
// holds accepted textures.
TEST(SceneTextureArrays, AlbedoUpsertsFillWholeLayersAndCheckTheirSource) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  SceneMaterialResources resources = resources_on(gpu);
  struct Case {
    std::string name;
    AssetLease id;
    std::shared_ptr<const tex::Texture> texture;
    std::string result;
  };
  // Both upload paths refuse the white id, each with its own message. Extra bytes are tolerated: 2
  // x 2 needs 16 and gets 21. The zero width case has 0 bytes where 0 x 2 x 4 = 0 are needed, so
  // it is the empty dimension that is refused, not the length.
  const std::vector<Case> cases = {
      {"white id", kWhiteTexture, rgba8(1, 1, {1, 2, 3, 4}),
       "render backend: upsert_texture_rgba8: the built-in white texture cannot be replaced"},
      {"white id, block path", kWhiteTexture, blocks({FK::Bc7RgbaUnormSrgb}, 4),
       "render backend: upsert_texture: the built-in white texture cannot be replaced"},
      {"exact source", AssetLease{1, 0}, rgba8(4, 4, {1, 2, 3, 4}), "accepted"},
      {"extra bytes", AssetLease{2, 0}, rgba8(2, 2, {9, 8, 7, 6}, 5), "accepted"},
      {"zero width", AssetLease{3, 0}, rgba8(0, 2, {9, 8, 7, 6}), "render backend: texture rgba size mismatch"},
  };
  // One byte short: 63 where 4 x 4 x 4 = 64 are needed. The texture is copied first because
  // `rgba8` hands out a pointer to const.
  auto short_source = std::make_shared<tex::Texture>(*rgba8(4, 4, {1, 2, 3, 4}));
  short_source->levels[0].resize(4 * 4 * 4 - 1);
  for (const Case& c : cases) EXPECT_EQ(message_of(upsert(resources, gpu.device, c.id, c.texture)), c.result) << c.name;
  EXPECT_EQ(message_of(upsert(resources, gpu.device, AssetLease{4, 0}, short_source)),
            "render backend: texture rgba size mismatch");
  // A refused source must not leave a handle behind, or materials could refer to a layer that was
  // never filled.
  EXPECT_FALSE(resources.texture_handles.contains(AssetLease{4, 0}));

  // A 1 x 1 texture fills its whole layer with its texel.
  ASSERT_TRUE(upsert(resources, gpu.device, AssetLease{5, 0}, rgba8(1, 1, {10, 20, 30, 40})));
  const std::uint32_t slot = resources.texture_handles.at(AssetLease{5, 0});
  EXPECT_TRUE(uniform(albedo_layer(gpu, resources, slot), {10, 20, 30, 40}));
  // The same id again keeps its slot and rewrites it.
  ASSERT_TRUE(upsert(resources, gpu.device, AssetLease{5, 0}, rgba8(3, 3, {50, 60, 70, 80})));
  EXPECT_EQ(resources.texture_handles.at(AssetLease{5, 0}), slot);
  EXPECT_TRUE(uniform(albedo_layer(gpu, resources, slot), {50, 60, 70, 80}));
  // Released, its slot goes to the next id.
  release_texture_handle(resources, slot);
  // The release above takes the slot, not the asset id, so the id's entry is removed here as a
  // separate step.
  resources.texture_handles.erase(AssetLease{5, 0});
  ASSERT_TRUE(upsert(resources, gpu.device, AssetLease{6, 0}, rgba8(1, 1, {1, 1, 1, 1})));
  EXPECT_EQ(resources.texture_handles.at(AssetLease{6, 0}), slot);
  // The freed slot was taken off the free list when it was handed out; left there, it could be
  // given to a second texture.
  EXPECT_TRUE(resources.albedo.free_slots.empty());
}

// Starts from one layer and needs three, so the capacity goes 1, 2, 4, or stops at 3 when that is
// the cap.
TEST(SceneTextureArrays, TheAlbedoArrayDoublesUpToItsCapAndRebuildsItsLayers) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  struct Case {
    std::uint32_t cap;
    std::uint32_t capacity;
  };
  for (const Case& c : {Case{1024, 4}, Case{3, 3}}) {
    SceneTextureCaps caps;
    caps.albedo_layers = c.cap;
    std::uint32_t rebuilds = 0;
    SceneMaterialResources resources = SceneMaterialResources::create(
        gpu.device, 2048, 1, caps, {}, {.rebuild_albedo_bind_group = [&] { ++rebuilds; }});
    ASSERT_EQ(resources.albedo.capacity, 1u);
    // A cached source from an earlier array: rebuilt into the grown one.
    resources.albedo.cache[1] = AlbedoLayerSource{.width = 1, .height = 1, .pixels = {200, 100, 50, 255}};
    // Marks layers 0 and 1 as taken, so the next new texture has to go to layer 2, beyond the
    // single layer that exists.
    resources.albedo.high_water = 2;
    ASSERT_TRUE(upsert(resources, gpu.device, AssetLease{1, 0}, rgba8(2, 2, {5, 6, 7, 8})));
    EXPECT_EQ(resources.texture_handles.at(AssetLease{1, 0}), 2u) << c.cap;
    EXPECT_EQ(resources.albedo.capacity, c.capacity) << c.cap;
    EXPECT_EQ(vesk_gpu::texture_size(resources.albedo.texture).depthOrArrayLayers, c.capacity);
    // Going from one layer to the final size is a single growth. The bind group is rebuilt once
    // because a texture's layer count is fixed, so growing means a new texture.
    EXPECT_EQ(rebuilds, 1u);
    // The new texture has to receive three kinds of content: the built-in white in layer 0, the
    // cached source in layer 1 and the texture just uploaded in layer 2.
    EXPECT_TRUE(uniform(albedo_layer(gpu, resources, 0), {255, 255, 255, 255})) << c.cap;
    EXPECT_TRUE(uniform(albedo_layer(gpu, resources, 1), {200, 100, 50, 255})) << c.cap;
    EXPECT_TRUE(uniform(albedo_layer(gpu, resources, 2), {5, 6, 7, 8})) << c.cap;
  }
  // With a cap of 2, white holds layer 0 and the first upsert takes layer 1, which leaves nothing
  // for the second.
  SceneTextureCaps tight;
  tight.albedo_layers = 2;
  SceneMaterialResources full = resources_on(gpu, tight);
  ASSERT_TRUE(upsert(full, gpu.device, AssetLease{1, 0}, rgba8(1, 1, {1, 1, 1, 1})));
  EXPECT_EQ(message_of(upsert(full, gpu.device, AssetLease{2, 0}, rgba8(1, 1, {1, 1, 1, 1}))),
            "render backend: texture array full");
}

// Each case is arranged to get past the checks that would answer before the one it is after, so
// the exact message shows which check refused it.
TEST(SceneTextureArrays, BlockTexturesAreRefusedForEachReasonInOrder) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  const tex::TextureFormat bc7{FK::Bc7RgbaUnormSrgb};
  const tex::TextureFormat etc2{FK::Etc2Rgba8Unorm};
  struct Case {
    std::string name;
    std::function<void(SceneMaterialResources&)> arrange;
    std::shared_ptr<const tex::Texture> texture;
    std::string message;
  };
  auto layered = std::make_shared<tex::Texture>(*blocks(bc7, 8));
  layered->dimension = tex::TextureDimension::D2Array;
  auto oblong = std::make_shared<tex::Texture>(*blocks(bc7, 8));
  oblong->height = 4;
  // Turns on every format family, creating the block state if the device gave none. The cases then
  // do not depend on what the test machine can sample, as they end in a refusal.
  const auto all = [](SceneMaterialResources& r) {
    if (!r.block) r.block.emplace();
    r.block->bc = r.block->astc = r.block->etc2 = true;
  };
  const std::vector<Case> cases = {
      {"no block state", [](SceneMaterialResources& r) { r.block.reset(); }, blocks(bc7, 8),
       "render unavailable: this device stores no compressed textures; import with the capabilities "
       "GpuContext::texture_capabilities reports"},
      {"another format", all, blocks({FK::Bc1RgbaUnorm}, 8),
       "render backend: Bc1RgbaUnorm cannot be stored compressed; encode material textures as bc7, astc-4x4, etc2 or a "
       "Basis Universal format"},
      {"hdr astc", all, blocks(tex::TextureFormat::astc(tex::AstcBlock::B4x4, tex::AstcChannel::Hdr), 8),
       "render backend: Astc { block: B4x4, channel: Hdr } cannot be stored compressed; encode material textures as "
       "bc7, astc-4x4, etc2 or a Basis Universal format"},
      {"no device feature",
       [&](SceneMaterialResources& r) {
         all(r);
         // Cleared after `all`, which would otherwise set it again.
         r.block->bc = false;
       },
       blocks(bc7, 8),
       "render unavailable: Bc7RgbaUnormSrgb is not sampled by this device; import with the capabilities "
       "GpuContext::texture_capabilities reports"},
      {"another family",
       [&](SceneMaterialResources& r) {
         all(r);
         // The array already belongs to Bc7 while the etc2 flag is on, so the refusal comes from
         // the mix of families and not from a missing device feature.
         r.block->family = BlockFamily::Bc7;
       },
       blocks(etc2, 8),
       "render backend: the compressed texture array holds Bc7, so Etc2Rgba8Unorm cannot join it; ship one compressed "
       "format per platform"},
      {"array", all, layered, "render backend: compressed D2Array textures are not stored; use 2D"},
      {"oblong", all, oblong, "render backend: compressed textures must be square powers of two, got 8x4"},
      {"short chain", all, blocks(bc7, 8, 2),
       "render backend: compressed texture has 2 mip levels, needs the full chain of 4 (vesk pack encodes one)"},
      {"full",
       [&](SceneMaterialResources& r) {
         all(r);
         // With the high-water mark at the cap and no released layers, there is no layer left to
         // hand out.
         r.block->cap = 3;
         r.block->high_water = 3;
       },
       blocks(bc7, 8), "render unavailable: the compressed texture array is full (256 layers)"},
  };
  for (const Case& c : cases) {
    // Fresh resources for each case, so one arrangement (a full array, a fixed family) cannot leak
    // into the next.
    SceneMaterialResources resources = resources_on(gpu);
    c.arrange(resources);
    EXPECT_EQ(message_of(upsert(resources, gpu.device, AssetLease{1, 0}, c.texture)), c.message) << c.name;
    EXPECT_FALSE(resources.texture_handles.contains(AssetLease{1, 0})) << c.name;
  }
}

// A block handle here is 1040 + first mip x 256 + layer, where mip 0 of the array has side 1024. A
// side of 256 in layer 1 starts at mip 2 and gets 1040 + 512 + 1 = 1553. A side of 2048 is larger
// than the array, so its level 0 is left out and it starts at mip 0 like a 1024.
TEST(SceneTextureArrays, BlockTexturesTakeTheArrayMipsTheirSideFits) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  if (!gpu.device.has_feature(vesk_gpu::c::WGPUFeatureName::TextureCompressionBC))
    GTEST_SKIP() << "no BC textures here";
  SceneMaterialResources resources = resources_on(gpu);
  ASSERT_TRUE(resources.block);
  std::uint32_t rebuilds = 0;
  // Set after creation, so the counter sees only the rebuilds that the upserts cause.
  resources.hooks.rebuild_block_bind_group = [&] { ++rebuilds; };
  const tex::TextureFormat bc7{FK::Bc7RgbaUnorm};
  struct Case {
    std::uint32_t side;
    std::uint32_t handle;
  };
  // Opened before the first upload and popped after the last, so a validation error in any of the
  // copies, including those made while growing, is caught.
  gpu.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  // `layer` serves as the asset id and as the layer expected in the handle, which works because
  // new ids take layers in order from 0.
  for (std::uint32_t layer = 0;
       const Case& c : {Case{2048, 1040}, Case{256, 1040 + 2 * 256 + 1}, Case{4, 1040 + 8 * 256 + 2}, Case{1024, 1043},
                        Case{8, 1040 + 7 * 256 + 4}}) {
    ASSERT_TRUE(upsert(resources, gpu.device, AssetLease{layer, 0}, blocks(bc7, c.side))) << c.side;
    EXPECT_EQ(resources.texture_handles.at(AssetLease{layer, 0}), c.handle) << c.side;
    ++layer;
  }
  auto popped = vesk_gpu::block_on(gpu.device.pop_error_scope());
  ASSERT_TRUE(popped);
  // The outer result says whether the pop worked, the inner optional holds an error if one was
  // caught. The message is dereferenced only on failure, as gtest evaluates streamed operands only
  // then.
  EXPECT_FALSE(popped->has_value()) << (*popped)->message;
  // Four layers first, eight once a fifth arrives, the old layers copied across. Each array mip
  // holds the source level of its side: 2048's level 1 at mip 0, a 4 x 4's three levels at mips
  // 8, 9 and 10 (one block each).
  EXPECT_EQ(resources.block->capacity, 8u);
  struct Level {
    std::uint32_t mip, layer;
    std::uint8_t source_level;
  };
  // Mip 10 of layer 0 expects source level 11: the 2048 chain has 12 levels and is shifted by one,
  // so its 1 x 1 level fills the last mip with bytes of 12.
  for (const Level& l : {Level{0, 0, 1}, Level{10, 0, 11}, Level{2, 1, 0}, Level{8, 2, 0}, Level{9, 2, 1},
                         Level{10, 2, 2}, Level{7, 4, 0}}) {
    EXPECT_EQ(first_block(gpu, resources, l.mip, l.layer), std::vector<std::uint8_t>(16, l.source_level + 1))
        << l.mip << " " << l.layer;
  }
  // Layer 2 holds the 4 x 4 texture, which begins at mip 8. The mip above it was never written and
  // reads as zero.
  EXPECT_EQ(first_block(gpu, resources, 7, 2), std::vector<std::uint8_t>(16, 0));
  // One rebuild for the array of four layers and one for the array of eight.
  EXPECT_EQ(rebuilds, 2u);
  // The first accepted texture fixes the family; from then on the array takes no other.
  EXPECT_EQ(resources.block->family, BlockFamily::Bc7);
  // The bc7 data is linear: its handles join the linear set.
  EXPECT_TRUE(resources.table.linear_handles.contains(1040));
  // A new first mip of the same layer keeps the layer; releasing frees it for the next id.
  ASSERT_TRUE(upsert(resources, gpu.device, AssetLease{1, 0}, blocks(bc7, 512)));
  // A side of 512 starts at mip 1, so the handle becomes 1040 + 256 + 1 = 1297. It changes
  // although the layer stays 1, so a handle kept from before the upsert would name the wrong mip.
  EXPECT_EQ(resources.texture_handles.at(AssetLease{1, 0}), 1040 + 256 + 1u);
  EXPECT_TRUE(resources.block->free_layers.empty());
  release_texture_handle(resources, resources.texture_handles.at(AssetLease{1, 0}));
  ASSERT_TRUE(upsert(resources, gpu.device, AssetLease{9, 0}, blocks(bc7, 1024)));
  // Layer 1 again, now from mip 0: 1040 + 0 + 1.
  EXPECT_EQ(resources.texture_handles.at(AssetLease{9, 0}), 1041u);
}

// Two 8-byte blocks become two 16-byte blocks: the same eight alpha bytes go in front of each,
// followed by that block's colour bytes unchanged. The input counts from 1 to 16, so swapped or
// misplaced blocks would show.
TEST(SceneTextureArrays, Etc2Rgb8BlocksGainAnOpaqueAlphaBlock) {
  std::vector<std::uint8_t> colour(16);
  for (std::size_t i = 0; i < colour.size(); ++i) colour[i] = static_cast<std::uint8_t>(i + 1);
  const std::vector<std::uint8_t> widened = widen_etc2_rgb8_blocks(colour);
  const std::vector<std::uint8_t> want = {0xFF, 0x10, 0x92, 0x49, 0x24, 0x92, 0x49, 0x24, 1,    2,    3,
                                          4,    5,    6,    7,    8,    0xFF, 0x10, 0x92, 0x49, 0x24, 0x92,
                                          0x49, 0x24, 9,    10,   11,   12,   13,   14,   15,   16};
  EXPECT_EQ(widened, want);
}

TEST(SceneTextureArrays, AnEtc2Rgb8TextureIsStoredAsOpaqueEtc2Rgba8) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  if (!gpu.device.has_feature(vesk_gpu::c::WGPUFeatureName::TextureCompressionETC2)) GTEST_SKIP() << "no ETC2 here";
  SceneMaterialResources resources = resources_on(gpu);
  gpu.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  // The source has 8 bytes per block and the stored format 16, so each of the five levels has to
  // be widened before upload; an upload of the wrong size would land in the error scope.
  ASSERT_TRUE(upsert(resources, gpu.device, AssetLease{1, 0}, blocks({FK::Etc2Rgb8UnormSrgb}, 16)));
  auto popped = vesk_gpu::block_on(gpu.device.pop_error_scope());
  ASSERT_TRUE(popped);
  EXPECT_FALSE(popped->has_value());
  EXPECT_EQ(resources.block->family, BlockFamily::Etc2);
  // The sRGB source keeps its meaning through the widening, so its handle stays out of the linear
  // set.
  EXPECT_FALSE(resources.table.linear_handles.contains(resources.texture_handles.at(AssetLease{1, 0})));
}

TEST(SceneTextureArrays, UpsertsWaitForTheLinearColourPipelinesOfAHandleTurningLinear) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  SceneMaterialResources resources = resources_on(gpu);
  std::vector<std::uint32_t> asked;
  bool ready = false;
  // Stands in for the pipeline build: it notes the handle and returns a step that stays pending
  // until `ready` is set. Both lambdas refer to locals of this test, which outlive the upsert.
  resources.hooks.prepare_linear_colour_pipelines = [&](std::uint32_t handle) -> PendingStep {
    asked.push_back(handle);
    return [&](const vesk::Waker&) -> std::optional<std::expected<void, RenderError>> {
      if (!ready) return std::nullopt;
      return std::expected<void, RenderError>{};
    };
  };
  ASSERT_TRUE(upsert(resources, gpu.device, AssetLease{1, 0}, rgba8(1, 1, {1, 2, 3, 4})));
  EXPECT_TRUE(asked.empty());  // a new id has no materials to prepare
  auto linear = std::make_shared<tex::Texture>(*rgba8(1, 1, {1, 2, 3, 4}));
  linear->format = {FK::Rgba8Unorm};
  TextureUpsert running = upsert_texture_rgba8(resources, gpu.device, AssetLease{1, 0}, linear);
  EXPECT_FALSE(running.poll(vesk::Waker()).has_value());
  // The handle must not count as linear while the step is pending; the table changes only once the
  // pipelines are there.
  EXPECT_FALSE(resources.table.linear_handles.contains(1));
  ready = true;
  // The second poll resumes the same upsert. The single entry in `asked` below shows that the hook
  // is called once and its step is polled again, not restarted.
  auto answer = running.poll(vesk::Waker());
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(*answer);
  EXPECT_EQ(asked, std::vector<std::uint32_t>{1});
  EXPECT_TRUE(resources.table.linear_handles.contains(1));
  // The threadsafe style runs the death test in a newly started process instead of a bare fork,
  // which matters in a process where a GPU driver may have threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH((void)running.poll(vesk::Waker()), "polled after it finished");
}

// `first` and `last` pick a half-open range of destination texels, and each texel gets its list of
// source taps. When doubling, texel 0 has its centre at 0.5 x 2 / 4 = 0.25 in the source, a
// quarter left of the centre of source texel 0. Its taps are therefore -1 with 0.25, clamped to 0,
// and 0 with 0.75. The two taps are not merged. At equal lengths the centres coincide and one tap
// of weight 1 remains.
TEST(SceneTextureArrays, ResampleWeightsBoxMinifyAndInterpolateOtherwise) {
  struct Case {
    std::string name;
    std::uint64_t destination, source;
    std::uint64_t first, last;
    std::vector<std::vector<ResampleTap>> want;
  };
  const std::vector<Case> cases = {
      {"halving", 2, 4, 0, 2, {{{0, 0.5f}, {1, 0.5f}}, {{2, 0.5f}, {3, 0.5f}}}},
      {"a third", 1, 3, 0, 1, {{{0, 1.0f / 3}, {1, 1.0f / 3}, {2, 1.0f / 3}}}},
      {"doubling, clamped at the edges",
       4,
       2,
       0,
       4,
       {{{0, 0.25f}, {0, 0.75f}}, {{0, 0.75f}, {1, 0.25f}}, {{0, 0.25f}, {1, 0.75f}}, {{1, 0.75f}, {1, 0.25f}}}},
      {"same length, centres", 3, 3, 1, 3, {{{1, 1.0f}}, {{2, 1.0f}}}},
  };
  for (const Case& c : cases) {
    const auto taps =
        resample_weights(c.destination, c.source, static_cast<double>(c.source) / c.destination, c.first, c.last);
    // Fatal, because the loops below index the result and the wanted list together.
    ASSERT_EQ(taps.size(), c.want.size()) << c.name;
    for (std::size_t e = 0; e < taps.size(); ++e) {
      ASSERT_EQ(taps[e].size(), c.want[e].size()) << c.name << " " << e;
      for (std::size_t t = 0; t < taps[e].size(); ++t) {
        EXPECT_EQ(taps[e][t].source, c.want[e][t].source) << c.name << " " << e;
        EXPECT_NEAR(taps[e][t].weight, c.want[e][t].weight, 1e-6) << c.name << " " << e;
      }
    }
  }
}

TEST(SceneTextureArrays, AlbedoLayersPointSampleTheirSource) {
  // 2 x 1: the left half of the layer takes texel 0, the right half texel 1.
  const std::vector<std::uint8_t> two = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<std::uint8_t> layer = resample_to_albedo_layer(2, 1, two);
  ASSERT_EQ(layer.size(), kAlbedoLayerBytes);
  // The index is (row x 512 + column) x 4, the first byte of a texel. Column 255 maps to 255 x 2 /
  // 512, just under 1, so texel 0; column 256 maps to exactly 1. The row is free to choose, as the
  // source is one texel high.
  EXPECT_EQ(layer[(300 * 512 + 255) * 4], 1);
  EXPECT_EQ(layer[(300 * 512 + 256) * 4], 5);
  // Texels whose bytes lie past a short source are white.
  const std::vector<std::uint8_t> short_source = {1, 2, 3, 4};
  const std::vector<std::uint8_t> padded = resample_to_albedo_layer(2, 1, short_source);
  EXPECT_EQ(padded[0], 1);
  // The last column of row 0 falls in texel 1, whose four bytes the short source does not have.
  EXPECT_EQ(padded[(511) * 4], 0xFF);
}

// The first table varies the number of textures and the layers on offer, the second the side and
// what limits it.
TEST(SceneTextureArrays, DetailPlansFollowCountSideCapsAndBudget) {
  std::vector<tex::Texture> textures(20);
  for (tex::Texture& t : textures) t = *rgba8(4, 4, {0, 0, 0, 0});
  tex::Texture big = *rgba8(1, 1, {0, 0, 0, 0});
  // The pixels stay those of a 1 x 1 texture, so the plan must work from the dimensions without
  // reading the data.
  big.width = 3000;  // only the side matters to the plan
  big.height = 100;
  std::vector<const tex::Texture*> pointers;
  const DetailSizing roomy{.size_cap = 8192, .budget_bytes = 1ull << 40, .device_side = 8192, .device_layers = 256};
  struct Case {
    std::string name;
    std::size_t count;
    bool with_big;
    DetailSizing sizing;
    std::optional<DetailArrayReport> want;
  };
  // Bytes of one 4 x 4 layer with its mips: 64 + 16 + 4 = 84.
  const std::uint64_t chain4 = 4 * 4 * 4 + 2 * 2 * 4 + 4;
  // Six textures get 7 layers (588 bytes) and twelve get 13, but a single one still gets 4, and
  // twenty get no more than sixteen do. Where the device has six layers, six textures get 5. With
  // no layers, no size or no textures there is no plan at all.
  const std::vector<Case> cases = {
      {"six", 6, false, roomy, DetailArrayReport{7 * chain4, 4, 7, 4, DetailLimit::None}},
      {"twelve", 12, false, roomy, DetailArrayReport{13 * chain4, 4, 13, 4, DetailLimit::None}},
      {"sixteen", 16, false, roomy, DetailArrayReport{16 * chain4, 4, 16, 4, DetailLimit::None}},
      {"twenty", 20, false, roomy, DetailArrayReport{16 * chain4, 4, 16, 4, DetailLimit::None}},
      {"one", 1, false, roomy, DetailArrayReport{4 * chain4, 4, 4, 4, DetailLimit::None}},
      {"six on a device of six layers",
       6,
       false,
       {8192, 1ull << 40, 8192, 6},
       DetailArrayReport{5 * chain4, 4, 5, 4, DetailLimit::None}},
      {"no layers", 3, false, {8192, 1ull << 40, 8192, 0}, std::nullopt},
      {"no size", 3, false, {0, 1ull << 40, 8192, 16}, std::nullopt},
      {"none", 0, false, roomy, std::nullopt},
  };
  for (const Case& c : cases) {
    pointers.clear();
    for (std::size_t i = 0; i < c.count; ++i) pointers.push_back(&textures[i]);
    const auto planned = plan_detail_array(pointers, c.sizing);
    ASSERT_EQ(planned.has_value(), c.want.has_value()) << c.name;
    // The cases without a plan end here, since they have no report to compare.
    if (!planned) continue;
    EXPECT_EQ(planned->report, *c.want) << c.name;
    EXPECT_EQ(planned->plan, (DetailArrayPlan{c.want->side, c.want->layers})) << c.name;
  }
  // A largest side of 3000 asks for 4096, which the cap, the device or the budget may lower.
  struct SideCase {
    std::string name;
    DetailSizing sizing;
    std::uint32_t side;
    DetailLimit limit;
  };
  // The side stays a power of two, so a cap of 3000 gives 2048. The budget of 8 MiB gives 512:
  // four layers with mips take about 5.6 million bytes there and about 22 million at 1024.
  // Lowering for the budget stops at 128, even when that is still over it.
  for (const SideCase& c : {SideCase{"uncapped", roomy, 4096, DetailLimit::None},
                            SideCase{"size cap", {3000, 1ull << 40, 8192, 16}, 2048, DetailLimit::SizeCap},
                            SideCase{"device", {8192, 1ull << 40, 2048, 16}, 2048, DetailLimit::DeviceSide},
                            SideCase{"budget", {8192, 8 * 1024 * 1024, 8192, 16}, 512, DetailLimit::Budget},
                            SideCase{"tiny budget", {8192, 1, 8192, 16}, 128, DetailLimit::Budget}}) {
    const std::vector<const tex::Texture*> one = {&big};
    const auto planned = plan_detail_array(one, c.sizing);
    ASSERT_TRUE(planned) << c.name;
    EXPECT_EQ(planned->plan.side, c.side) << c.name;
    EXPECT_EQ(planned->report.limit, c.limit) << c.name;
    // The report keeps the side that was asked for, before rounding and limits, so a caller can
    // see how much was lost.
    EXPECT_EQ(planned->report.largest_requested, 3000u) << c.name;
  }
}

TEST(SceneTextureArrays, EvictableTexturesAreHeldByNothing) {
  const AssetLease id{3, 1};
  material::Material uses;
  uses.clearcoat.emplace();
  // The texture sits in a nested, optional part of the material, so a search through the top-level
  // slots alone would miss it.
  uses.clearcoat->normal_texture = material::MaterialTexture(id);
  const material::Material other;
  const std::vector<const material::Material*> none = {&other};
  // The material that uses the texture comes second, so the search has to go on past one that does
  // not.
  const std::vector<const material::Material*> using_it = {&other, &uses};
  // The one call in which nothing holds the texture. Each call below changes a single argument of
  // it, which shows that one hold is enough to keep the texture.
  EXPECT_TRUE(texture_evictable(id, {}, none, {}));
  EXPECT_FALSE(texture_evictable(id, {.strongly_held = true}, none, {}));
  EXPECT_FALSE(texture_evictable(id, {.pending = true}, none, {}));
  EXPECT_FALSE(texture_evictable(id, {}, using_it, {}));
  EXPECT_FALSE(texture_evictable(id, {}, none, {id}));
}

}  // namespace
