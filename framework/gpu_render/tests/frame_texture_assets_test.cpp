// The frame's texture uploads on lavapipe: an object uploads once, a new object under the id
// keeps its handle, and only textures every material samples Linear go to the detail array.
#include "framework/gpu_render/frame_renderer/frame_texture_assets.h"

#include <gtest/gtest.h>

#include "framework/gpu_render/tests/render_gpu.h"

namespace frame_texture_assets_test {

using namespace vesk_render;
namespace tex = vesk_assets::texture;
using HeldTexture = scene::HeldAsset<tex::Texture>;

// A 1 x 1 opaque grey texture. Two calls give two distinct objects even for equal values, which
// lets a test put a new object under an old id.
std::shared_ptr<const tex::Texture> pixel(std::uint8_t value) {
  auto made = std::make_shared<tex::Texture>();
  made->format = {tex::TextureFormat::Kind::Rgba8UnormSrgb};
  made->width = 1;
  made->height = 1;
  made->levels.push_back({value, value, value, 255});
  return made;
}

// A material whose base colour samples the given texture with the given filter, the input from
// which the sampling usage is worked out.
std::shared_ptr<const material::Material> naming(AssetLease texture, material::TextureSampling filter) {
  auto made = std::make_shared<material::Material>();
  made->base_color_texture = material::MaterialTexture(texture, 0, {}, filter);
  return made;
}

// Polls once and turns a pending answer into an error, so these tests also require the uploads to
// finish on their first poll.
std::expected<void, RenderError> run(FrameTextureUploads uploads) {
  auto answer = uploads.poll(vesk::Waker());
  if (!answer) return std::unexpected(RenderError(TexturePending{}));
  return *answer;
}

// Sets the detail plan by hand to two layers of side 4, so a third detail texture finds no free
// layer.
SceneMaterialResources detail_resources(const GpuContext& gpu) {
  SceneMaterialResources resources = SceneMaterialResources::create(gpu.device, 2048, 1, {});
  resources.detail.plan = DetailArraySizing{.plan = {.side = 4, .layers = 2}, .report = {}};
  return resources;
}

// Three runs over one lease record: a first upload, the same object again, then another object
// under the same id.
TEST(FrameTextureAssets, AnObjectUploadsOnceAndANewOneUnderTheIdKeepsItsHandle) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  SceneMaterialResources resources = SceneMaterialResources::create(gpu.device, 2048, 1, {});
  FrameAssetLeases leases;
  const AssetLease id{4, 1};
  std::vector<HeldTexture> textures{{id, pixel(10)}};
  ASSERT_TRUE(run(FrameTextureUploads(resources, gpu.device, leases, textures, {})));
  const std::uint32_t handle = resources.texture_handles.at(id);
  // Released behind its back, the same object is not uploaded again.
  resources.texture_handles.erase(id);
  // With the handle erased, a repeated upload would have to put one back, so its absence
  // afterwards shows that the lease record stopped the work.
  ASSERT_TRUE(run(FrameTextureUploads(resources, gpu.device, leases, textures, {})));
  EXPECT_FALSE(resources.texture_handles.contains(id)) << "the same object uploads once";
  // The handle goes back first, so that the next upload finds an existing layer to keep.
  resources.texture_handles[id] = handle;
  textures[0].asset = pixel(20);
  ASSERT_TRUE(run(FrameTextureUploads(resources, gpu.device, leases, textures, {})));
  EXPECT_EQ(resources.texture_handles.at(id), handle) << "a new object under the id keeps its layer";
  // The record now holds the new object, so a later frame with it would count as current.
  EXPECT_TRUE(lease_is_current(leases.textures, id, textures[0].asset));
}

// Three textures cover the cases: one sampled with both filters, one with Linear alone, and one
// that no material names.
TEST(FrameTextureAssets, OnlyTexturesSampledLinearEverywhereGoToTheDetailArray) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  // The frame plans the detail array from its linear-only textures.
  SceneTextureCaps caps;
  // Unlike the test below, which sets its plan by hand, this one gives only the sizing limits and
  // leaves the layer plan to the uploads.
  caps.detail = DetailSizing{.size_cap = 64, .budget_bytes = 1u << 20, .device_side = 2048, .device_layers = 16};
  SceneMaterialResources resources = SceneMaterialResources::create(gpu.device, 2048, 1, caps);
  FrameAssetLeases leases;
  const AssetLease mixed{5, 1}, linear{6, 1}, unnamed{7, 1};
  const std::vector<scene::HeldAsset<material::Material>> materials{
      {AssetLease{20, 1}, naming(mixed, material::TextureSampling::Linear)},
      {AssetLease{21, 1}, naming(mixed, material::TextureSampling::Nearest)},
      {AssetLease{22, 1}, naming(linear, material::TextureSampling::Linear)}};
  // The unnamed texture has no entry in the usage, and it must end up in the albedo array like the
  // mixed one.
  const std::vector<HeldTexture> textures{{mixed, pixel(1)}, {linear, pixel(2)}, {unnamed, pixel(3)}};
  ASSERT_TRUE(run(FrameTextureUploads(resources, gpu.device, leases, textures, texture_sampling_usage(materials))));
  EXPECT_LT(resources.texture_handles.at(mixed), kDetailHandleBase) << "Linear and Nearest: the albedo array";
  // The first detail layer has the base value itself as its handle; handles below the base belong
  // to the albedo array.
  EXPECT_EQ(resources.texture_handles.at(linear), kDetailHandleBase);
  EXPECT_LT(resources.texture_handles.at(unnamed), kDetailHandleBase);
  EXPECT_EQ(leases.textures.size(), 3u);
  // A texture kept out of the detail array by its sampling is not a miss; a miss counts one that
  // wanted a layer and found none.
  EXPECT_EQ(resources.detail.misses, 0u);
}

TEST(FrameTextureAssets, TheWhiteTextureNeverTakesTheDetailPathAndFullLayersCountAMiss) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  SceneMaterialResources resources = detail_resources(gpu);
  // The last argument asks for the detail path, and the white texture is refused even so.
  MaterialTextureUpsert white = upsert_material_texture(resources, gpu.device, kWhiteTexture, pixel(1), true);
  auto refused = white.poll(vesk::Waker());
  // The first half checks that the answer is ready, the second that it holds an error.
  ASSERT_TRUE(refused && !*refused);
  EXPECT_EQ(to_string(refused->error()),
            "render backend: upsert_material_texture: the built-in white texture cannot be replaced");

  // Ids 30 and 31 take the two layers, with handles base and base + 1. Id 32 finds both in use,
  // still succeeds through the albedo array and raises the miss count to 1.
  for (std::uint32_t i = 0; i < 3; ++i) {
    MaterialTextureUpsert upsert = upsert_material_texture(resources, gpu.device, AssetLease{30 + i, 1}, pixel(5), true);
    auto answer = upsert.poll(vesk::Waker());
    ASSERT_TRUE(answer && *answer);
  }
  EXPECT_EQ(resources.texture_handles.at(AssetLease{30, 1}), kDetailHandleBase);
  EXPECT_EQ(resources.texture_handles.at(AssetLease{31, 1}), kDetailHandleBase + 1);
  EXPECT_LT(resources.texture_handles.at(AssetLease{32, 1}), kDetailHandleBase) << "both layers in use";
  EXPECT_EQ(resources.detail.misses, 1u);
  // Uploaded again, a detail texture stays in its layer.
  MaterialTextureUpsert again = upsert_material_texture(resources, gpu.device, AssetLease{31, 1}, pixel(6), true);
  ASSERT_TRUE(again.poll(vesk::Waker()));
  EXPECT_EQ(resources.texture_handles.at(AssetLease{31, 1}), kDetailHandleBase + 1);
}

}  // namespace frame_texture_assets_test
