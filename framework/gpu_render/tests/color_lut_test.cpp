/*
 * Checks color LUTs from their entry list to the texture: which sizes and lists are refused, the
 * order and rounding of the uploaded texels, and when a frame's sync makes a texture or uploads
 * again. Validation and the identity list need no device, the texel test reads back from Vulkan,
 * and the sync tests count calls on the Null device. The sync tests share one ColorLutTables per
 * test, so each sync() starts from what the earlier ones left, and the order of the calls within a
 * test matters.
 */
#include "framework/gpu_render/color_lut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace {

using namespace vesk_render;

namespace c = vesk_gpu::c;
using vesk_render_testing::binary16_value;
using vesk_render_testing::shared_context;
using vesk_render_testing::Texel;
using vesk_render_testing::texels_of;

// Turns success into a text as well, so a case that must pass and one that must fail go through
// the same string comparison.
std::string failure_of(const std::expected<void, RenderError>& result) {
  return result ? std::string("no error") : to_string(result.error());
}

// Each call makes a list of its own, so two calls with the same arguments give equal contents at
// different addresses. The sync tests rely on that to tell identity from equality.
LutEntries shared_entries(std::uint32_t size, float value = 0.5f) {
  return std::make_shared<const std::vector<LutEntry>>(std::size_t{size} * size * size, LutEntry{value, value, value});
}

// The size is judged before the count: sizes 0 and 1 come with exactly size^3 entries and 129 with
// none, yet all three report the size. Size 4 needs 64 entries, so 63 and 65 bracket it, and 64
// with one bad component fails with the same text although its count is right.
TEST(ColorLutValidation, SizeEntryCountAndFiniteness) {
  struct Case {
    std::uint32_t size;
    std::size_t count;
    float poison;  // put into one component when not 0
    std::string failure;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {1, 1, 0, "render backend: color LUT size must be in 2..=128, got 1"},
      {129, 0, 0, "render backend: color LUT size must be in 2..=128, got 129"},
      {0, 0, 0, "render backend: color LUT size must be in 2..=128, got 0"},
      {2, 8, 0, "no error"},
      {128, 128 * 128 * 128, 0, "no error"},
      {4, 63, 0, "render backend: a 4^3 color LUT needs 64 finite RGB entries, got 63"},
      {4, 65, 0, "render backend: a 4^3 color LUT needs 64 finite RGB entries, got 65"},
      {4, 64, nan, "render backend: a 4^3 color LUT needs 64 finite RGB entries, got 64"},
      {4, 64, -inf, "render backend: a 4^3 color LUT needs 64 finite RGB entries, got 64"},
  };
  for (const Case& test : cases) {
    std::vector<LutEntry> entries(test.count, LutEntry{0.25f, 0.5f, 1.0f});
    // NaN compares unequal to 0, so the NaN case gets its poison too. Index 17 exists because only
    // the cases with 64 entries carry one.
    if (test.poison != 0) entries[17][2] = test.poison;
    const auto result = validate_color_lut(test.size, entries);
    EXPECT_EQ(failure_of(result), test.failure) << test.size << " / " << test.count;
    if (!result) {
      ASSERT_TRUE(std::holds_alternative<vesk_render::Backend>(result.error()));
      EXPECT_EQ(std::get<vesk_render::Backend>(result.error()).operation, "color_lut");
    }
  }
}

TEST(ColorLutTexels, IdentityCornersRedFastest) {
  const std::vector<LutEntry> corners = identity_color_lut_entries(2);
  const std::vector<LutEntry> want = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                      {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  EXPECT_EQ(corners, want);
  // Red runs fastest, then green, then blue, so entry 5 of a size 3 list is 2 + 3 * 1 + 9 * 0, and
  // each step is worth 1 / (3 - 1) = 0.5.
  EXPECT_EQ(identity_color_lut_entries(3)[5], (LutEntry{1.0f, 0.5f, 0.0f}));  // red 2, green 1, blue 0
}

// The upload's layout and rounding, read back from a 3D texture of the LUT's format that also
// allows copies out (the LUT texture itself is copy-destination and texture-binding only).
TEST(ColorLutTexels, UploadedTexelsAreTheBinary16ValuesInEntryOrder) {
  const auto& made = shared_context(vesk_gpu::Backend::vulkan);
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& context = **made;
  std::vector<LutEntry> entries = identity_color_lut_entries(2);
  // Binary16 steps by 1/1024 just above 1, so both sums lie halfway between two values: 1 + 1/2048
  // goes down to 1 and 1 + 3/2048 goes up to 1 + 2/1024, which is 0x3C02.
  entries[1] = {1.0f + 1.0f / 2048.0f, 1.0f + 3.0f / 2048.0f, 0.1f};  // ties to even: down, up; 0.1 is inexact
  // 65504 is the largest finite binary16 value and must survive unchanged. Subnormals are
  // multiples of 2^-24, about 5.96e-8, so 1.0e-7 is 1.68 of them and rounds to 2, hence 0x0002.
  entries[6] = {-2.0f, 65504.0f, 1.0e-7f};                           // a subnormal result
  const auto texture = context.device.create_texture({.label = "lut-probe",
                                                      .usage = c::texture_usage::CopyDst | c::texture_usage::CopySrc,
                                                      .width = 2,
                                                      .height = 2,
                                                      .format = c::WGPUTextureFormat::RGBA16Float,
                                                      .depth_or_array_layers = 2,
                                                      .dimension = c::WGPUTextureDimension::D3});
  upload_color_lut(context.device, texture, 2, entries);
  const std::vector<Texel> texels = texels_of(context, texture, c::WGPUTextureFormat::RGBA16Float, 2, 2, 2);
  ASSERT_EQ(texels.size(), 8u);
  // The entries carry no alpha; the upload has to fill it with 1.
  const std::vector<Texel> want = {
      {0, 0, 0, 1},
      {1.0f, binary16_value(0x3C02), binary16_value(0x2E66), 1},
      {0, 1, 0, 1},
      {1, 1, 0, 1},
      {0, 0, 1, 1},
      {1, 0, 1, 1},
      {-2.0f, 65504.0f, binary16_value(0x0002), 1},
      {1, 1, 1, 1},
  };
  for (std::size_t i = 0; i < 8; ++i) {
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(texels[i][k], want[i][k]) << "texel " << i << ", channel " << k;
  }
}

// The sync on the Null device, counting the textures it makes and the uploads it writes.
class ColorLutSync : public vesk_render_testing::ScriptedNullContext {
 protected:
  // The device table takes plain function pointers, so the hook is static and what it saw has to
  // be static too.
  static inline c::WGPUTextureDescriptor last_texture{};
  static inline std::string last_label;
  static c::WGPUTexture create_texture(c::WGPUDevice device, const c::WGPUTextureDescriptor* d) {
    last_texture = *d;
    // The descriptor's copy still points at the caller's label, which need not outlive the call,
    // so the characters are copied out.
    last_label.assign(d->label.data, d->label.length);
    return vesk_gpu::ScriptedTable::active().real().device_create_texture(device, d);
  }
  void script_entries(vesk_gpu::EntryTable& scripted) override { scripted.device_create_texture = &create_texture; }

  struct Counts {
    std::size_t textures;
    std::size_t uploads;
    bool operator==(const Counts&) const = default;
  };
  // What one frame's sync made, and its result.
  Counts sync(std::vector<ColorLutRequest> requests, std::string expected_failure = "no error") {
    // The script's counts run on from set-up and earlier syncs, so the difference across the call
    // is what this one sync did.
    const std::size_t textures = script->count("wgpuDeviceCreateTexture");
    const std::size_t uploads = script->count("wgpuQueueWriteTexture");
    EXPECT_EQ(failure_of(sync_color_luts(*context, tables, requests)), expected_failure);
    return {script->count("wgpuDeviceCreateTexture") - textures, script->count("wgpuQueueWriteTexture") - uploads};
  }

  ColorLutTables tables;
};

// Follows one LUT id through three changes. The shared pointer decides whether to upload and the
// size decides whether the texture can be kept, while the slot stays 1 throughout, so whatever
// refers to the slot stays valid when the texture behind it is replaced.
TEST_F(ColorLutSync, IdentityOfTheListDecidesAndSizeDecidesTheTexture) {
  if (!set_up()) return;
  EXPECT_EQ(tables.next_slot, 1u);
  const LutEntries first = shared_entries(16);
  EXPECT_EQ(sync({{7, first, 16}}), (Counts{1, 1}));
  EXPECT_EQ(last_texture.dimension, c::WGPUTextureDimension::D3);
  EXPECT_EQ(last_texture.format, c::WGPUTextureFormat::RGBA16Float);
  EXPECT_EQ(last_texture.usage, c::texture_usage::CopyDst | c::texture_usage::TextureBinding);
  EXPECT_EQ(last_texture.size.width, 16u);
  EXPECT_EQ(last_texture.size.height, 16u);
  EXPECT_EQ(last_texture.size.depthOrArrayLayers, 16u);
  EXPECT_EQ(last_texture.mipLevelCount, 1u);
  EXPECT_EQ(last_label, "color-lut");
  ASSERT_EQ(tables.lut_textures.size(), 1u);
  ASSERT_TRUE(tables.frame_luts.contains(7));
  EXPECT_EQ(tables.frame_luts.at(7).slot, 1u);
  // 16 * 16 * 16 entries.
  EXPECT_EQ(tables.frame_luts.at(7).entry_count, 4096u);
  EXPECT_EQ(tables.next_slot, 2u);
  const c::WGPUTexture texture16 = tables.lut_textures.at(1).texture.get();

  // The same shared list: nothing. An equal list that is another list: uploaded again, in place.
  EXPECT_EQ(sync({{7, first, 16}}), (Counts{0, 0}));
  const LutEntries equal = shared_entries(16);
  EXPECT_EQ(sync({{7, equal, 16}}), (Counts{0, 1}));
  EXPECT_EQ(tables.lut_textures.at(1).texture.get(), texture16);
  // Shared pointers compare by address, so this shows the new list was recorded and not merely
  // found equal to the old one.
  EXPECT_EQ(tables.frame_luts.at(7).entries, equal);

  // Another size: a new texture in the same slot.
  const LutEntries bigger = shared_entries(32, 0.25f);
  EXPECT_EQ(sync({{7, bigger, 32}}), (Counts{1, 1}));
  ASSERT_EQ(tables.lut_textures.size(), 1u);
  EXPECT_NE(tables.lut_textures.at(1).texture.get(), texture16);
  EXPECT_EQ(tables.lut_textures.at(1).size, 32u);
  EXPECT_EQ(tables.frame_luts.at(7).slot, 1u);
  EXPECT_EQ(tables.frame_luts.at(7).size, 32u);
  EXPECT_EQ(tables.next_slot, 2u);
}

// A sync applies its requests in order and stops at the first failure without undoing those before
// it. The first part fails in validation, the second in updating a LUT whose texture is gone.
TEST_F(ColorLutSync, FailuresKeepEarlierRequestsAndTheirOwnEntry) {
  if (!set_up()) return;
  const LutEntries two = shared_entries(2);
  // The second request is invalid: the first stays applied, the third is never reached.
  EXPECT_EQ(sync({{1, two, 2}, {2, shared_entries(1), 1}, {3, two, 2}},
                 "render backend: color LUT size must be in 2..=128, got 1"),
            (Counts{1, 1}));
  EXPECT_TRUE(tables.frame_luts.contains(1));
  EXPECT_FALSE(tables.frame_luts.contains(2));
  EXPECT_FALSE(tables.frame_luts.contains(3));
  // The refused request took no slot; the next new LUT gets 2.
  EXPECT_EQ(tables.next_slot, 2u);

  // Three LUTs; the third's texture goes missing, then its entries change.
  EXPECT_EQ(sync({{2, two, 2}, {3, two, 2}}), (Counts{2, 2}));
  ASSERT_EQ(tables.frame_luts.at(3).slot, 3u);
  // lut_textures is keyed by slot, not by id; here both are 3. The size stays 2, so the sync takes
  // the update path and finds no texture to write to.
  tables.lut_textures.erase(3);
  const LutEntries changed = shared_entries(2, 0.75f);
  const std::vector<ColorLutRequest> frame = {{3, changed, 2}};
  const auto result = sync_color_luts(*context, tables, frame);
  ASSERT_FALSE(result);
  EXPECT_EQ(to_string(result.error()),
            "render backend: color LUT 3 is not registered; register it with this presenter before updating it");
  EXPECT_EQ(std::get<vesk_render::Backend>(result.error()).operation, "update_color_lut");
  // The record keeps the old list, so it never claims an upload that did not happen.
  EXPECT_EQ(tables.frame_luts.at(3).entries, two);
  EXPECT_EQ(tables.frame_luts.at(3).slot, 3u);
}

}  // namespace
