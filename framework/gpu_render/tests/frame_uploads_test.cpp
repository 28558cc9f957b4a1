/*
 * Runs the 2D layer's per-frame uploads on a Vulkan device and checks both the reported counts and
 * the resulting state. Glyph bitmaps go into small atlases, their instances are patched with the
 * place found, and the texels are read back to compare with the source bytes. Colour ramps and
 * clip records are followed over several calls on the same stores, because what a call uploads
 * depends on what earlier calls left there. The last test joins these in whole frames and counts
 * how often the layer has to drop its bind group.
 */
#include "framework/gpu_render/frame_uploads.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::shared_context;
using vesk_render_testing::wait_for_readback;

// Returns an empty vector after recording a failure; EXPECT is used because gtest's ASSERT macros
// need a function that returns void. The bytes come without row padding: a 16 x 16 texture of one
// byte per texel gives 256.
std::vector<std::uint8_t> read_texels(const GpuContext& context, const ImageTexture& texture, std::uint32_t bpt) {
  auto pending = gpu_readback_copy(context, {.texture = texture.texture,
                                             .width = texture.descriptor.width,
                                             .height = texture.descriptor.height,
                                             .bytes_per_texel = bpt});
  EXPECT_TRUE(pending);
  if (!pending) return {};
  auto bytes = wait_for_readback(*pending);
  EXPECT_TRUE(bytes);
  if (!bytes) return {};
  std::vector<std::uint8_t> out(bytes->size());
  std::memcpy(out.data(), bytes->data(), out.size());
  return out;
}

// A quad at (5, 6) gets a bitmap origin of (4, 4) in the last two values of p0. The first two
// values of p0, and p1, are placeholders that the patch overwrites.
UiInstance glyph_instance(std::uint32_t kind, std::array<float, 4> rect) {
  UiInstance instance;
  instance.kind[0] = kind;
  instance.rect = rect;
  instance.p0 = {0, 0, rect[0] - 1, rect[1] - 2};  // the glyph's bitmap starts left of and above the quad
  instance.p1 = {1, 1, 0, 0};
  return instance;
}

// Keys differ by id alone, so equal ids mean the same cached glyph.
GlyphKey glyph(std::uint32_t id) { return {.kind = 1, .face_key = 3, .id = id, .size_bits = GlyphKey::bits_of(14)}; }

TEST(FrameUploads, GlyphTexelsEqualTheRastersAndInstancesGetTheirPlace) {
  VESK_CONTEXT_OR_END(context, shared_context(vesk_gpu::Backend::vulkan));
  // The smallest atlases the rules give for a limit of 16: 16 x 16 with pages of 4.
  UiGlyphAtlases atlases = make_ui_glyph_atlases(context.device, 16, vesk_gpu::c::texture_usage::CopySrc);
  // A side of 16 split into pages of 4 gives 4 x 4 = 16 pages.
  ASSERT_EQ(atlases.glyphs.pages.size(), 16u);
  const std::vector<std::uint8_t> mask{10, 20, 30, 40, 50, 60};  // 3 x 2
  const std::vector<std::uint8_t> colour(2 * 2 * 4, 200);
  const std::vector<std::uint8_t> field(1 * 3 * 4, 77);
  int coverage_calls = 0;
  GlyphSources sources{
      .coverage = [&](const GlyphKey& k) -> std::optional<GlyphBitmap> {
        ++coverage_calls;
        if (k.id == 9) return GlyphBitmap{4, 1, std::vector<std::uint8_t>(4, 1)};  // a cell of 5 > the page side
        return GlyphBitmap{3, 2, mask};
      },
      .colour = [&](const GlyphKey&) -> std::optional<GlyphBitmap> { return GlyphBitmap{2, 2, colour}; },
      .field = [&](const MsdfKey&) -> std::optional<GlyphBitmap> { return GlyphBitmap{1, 3, field}; }};
  // The first two instances share one glyph, the next two use the colour and field atlases, and
  // the last asks for the glyph too wide for a page.
  std::vector<UiInstance> instances{glyph_instance(K_GLYPH, {5, 6, 8, 8}), glyph_instance(K_GLYPH, {1, 1, 4, 3}),
                                    glyph_instance(K_COLOR, {0, 0, 2, 2}), glyph_instance(K_MSDF, {0, 0, 9, 9}),
                                    glyph_instance(K_GLYPH, {0, 0, 4, 1})};
  // Each pair starts with the index of the instance to patch, followed by the key of its glyph.
  const std::vector<InstanceGlyph> glyphs{{0, glyph(1)}, {1, glyph(1)}, {2, glyph(2)}, {3, glyph(3)}, {4, glyph(9)}};
  const ResidencyStats stats = glyph_residency_and_patch(context.device, atlases, sources, instances, glyphs);
  // The two calls are for ids 1 and 9; a glyph that ends up without room is still rasterised,
  // since its size is known only from the bitmap.
  EXPECT_EQ(coverage_calls, 2);  // the key named twice is rasterised once
  EXPECT_EQ(stats.glyphs.glyphs_uploaded, 1u);
  EXPECT_EQ(stats.glyphs.glyphs_without_room, 1u);
  // The mask is 3 x 2 at one byte per texel, so 6 bytes; the colour glyph is 2 x 2 at four, so 16.
  EXPECT_EQ(stats.glyphs.bytes_uploaded, 6u);
  EXPECT_EQ(stats.colors.bytes_uploaded, 16u);
  EXPECT_EQ(stats.fields.glyphs_uploaded, 1u);
  // Coverage at (0, 0): p0 is the quad corner's offset into the bitmap plus the slot.
  EXPECT_EQ(instances[0].p0[0], 1.0f);
  EXPECT_EQ(instances[0].p0[1], 2.0f);
  // p1 started at 1, so the 0 shows that the patch wrote the field glyph's place.
  EXPECT_EQ(instances[3].p1[0], 0.0f);
  EXPECT_EQ(instances[4].rect, (std::array<float, 4>{0, 0, 0, 0}));  // no place: drawn as nothing

  // The atlas is 16 texels wide, so the mask's second row starts at index 16.
  const auto coverage_texels = read_texels(context, atlases.glyph_texture, 1);
  ASSERT_EQ(coverage_texels.size(), 256u);
  EXPECT_EQ((std::vector<std::uint8_t>{coverage_texels[0], coverage_texels[1], coverage_texels[2], coverage_texels[16],
                                       coverage_texels[17], coverage_texels[18]}),
            mask);
  const auto colour_texels = read_texels(context, atlases.color_texture, 4);
  EXPECT_EQ(std::vector<std::uint8_t>(colour_texels.begin(), colour_texels.begin() + 8), std::vector<std::uint8_t>(8, 200));
  const auto field_texels = read_texels(context, atlases.field_texture, 4);
  EXPECT_EQ(std::vector<std::uint8_t>(field_texels.begin(), field_texels.begin() + 4), std::vector<std::uint8_t>(4, 77));
}

// One store goes through 3, 4, 5 and 9 rows, so each step depends on the capacity and the uploaded
// rows left by the one before.
TEST(FrameUploads, RampRowsGrowByPowersOfTwoUpToTheLimit) {
  VESK_CONTEXT_OR_END(context, shared_context(vesk_gpu::Backend::vulkan));
  UiRampStore store;
  std::uint64_t generation = 0;
  store.rows.rows.resize(3);
  RampUpload first = upload_ramp_rows(context.device, store, 64, generation);
  EXPECT_TRUE(first.recreated);
  EXPECT_EQ(store.capacity, 4u);
  // Four rows still fit the capacity of 4, so the texture stays and only the new row 3 is sent.
  store.rows.rows.resize(4);
  RampUpload second = upload_ramp_rows(context.device, store, 64, generation);
  EXPECT_EQ(std::tie(second.first_row, second.row_count, second.recreated), std::tuple(3u, 1u, false));
  // A fifth row forces a texture of 8 rows. The new texture holds none of the old rows, so all
  // five are sent again from row 0.
  store.rows.rows.resize(5);
  RampUpload third = upload_ramp_rows(context.device, store, 64, generation);
  EXPECT_EQ(std::tie(third.first_row, third.row_count, third.recreated), std::tuple(0u, 5u, true));
  EXPECT_EQ(store.capacity, 8u);
  // The generation rose once for each of the two recreations and not for the partial upload
  // between them.
  EXPECT_EQ(generation, 2u);
  EXPECT_EQ(upload_ramp_rows(context.device, store, 64, generation).row_count, 0u);
  // Nine rows exceed the limit of 8 passed below, so the store is emptied instead of grown. The
  // index entry is added so that its clearing can be seen too.
  store.rows.rows.resize(9);
  store.rows.index[1] = 0;
  RampUpload over = upload_ramp_rows(context.device, store, 8, generation);
  EXPECT_TRUE(over.emptied);
  EXPECT_EQ(over.row_count, 0u);
  EXPECT_TRUE(store.rows.rows.empty());
  EXPECT_TRUE(store.rows.index.empty());
}

// The same layer is carried through all the frames, so the drop count is a running total: it rises
// when a bound resource is replaced, not when its contents change.
TEST(FrameUploads, ClipTableAndBindGroupDrops) {
  VESK_CONTEXT_OR_END(context, shared_context(vesk_gpu::Backend::vulkan));
  const vesk_gpu::Limits& limits = context.limits.device;
  UiGlyphAtlases atlases = make_ui_glyph_atlases(context.device, 16);
  UiRampStore ramps;
  ImageStores images;
  UiLayerResources layer = ui_layer_resources_new(context.device, limits, sizeof(UiInstance));
  std::vector<UiInstance> one(1);
  // The glyph sources are left empty because these frames name no glyphs.
  const auto frame = [&](std::span<UiInstance> instances, std::span<const ClipRecord> clips) {
    return ui_frame_uploads(context.device, limits, atlases, {}, ramps, images, layer,
                            {.instances = instances, .clips = clips});
  };
  FrameUploadReport plain = frame(one, {});
  EXPECT_FALSE(layer.clips.texture);  // no analytic clips: no table
  EXPECT_FALSE(plain.instances_reallocated);
  EXPECT_EQ(layer.bind_group_drops, 0u);

  // A record takes three texels, and 256 records fill one row. The 257th therefore gives one full
  // row and a partial one of 3 texels.
  std::vector<ClipRecord> clips(257);
  for (std::size_t i = 0; i < clips.size(); ++i) clips[i][0] = static_cast<float>(i);
  FrameUploadReport clipped = frame(one, clips);
  ASSERT_TRUE(layer.clips.texture);
  EXPECT_EQ(layer.clips.texture->descriptor.label, "ui-clips");
  EXPECT_TRUE(clipped.clips.created);
  EXPECT_EQ(std::tie(clipped.clips.full_rows, clipped.clips.partial_texels), std::tuple(1u, 3u));
  EXPECT_EQ(layer.bind_group_drops, 1u);  // the first clipped frame binds the real table

  // Unchanged clips are compared with the last upload and send nothing.
  FrameUploadReport same = frame(one, clips);
  EXPECT_EQ(std::tie(same.clips.full_rows, same.clips.partial_texels), std::tuple(0u, 0u));
  // Changing one value of the last record sends that record's three texels again.
  clips[256][11] = 1;
  EXPECT_EQ(frame(one, clips).clips.partial_texels, 3u);

  // Forty instances outgrow the buffer, and a bind group refers to one particular buffer, so it
  // must be made again. The count going from 1 to 2 also shows that the two frames before this
  // caused no drop.
  std::vector<UiInstance> many(40);
  FrameUploadReport grown = frame(many, clips);
  EXPECT_TRUE(grown.instances_reallocated);
  EXPECT_EQ(layer.bind_group_drops, 2u);

  ramps.rows.rows.resize(1);
  frame(many, clips);  // a new ramp texture changes the shared generation
  EXPECT_EQ(layer.bind_group_drops, 3u);
}

}  // namespace
