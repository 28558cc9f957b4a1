// A multisampled attachment that lives only inside its render pass: where the adapter offers
// transient attachments, the device made with them accepts the usage, and the pass's resolve
// still delivers what was drawn even though the attachment itself is never stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu/tests/gpu_fixture.h"

namespace {

using namespace vesk_gpu;

TEST(GpuTransientAttachments, AClearedTransientPairResolvesItsColour) {
  // The shared device is used to reach an adapter and ask what it offers. The test then makes a
  // device of its own, because a feature has to be requested when the device is created.
  const auto& shared = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(shared);
  if (!shared->adapter.has_feature(c::WGPUFeatureName::TransientAttachments)) {
    GTEST_SKIP() << "this adapter offers no transient attachments";
  }
  auto gpu =
      vesk_gpu_testing::make_gpu(vesk_gpu_testing::first_backend(), {c::WGPUFeatureName::TransientAttachments});
  ASSERT_TRUE(gpu) << gpu.error();
  const Device& device = gpu->device;
  ASSERT_TRUE(device.has_feature(c::WGPUFeatureName::TransientAttachments));

  // WebGPU wants the row stride of a texture-to-buffer copy to be a multiple of 256. A row of 4
  // pixels at 4 bytes fills only 16 bytes of it, and the rest is padding.
  constexpr std::uint32_t side = 4, row_bytes = 256;
  device.push_error_scope(ErrorFilter::validation);
  auto transient = device.create_texture({.label = "transient colour",
                                          .usage = c::texture_usage::RenderAttachment |
                                                   c::texture_usage::TransientAttachment,
                                          .width = side,
                                          .height = side,
                                          .sample_count = 4});
  // The resolve target keeps the default sample count, as a resolve writes to a single-sampled
  // texture. CopySrc lets the result be copied out afterwards.
  auto resolved = device.create_texture({.label = "resolved colour",
                                         .usage = c::texture_usage::RenderAttachment | c::texture_usage::CopySrc,
                                         .width = side,
                                         .height = side});
  auto readback = device.create_buffer(
      {"transient readback", c::buffer_usage::MapRead | c::buffer_usage::CopyDst, row_bytes * side});
  ASSERT_TRUE(readback);
  auto encoder = device.create_command_encoder("transient");
  {
    // The pass draws nothing, so the clear supplies the colour. With store false the samples are
    // dropped at the end of the pass, and the resolved texture is the one place the colour
    // remains.
    const ColorAttachment colour{.view = create_view(transient),
                                 .resolve_target = create_view(resolved),
                                 .clear = ClearColor{0, 1, 0, 1},
                                 .store = false};
    RenderPass pass = encoder.begin_render_pass("transient", std::span(&colour, 1), std::nullopt);
  }
  encoder.copy_texture_to_buffer(resolved, *readback, row_bytes, side, side);
  device.submit_one(encoder.finish("transient"));
  // The scope was pushed before the textures were made, so an empty result covers creation,
  // encoding and submission together.
  ASSERT_EQ(vesk_gpu_testing::popped_error(device), "");
  auto bytes = vesk_gpu_testing::read_buffer(device, *readback, row_bytes * side);
  ASSERT_TRUE(bytes) << bytes.error();
  // Reads the first pixel only. Its clear colour 0, 1, 0, 1 becomes 0, 255, 0, 255 in 8-bit
  // channels.
  const std::vector<int> pixel{int((*bytes)[0]), int((*bytes)[1]), int((*bytes)[2]), int((*bytes)[3])};
  EXPECT_EQ(pixel, (std::vector<int>{0, 255, 0, 255}));
}

}  // namespace
