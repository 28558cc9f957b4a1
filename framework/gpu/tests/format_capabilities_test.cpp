/*
 * Compares the format capability table with hand-written feature lists, and then with the answers
 * of a real device. The device half asks the shared adapter for its features and its capabilities
 * per format, opens a separate device with those features, and creates small probe textures inside
 * validation error scopes. Table and device have to work from the same features, or a correct
 * table would seem wrong.
 */
#include "framework/gpu/format_capabilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/gpu/gpu.h"
#include "framework/gpu/tests/gpu_fixture.h"

namespace {

using namespace vesk_gpu;
namespace usage = c::texture_usage;

TEST(FormatCapabilities, FeaturesWidenTheGuaranteedTable) {
  using F = c::WGPUFeatureName;
  const TextureFormat bc1{FormatKind::bc1_rgba_unorm};
  const TextureFormat r32f{FormatKind::r32_float};
  const TextureFormat bgra{FormatKind::bgra8_unorm};
  // Without its compression feature a BC format has no usage at all, not merely a smaller set.
  EXPECT_EQ(format_capabilities(bc1, {}).usages, 0u);
  EXPECT_EQ(format_capabilities(bc1, {F::TextureCompressionBC}).usages,
            usage::CopySrc | usage::CopyDst | usage::TextureBinding);
  EXPECT_FALSE(format_capabilities(r32f, {}).filterable);
  EXPECT_TRUE(format_capabilities(r32f, {F::Float32Filterable}).filterable);
  EXPECT_FALSE(format_capabilities(r32f, {}).blendable);
  EXPECT_TRUE(format_capabilities(r32f, {F::Float32Blendable}).blendable);
  EXPECT_EQ(format_capabilities(bgra, {}).usages & usage::StorageBinding, 0u);
  EXPECT_NE(format_capabilities(bgra, {F::BGRA8UnormStorage}).usages & usage::StorageBinding, 0u);
  // The WebGPU ASTC feature covers only the unorm and sRGB variants, so an HDR format stays at 0
  // even with the feature on.
  EXPECT_EQ(format_capabilities(TextureFormat::astc_format(AstcBlock::b4x4, AstcChannel::hdr),
                                {F::TextureCompressionASTC})
                .usages,
            0u);
}

// What the table allows, Dawn accepts, and what it leaves out, Dawn refuses: each usage and the
// sample count 4 are tried on a texture of every format, on a device with the adapter's widening
// features.
TEST(FormatCapabilities, DawnAcceptsExactlyWhatTheTableAllows) {
  const auto& shared = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(shared);
  using F = c::WGPUFeatureName;
  auto features = shared->adapter.features_of({F::TextureCompressionBC, F::TextureCompressionETC2,
                                               F::TextureCompressionASTC, F::BGRA8UnormStorage,
                                               F::Float32Filterable, F::Float32Blendable});
  // The shared device is made without features, so the formats and usages that a feature unlocks
  // need a device of their own.
  auto gpu = vesk_gpu_testing::make_gpu(vesk_gpu_testing::first_backend(), features);
  ASSERT_TRUE(gpu) << gpu.error();
  const Device& device = gpu->device;

  const TextureFormat formats[] = {
      {FormatKind::r8_unorm},          {FormatKind::rg8_unorm},          {FormatKind::r16_float},
      {FormatKind::r32_float},         {FormatKind::r32_uint},           {FormatKind::rgba8_unorm},
      {FormatKind::rgba8_unorm_srgb},  {FormatKind::bgra8_unorm},        {FormatKind::bgra8_unorm_srgb},
      {FormatKind::rgb10a2_unorm},     {FormatKind::rgba16_float},       {FormatKind::rgba32_float},
      {FormatKind::rg32_float},        {FormatKind::rg16_float},         {FormatKind::r8_uint},
      {FormatKind::depth16_unorm},     {FormatKind::depth24_plus},       {FormatKind::depth24_plus_stencil8},
      {FormatKind::depth32_float},     {FormatKind::stencil8},           {FormatKind::bc1_rgba_unorm},
      {FormatKind::bc7_rgba_unorm_srgb}, {FormatKind::etc2_rgba8_unorm}, TextureFormat::astc_format(AstcBlock::b4x4,
                                                                                                    AstcChannel::unorm),
  };
  // Each probe pushes and pops one scope, so a refusal cannot leak into the next probe. The size
  // is 4x4 because the compressed formats listed have 4x4 blocks, and WebGPU wants whole blocks. A
  // failed pop also yields text, and so counts as refused.
  const auto accepted = [&device](c::WGPUTextureFormat format, c::WGPUFlags usage, std::uint32_t samples) {
    device.push_error_scope(ErrorFilter::validation);
    auto texture = device.create_texture({"capability probe", usage, 4, 4, format, samples});
    return vesk_gpu_testing::popped_error(device).empty();
  };
  for (const TextureFormat& format : formats) {
    const auto code = to_c(format);
    ASSERT_TRUE(code);
    SCOPED_TRACE("format " + std::to_string(static_cast<std::uint32_t>(*code)));
    const FormatCapabilities caps = shared->adapter.format_capabilities(format);
    // One usage bit at a time, so a mismatch points at a single table entry.
    for (c::WGPUFlags bit : {usage::TextureBinding, usage::RenderAttachment, usage::StorageBinding}) {
      EXPECT_EQ(accepted(*code, bit, 1), (caps.usages & bit) != 0) << "usage " << bit;
    }
    // WebGPU allows multisampled textures only with RenderAttachment, so other formats would be
    // refused whatever their sample counts say.
    if ((caps.usages & usage::RenderAttachment) != 0) {
      const bool four = std::ranges::find(caps.sample_counts, 4u) != caps.sample_counts.end();
      EXPECT_EQ(accepted(*code, usage::RenderAttachment, 4), four) << "4 samples";
    }
  }
}

}  // namespace
