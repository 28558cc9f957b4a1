#include "framework/gpu_render/growable_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;

TEST(DiffRanges, ChangedChunksMergeWhenCloserThan512Bytes) {
  const std::vector<std::byte> old_contents(2048, std::byte{1});
  const auto changed_at = [&](std::vector<std::size_t> offsets) {
    std::vector<std::byte> contents = old_contents;
    for (std::size_t offset : offsets) contents[offset] = std::byte{2};
    return diff_ranges(old_contents, contents);
  };
  EXPECT_EQ(changed_at({}), std::vector<ByteRange>{});
  EXPECT_EQ(changed_at({0, 300}), (std::vector<ByteRange>{{0, 320}}));
  EXPECT_EQ(changed_at({0, 1000}), (std::vector<ByteRange>{{0, 64}, {960, 64}}));
  EXPECT_EQ(changed_at({0, 575}), (std::vector<ByteRange>{{0, 576}}));  // 448 bytes apart
  EXPECT_EQ(changed_at({0, 576}), (std::vector<ByteRange>{{0, 64}, {576, 64}}));  // 512 apart
  // An empty or shorter mirror counts every chunk it does not cover as changed.
  EXPECT_EQ(diff_ranges({}, old_contents), (std::vector<ByteRange>{{0, 2048}}));
  const std::vector<std::byte> longer(2100, std::byte{1});
  EXPECT_EQ(diff_ranges(old_contents, longer), (std::vector<ByteRange>{{2048, 52}}));
}

TEST(GrowableBuffer, GrowsToTheNextPowerOfTwoWithinTheLimits) {
  VESK_CONTEXT_OR_END(context, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  const std::vector<std::byte> bytes(100, std::byte{3});
  GrowableBuffer buffer("test-vertices", c::buffer_usage::Vertex | c::buffer_usage::CopyDst);
  EXPECT_TRUE(buffer.write(context.device, context.limits.device, 0, bytes));
  EXPECT_EQ(buffer.size(), 128u);
  EXPECT_FALSE(buffer.write(context.device, context.limits.device, 100, std::span(bytes).first(28)));
  EXPECT_EQ(buffer.size(), 128u);
  buffer.reserve(context.device, context.limits.device, 129);
  EXPECT_EQ(buffer.size(), 256u);

  // A storage buffer stops at the storage binding limit, or at the needed size above it.
  vesk_gpu::Limits limits = context.limits.device;
  limits.max_storage_buffer_binding_size = 192;
  GrowableBuffer storage("test-storage", c::buffer_usage::Storage | c::buffer_usage::CopyDst);
  EXPECT_TRUE(storage.write(context.device, limits, 0, std::span(bytes).first(72)));
  EXPECT_EQ(storage.size(), 128u);
  EXPECT_TRUE(storage.write(context.device, limits, 80, bytes));
  EXPECT_EQ(storage.size(), 192u);
  EXPECT_TRUE(storage.write(context.device, limits, 192, bytes));
  EXPECT_EQ(storage.size(), 292u);
  // Other usages are bounded by the buffer size limit only.
  GrowableBuffer vertices("test-vertices", c::buffer_usage::Vertex | c::buffer_usage::CopyDst);
  EXPECT_TRUE(vertices.write(context.device, limits, 80, bytes));
  EXPECT_EQ(vertices.size(), 256u);
  EXPECT_TRUE(take_gpu_faults(context, true));
}

TEST(GrowableBuffer, UploadDiffWritesOnlyWhatChanged) {
  VESK_CONTEXT_OR_END(context, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  std::vector<std::byte> table(1200);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = std::byte(i);
  GrowableBuffer buffer("test-table", c::buffer_usage::CopySrc | c::buffer_usage::CopyDst);
  EXPECT_EQ(buffer.upload_diff(context.device, table), 1200u);
  EXPECT_EQ(buffer.size(), 2048u);
  EXPECT_EQ(buffer.upload_diff(context.device, table), 0u);
  table[0] = std::byte{0xff};
  table[1000] = std::byte{0xfe};
  EXPECT_EQ(buffer.upload_diff(context.device, table), 128u);
  EXPECT_EQ(buffer.upload_diff(context.device, {}), 0u);
  // What the buffer holds is the table, read back.
  EXPECT_EQ(buffer.upload_diff(context.device, table), 1200u);  // the emptied mirror covers nothing
  auto pending = gpu_readback_buffer(context, buffer.buffer(), buffer.size(), table.size());
  ASSERT_TRUE(pending) << to_string(pending.error());
  auto read = vesk_render_testing::wait_for_readback(*pending);
  ASSERT_TRUE(read) << to_string(read.error());
  EXPECT_EQ(*read, table);
}

// Queue writes of a length off a 4-byte word are refused by the device, so a table whose length
// is not a multiple of 4 must still reach the buffer whole, whether it is written at first or
// only its short last chunk changed.
TEST(GrowableBuffer, UploadDiffOfContentsOffAWordReachesTheBuffer) {
  VESK_CONTEXT_OR_END(context, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  ASSERT_TRUE(take_gpu_faults(context, true));
  struct Case {
    std::size_t length;
    std::size_t changed_at;  // a byte changed before the second upload
    std::uint64_t second_written;
  };
  for (const Case& c : std::vector<Case>{{1, 0, 1}, {3, 2, 3}, {6, 5, 6}, {1202, 1201, 50}, {1199, 3, 64}}) {
    SCOPED_TRACE(c.length);
    std::vector<std::byte> table(c.length);
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = std::byte(i * 7 + 1);
    GrowableBuffer buffer("test-table", c::buffer_usage::CopySrc | c::buffer_usage::CopyDst);
    EXPECT_EQ(buffer.upload_diff(context.device, table), c.length);
    EXPECT_GE(buffer.size(), (c.length + 3) / 4 * 4);
    table[c.changed_at] = std::byte{0xee};
    EXPECT_EQ(buffer.upload_diff(context.device, table), c.second_written);
    auto pending = gpu_readback_buffer(context, buffer.buffer(), buffer.size(), table.size());
    ASSERT_TRUE(pending) << to_string(pending.error());
    auto read = vesk_render_testing::wait_for_readback(*pending);
    ASSERT_TRUE(read) << to_string(read.error());
    EXPECT_EQ(*read, table);
    const auto faults = take_gpu_faults(context, true);
    EXPECT_TRUE(faults) << to_string(faults.error());
  }
}

}  // namespace
