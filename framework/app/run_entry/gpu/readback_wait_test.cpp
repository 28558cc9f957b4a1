/*
 * Tests the blocking wait for a GPU readback and the per-thread parker whose park count shows
 * whether the wait slept. The fixture replaces two library entries so that a map completion is
 * held back and then answered inside a device poll, which makes the timing repeatable. Each
 * readback test starts a 16-byte buffer copy and hands it to wait_for_readback, either to
 * completion or with the device marked as lost.
 */
#include "framework/app/capture/readback_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_app;
namespace c = vesk_gpu::c;
using vesk_gpu::ScriptedTable;

TEST(ThreadParker, AWakeBeforeTheParkIsKeptAndAWakeFromAnotherThreadEndsIt) {
  ThreadParker parker;
  // Nobody is parked yet, so the parker has to store this wake; if it were lost, the next call
  // would wait for its full hour.
  parker.waker().wake();
  EXPECT_TRUE(parker.park_for(std::chrono::hours(1)));
  std::thread waker([wake = parker.waker()] { wake.wake(); });
  // The first park used up the stored wake, so this one depends on the other thread, whether its
  // wake comes before or during the park.
  EXPECT_TRUE(parker.park_for(std::chrono::hours(1)));
  waker.join();
  EXPECT_EQ(parker.parks(), 2u);
}

// The library's map completion held back and answered inside the next device poll, once the real
// mapping is done: a readback that completes during the first poll.
struct MapAnsweredInPoll {
  // The replacement entries are static functions without an object, so what they share is static
  // too. The mutex guards `held`.
  static inline std::mutex mutex;
  static inline std::optional<c::WGPUBufferMapCallbackInfo> held;
  static inline std::atomic<bool> really_mapped{false};
  static c::WGPUFuture hold(c::WGPUBuffer buffer, c::WGPUFlags mode, std::size_t offset, std::size_t size,
                            c::WGPUBufferMapCallbackInfo callback) {
    std::lock_guard lock(mutex);
    held = callback;
    // Reset before the real mapping starts, so that a flag left by an earlier readback cannot end
    // the loop in process_events too soon.
    really_mapped = false;
    c::WGPUBufferMapCallbackInfo real{};
    real.mode = c::WGPUCallbackMode::AllowProcessEvents;
    // Runs inside the real event processing while process_events holds the mutex, so it only sets
    // an atomic; locking here would deadlock.
    real.callback = [](c::WGPUMapAsyncStatus, c::WGPUStringView, void*, void*) { really_mapped = true; };
    return ScriptedTable::active().real().buffer_map_async(buffer, mode, offset, size, real);
  }
  static void process_events(c::WGPUInstance instance) {
    ScriptedTable::active().real().instance_process_events(instance);
    std::optional<c::WGPUBufferMapCallbackInfo> answer;
    {
      std::lock_guard lock(mutex);
      if (!held) return;
      while (!really_mapped) ScriptedTable::active().real().instance_process_events(instance);
      // Emptying `held` makes sure that a later poll does not answer the same request twice.
      answer = std::exchange(held, std::nullopt);
    }
    // Called after the lock is released, so the callback may start another mapping through `hold`
    // without deadlock.
    answer->callback(c::WGPUMapAsyncStatus::Success, {}, answer->userdata1, answer->userdata2);
  }
};

class ReadbackWait : public vesk_render_testing::ScriptedNullContext {
 protected:
  // The two entries belong together: with `hold` alone the completion would never be delivered.
  void script_entries(vesk_gpu::EntryTable& scripted) override {
    scripted.buffer_map_async = MapAnsweredInPoll::hold;
    scripted.instance_process_events = MapAnsweredInPoll::process_events;
  }
  std::expected<vesk_render::PendingReadback, vesk_render::RenderError> copy_of_buffer() {
    auto source = context->device.create_buffer({"source", c::buffer_usage::CopySrc | c::buffer_usage::CopyDst, 16});
    EXPECT_TRUE(source);
    return vesk_render::gpu_readback_buffer(*context, *source, 16, 16);
  }
};

TEST_F(ReadbackWait, AReadbackCompletedDuringTheFirstPollReturnsWithoutParking) {
  auto pending = copy_of_buffer();
  ASSERT_TRUE(pending) << vesk_render::to_string(pending.error());
  // The count runs on for the life of the thread's parker, so the test compares it with its value
  // before the wait.
  const std::uint64_t parks = this_thread_parker().parks();
  auto rows = wait_for_readback(*std::move(pending));
  ASSERT_TRUE(rows) << vesk_render::to_string(rows.error());
  EXPECT_EQ(rows->size(), 16u);  // the Null backend copies no contents
  EXPECT_EQ(this_thread_parker().parks(), parks);
}

TEST_F(ReadbackWait, ALostDeviceIsThePollErrorAndTheStagingBufferIsReleased) {
  auto pending = copy_of_buffer();
  ASSERT_TRUE(pending) << vesk_render::to_string(pending.error());
  {
    // The message is set by hand in place of a real device loss. The inner block frees the mutex
    // before the wait, which runs on this same thread.
    std::lock_guard lock(pending->device_lost->mutex);
    pending->device_lost->message = "Destroyed: the adapter went away";
  }
  // Counted after the set-up, so releases made there do not matter and the one extra release
  // belongs to the wait.
  const std::size_t released = script->count("wgpuBufferRelease");
  auto rows = wait_for_readback(*std::move(pending));
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error(),
            vesk_render::RenderError(vesk_render::Backend{"poll", "device poll: Destroyed: the adapter went away"}));
  EXPECT_EQ(script->count("wgpuBufferRelease"), released + 1);
}

}  // namespace
