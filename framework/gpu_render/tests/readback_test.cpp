/*
 * Copies GPU buffers and textures back to the CPU and checks the row layout, the refusals, the
 * bytes and the asynchronous completion. A copy call returns a pending readback; mapping it yields
 * nothing until the device has reported the map, then yields the bytes or an error a single time.
 * The byte comparisons run on Vulkan, while the completion tests use a scripted Null device whose
 * map answer is held back in static state until the test releases it.
 */
#include "framework/gpu_render/readback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_gpu::Backend;
using vesk_gpu::ScriptedTable;
namespace c = vesk_gpu::c;
using vesk_render_testing::shared_context;
using vesk_render_testing::text;
using vesk_render_testing::wait_for_readback;

// WebGPU wants the rows of a texture-to-buffer copy at multiples of 256 bytes. At 4 bytes per
// texel, 100 texels are 400 bytes and pad to 512, while 64 texels are exactly 256 and get no
// padding. Layers stack as further rows: 4 rows in 3 layers make 12.
TEST(Readback, RowsArePaddedTo256Bytes) {
  struct Case {
    std::uint32_t width, height, layers;
    ReadbackLayout layout;
  };
  const Case cases[] = {
      {100, 3, 1, {400, 512, 3}},
      {64, 2, 1, {256, 256, 2}},
      {1, 5, 0, {4, 256, 5}},  // 0 layers is one layer
      {10, 4, 3, {40, 256, 12}},
  };
  for (const Case& c : cases) {
    auto layout = readback_layout(c.width, c.height, c.layers, 4);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->row_bytes, c.layout.row_bytes) << c.width;
    EXPECT_EQ(layout->padded_row_bytes, c.layout.padded_row_bytes) << c.width;
    EXPECT_EQ(layout->rows, c.layout.rows) << c.width;
  }
}

// The last layout has 2^30 texels of 16 bytes, or 2^34 bytes per row. In 32 bits that product
// would wrap to 0 and look harmless, so it has to be formed in a wider type. The limit in the
// message, 4294967040, is 2^32 - 256, the largest multiple of 256 that 32 bits hold.
TEST(Readback, RequestsThatWouldReadOutsideTheBufferAreRefused) {
  const std::pair<std::expected<ReadbackLayout, RenderError>, std::string> layouts[] = {
      {readback_layout(0, 4, 1, 4), "render backend: readback width 0: a readback needs at least one texel per row"},
      {readback_layout(4, 4, 1, 0),
       "render backend: readback bytes per texel 0: a readback needs at least one byte per texel"},
      {readback_layout(0x40000000, 1, 1, 16),
       "render backend: readback row of 17179869184 bytes: rows are at most 4294967040 bytes"},
  };
  for (const auto& [layout, text] : layouts) {
    ASSERT_FALSE(layout);
    EXPECT_EQ(to_string(layout.error()), text);
  }
  VESK_CONTEXT_OR_END(context, shared_context(Backend::null));
  auto source = context.device.create_buffer({"source", c::buffer_usage::CopySrc, 64});
  ASSERT_TRUE(source);
  // One byte more than the source holds is the smallest request that must be refused.
  auto oversized = gpu_readback_buffer(context, *source, 64, 65);
  ASSERT_FALSE(oversized);
  EXPECT_EQ(to_string(oversized.error()), "render backend: readback of 65 bytes from a buffer of 64 bytes");
  auto zero_width = gpu_readback_copy(context, ReadbackRequest{.texture = {}, .width = 0, .height = 1});
  EXPECT_FALSE(zero_width);
}

// Fills a texture without any pipeline: the pass draws nothing, so its clear colour is the whole
// content. RenderAttachment is needed for that clear and CopySrc for the later readback.
vesk_gpu::TextureHandle cleared_texture(const GpuContext& context, std::uint32_t width, std::uint32_t height,
                                        vesk_gpu::ClearColor colour) {
  vesk_gpu::TextureHandle texture = context.device.create_texture(
      {.label = "cleared",
       .usage = c::texture_usage::RenderAttachment | c::texture_usage::CopySrc,
       .width = width,
       .height = height});
  vesk_gpu::CommandEncoder encoder = context.device.create_command_encoder("clear");
  { encoder.begin_render_pass("clear", vesk_gpu::create_view(texture), colour); }
  context.device.submit_one(encoder.finish("clear"));
  return texture;
}

TEST(Readback, AClearedTextureReadsBackAsItsColourWithoutRowPadding) {
  VESK_CONTEXT_OR_END(context, shared_context(Backend::vulkan));
  // One width needs row padding and the other does not. For 100 the buffer is 3 × 512 = 1536
  // bytes, but the caller must receive 3 × 400 = 1200, so the 112 padding bytes of each row have
  // to be cut out.
  for (std::uint32_t width : {100u, 64u}) {
    const vesk_gpu::TextureHandle texture = cleared_texture(context, width, 3, {1.0, 0.2, 0.0, 1.0});
    auto pending = gpu_readback_copy(context, texture);
    ASSERT_TRUE(pending) << to_string(pending.error());
    EXPECT_EQ(pending->buffer_size, 3u * (width == 100 ? 512 : 256));
    auto rows = wait_for_readback(*pending);
    ASSERT_TRUE(rows) << to_string(rows.error());
    ASSERT_EQ(rows->size(), std::size_t{width} * 4 * 3);
    for (std::size_t i = 0; i < rows->size(); i += 4) {
      ASSERT_EQ(std::to_integer<int>((*rows)[i]), 255) << i;
      // The clear value 0.2 is exactly 51 of 255, so no rounding tolerance is needed.
      ASSERT_EQ(std::to_integer<int>((*rows)[i + 1]), 51) << i;
      ASSERT_EQ(std::to_integer<int>((*rows)[i + 2]), 0) << i;
      ASSERT_EQ(std::to_integer<int>((*rows)[i + 3]), 255) << i;
    }
  }
}

TEST(Readback, APlainReadCopiesOutItsBytes) {
  VESK_CONTEXT_OR_END(context, shared_context(Backend::vulkan));
  auto source = context.device.create_buffer({"source", c::buffer_usage::CopySrc | c::buffer_usage::CopyDst, 16});
  ASSERT_TRUE(source);
  std::vector<std::byte> bytes(16);
  // The values run from 0 to 105, fit a byte and are all different, so a read from a shifted
  // offset would show.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::byte(i * 7);
  context.device.write_buffer(*source, 0, bytes);
  // Ten is deliberately no multiple of 4, the granularity WebGPU asks of buffer copies, so the
  // result has to be trimmed to the requested length.
  auto pending = gpu_readback_buffer(context, *source, 16, 10);
  ASSERT_TRUE(pending) << to_string(pending.error());
  auto read = wait_for_readback(*pending);
  ASSERT_TRUE(read) << to_string(read.error());
  EXPECT_EQ(*read, std::vector<std::byte>(bytes.begin(), bytes.begin() + 10));
}

// A map the script keeps until the test answers it.
struct HeldMap {
  static inline std::mutex mutex;
  static inline std::condition_variable held_cv;
  // There is room for one held request. A second map before the first is answered would overwrite
  // its callback, so the tests finish one readback before they start the next.
  static inline std::optional<c::WGPUBufferMapCallbackInfo> info;
  // Atomic because the real map's callback sets it without taking the mutex, while the test polls
  // it.
  static inline std::atomic<bool> really_mapped{false};
  static c::WGPUFuture hold(c::WGPUBuffer buffer, c::WGPUFlags mode, std::size_t offset, std::size_t size,
                            c::WGPUBufferMapCallbackInfo callback) {
    // The real map runs too, with a callback of its own, so that the range can really be read.
    std::lock_guard lock(mutex);
    info = callback;
    // Reset before the real map starts; afterwards it could wipe out a completion that had already
    // arrived.
    really_mapped = false;
    c::WGPUBufferMapCallbackInfo real{};
    real.mode = c::WGPUCallbackMode::AllowProcessEvents;
    real.callback = [](c::WGPUMapAsyncStatus, c::WGPUStringView, void*, void*) { really_mapped = true; };
    auto future = ScriptedTable::active().real().buffer_map_async(buffer, mode, offset, size, real);
    held_cv.notify_all();
    return future;
  }
  static void answer(c::WGPUMapAsyncStatus status, const char* message) {
    std::optional<c::WGPUBufferMapCallbackInfo> held;
    {
      std::lock_guard lock(mutex);
      // Taking the callback out under the lock lets it be answered only once. It is then called
      // with the lock released, so whatever it triggers may enter hold again without a deadlock.
      held = std::exchange(info, std::nullopt);
    }
    ASSERT_TRUE(held);
    held->callback(status, text(message), held->userdata1, held->userdata2);
  }
};

// A Null device whose map requests the test answers (HeldMap), and a 4 × 2 texture to read.
class HeldMapReadback : public vesk_render_testing::ScriptedNullContext {
 protected:
  void script_entries(vesk_gpu::EntryTable& scripted) override { scripted.buffer_map_async = HeldMap::hold; }
  void SetUp() override {
    ScriptedNullContext::SetUp();
    // The texture needs a working context, so it is made only when the base fixture has set one
    // up.
    if (set_up()) texture = cleared_texture(*context, 4, 2, {});
  }
  vesk_gpu::TextureHandle texture;
};

TEST_F(HeldMapReadback, APollBeforeTheCompletionIsPendingAndAFailedMapIsAnInternalFault) {
  const GpuContext& context = *this->context;
  for (bool fail : {false, true}) {
    auto pending = gpu_readback_copy(context, texture);
    ASSERT_TRUE(pending) << to_string(pending.error());
    ASSERT_TRUE(device_poll(context));
    // Asked twice on purpose: a pending answer must not use up the request.
    EXPECT_FALSE(gpu_readback_map(*pending));
    EXPECT_FALSE(gpu_readback_map(*pending));
    // The real mapping finishes before the scripted answer, as it would in Dawn.
    while (!HeldMap::really_mapped) ASSERT_TRUE(device_poll(context));
    HeldMap::answer(fail ? c::WGPUMapAsyncStatus::Error : c::WGPUMapAsyncStatus::Success, "scripted: map refused");
    auto rows = gpu_readback_map(*pending);
    ASSERT_TRUE(rows);
    if (fail) {
      ASSERT_FALSE(*rows);
      EXPECT_EQ(rows->error(), RenderError(GpuFault(Internal{"readback map: scripted: map refused", "take"})));
    } else {
      ASSERT_TRUE(*rows) << to_string(rows->error());
      // The 32 bytes are two rows of 16, again without the padding to 256.
      EXPECT_EQ((*rows)->size(), 4u * 4 * 2);
    }
    // The outcome is taken once.
    EXPECT_FALSE(gpu_readback_map(*pending));
  }
}

TEST_F(HeldMapReadback, ACompletionOnAnotherThreadWakesTheWaitingThread) {
  auto pending = gpu_readback_copy(*context, texture);
  ASSERT_TRUE(pending) << to_string(pending.error());

  std::mutex mutex;
  std::condition_variable cv;
  bool woken = false;
  // The waker refers to the locals above it, so the thread that fires it has to be joined before
  // they go out of scope.
  const vesk::Waker waker([&] {
    std::lock_guard lock(mutex);
    woken = true;
    cv.notify_all();
  });
  // This call must come before the thread starts. Otherwise the answer could arrive with no waker
  // stored, and the wait below would have nothing to wake it.
  ASSERT_FALSE(gpu_readback_map(*pending, waker));  // leaves the waker in the map state
  std::thread completer([] { HeldMap::answer(c::WGPUMapAsyncStatus::Error, "answered elsewhere"); });
  {
    std::unique_lock lock(mutex);
    // The predicate covers a wake that comes before the wait begins, and the time limit turns a
    // lost wake into a failure instead of a hang. EXPECT rather than ASSERT keeps the join below
    // reachable; destroying an unjoined thread would terminate the program.
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return woken; }));
  }
  completer.join();
  auto rows = gpu_readback_map(*pending);
  ASSERT_TRUE(rows && !*rows);
  EXPECT_EQ(to_string(rows->error()),
            "GPU internal error: readback map: answered elsewhere; check the backend and driver");
}

}  // namespace
