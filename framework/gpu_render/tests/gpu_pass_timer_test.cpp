/*
 * Checks that the pass timer turns GPU timestamps into a labelled duration per pass, and that its
 * four readback slots are taken and freed correctly. A frame goes through begin, one write per
 * pass, resolve and submit, after which repeated results() calls map the slot and read it. The
 * scripted tests run on a Null device whose mapped memory shows ticks chosen by the test, so exact
 * durations can be compared. The last test times real passes through the render graph on Vulkan
 * and compares only structure.
 */
#include "framework/gpu_render/gpu_pass_timer.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <numeric>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_gpu::Backend;
using vesk_gpu::ScriptedTable;
namespace c = vesk_gpu::c;
using vesk_render_testing::shared_context;

// Polls the timer until the slot's measurement has been read (or its map failed): the slot is free
// again. The map completes only while the device is polled, which results() does once per call.
void wait_until_read(GpuPassTimer& timer, const vesk_gpu::Device& device, std::uint32_t slot) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  timer.results(device);
  while (timer.slot_state(slot) != 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "slot " << slot << " was never read back";
    std::this_thread::yield();
    timer.results(device);
  }
}

float sum_of(const PassTimings& timings) {
  float sum = 0;
  for (const PassTiming& pass : timings.passes) sum += pass.milliseconds;
  return sum;
}

// The timestamps every mapped range of the scripted device reads as.
struct ChosenTicks {
  static inline std::array<std::uint64_t, 64> values{};
  static const void* mapped_range(c::WGPUBuffer, std::size_t, std::size_t) { return values.data(); }
  // Clears the old ticks first, so a shorter list leaves no values from the previous frame behind
  // it. The array takes at most 64 ticks.
  static void set(std::initializer_list<std::uint64_t> ticks) {
    values.fill(0);
    std::copy(ticks.begin(), ticks.end(), values.begin());
  }
};

// A Null device whose mapped ranges hold the test's chosen timestamps.
class ScriptedTimer : public vesk_render_testing::ScriptedNullContext {
 protected:
  void script_entries(vesk_gpu::EntryTable& scripted) override {
    scripted.buffer_get_const_mapped_range = ChosenTicks::mapped_range;
  }
  // One frame: begin, a mark per label, resolve, submit; the slot it used.
  std::uint32_t measure_frame(GpuPassTimer& timer, const std::vector<std::string>& labels) {
    vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("timer-test");
    const std::optional<std::uint32_t> slot = timer.begin(encoder);
    EXPECT_TRUE(slot);
    for (const std::string& label : labels) timer.write(encoder, slot.value_or(0), label);
    timer.resolve(encoder, slot.value_or(0));
    context->device.submit_one(encoder.finish("timer-test"));
    return slot.value_or(0);
  }
};

TEST_F(ScriptedTimer, DurationsComeFromConsecutiveTimestamps) {
  // A baseline, so that buffers made before the timer do not count. The timer itself adds five:
  // one to resolve into and one readback buffer for each of its four slots.
  const std::size_t buffers_before = script->count("wgpuDeviceCreateBuffer");
  std::optional<GpuPassTimer> timer = GpuPassTimer::create(context->device);
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->timestamp_period(), 1.0f);
  EXPECT_FALSE(timer->results(context->device));
  EXPECT_EQ(script->count("wgpuDeviceCreateQuerySet"), 1u);
  EXPECT_EQ(script->count("wgpuDeviceCreateBuffer") - buffers_before, 5u);
  std::vector<std::string> labels;
  for (const vesk_gpu::RecordedCall& call : script->calls()) {
    if (call.label.starts_with("pass-timestamps")) labels.push_back(call.label);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"pass-timestamps", "pass-timestamps-resolve", "pass-timestamps-readback",
                                              "pass-timestamps-readback", "pass-timestamps-readback",
                                              "pass-timestamps-readback"}));

  // Three passes: three durations that add up to the total.
  ChosenTicks::set({1'000, 1'500'000, 4'000'000, 4'100'000});
  std::uint32_t slot = measure_frame(*timer, {"shadow", "scene", "ui"});
  wait_until_read(*timer, context->device, slot);
  std::optional<PassTimings> timings = timer->results(context->device);
  ASSERT_TRUE(timings);
  ASSERT_EQ(timings->passes.size(), 3u);
  EXPECT_EQ(timings->passes[0], (PassTiming{"shadow", 1.499f}));
  EXPECT_EQ(timings->passes[1].label, "scene");
  EXPECT_FLOAT_EQ(timings->passes[1].milliseconds, 2.5f);
  EXPECT_FLOAT_EQ(timings->total_ms, 4.099f);
  EXPECT_NEAR(sum_of(*timings), timings->total_ms, 1e-5);

  // A timestamp below its predecessor is a duration of 0, not a huge one.
  ChosenTicks::set({2'000'000, 1'000'000, 3'000'000});
  slot = measure_frame(*timer, {"a", "b"});
  wait_until_read(*timer, context->device, slot);
  timings = timer->results(context->device);
  ASSERT_TRUE(timings);
  EXPECT_EQ(timings->passes, (std::vector<PassTiming>{{"a", 0.0f}, {"b", 2.0f}}));
  EXPECT_FLOAT_EQ(timings->total_ms, 1.0f);

  // 70 marks: the slot holds 63; the later labels are dropped.
  for (std::size_t i = 0; i < ChosenTicks::values.size(); ++i) ChosenTicks::values[i] = i * 1'000'000;
  labels.clear();
  for (int i = 0; i < 70; ++i) labels.push_back(fmt::format("mark-{}", i));
  slot = measure_frame(*timer, labels);
  EXPECT_EQ(timer->slot_labels(slot).size(), 63u);
  wait_until_read(*timer, context->device, slot);
  timings = timer->results(context->device);
  ASSERT_TRUE(timings);
  ASSERT_EQ(timings->passes.size(), 63u);
  EXPECT_EQ(timings->passes.back(), (PassTiming{"mark-62", 1.0f}));
  EXPECT_FLOAT_EQ(timings->total_ms, 63.0f);
}

TEST_F(ScriptedTimer, FourFramesInFlightFillTheSlotsAndAFailedMapFreesItsSlot) {
  std::optional<GpuPassTimer> timer = GpuPassTimer::create(context->device);
  ASSERT_TRUE(timer);
  ChosenTicks::set({0, 5'000'000});
  // Nothing calls results() in this loop, so no slot is freed and the indices come out as 0 to 3.
  // The fifth begin then has to return nothing.
  for (std::uint32_t expected = 0; expected < 4; ++expected) EXPECT_EQ(measure_frame(*timer, {"pass"}), expected);
  {
    vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("fifth");
    EXPECT_FALSE(timer->begin(encoder));
  }
  for (std::uint32_t slot = 0; slot < 4; ++slot) wait_until_read(*timer, context->device, slot);
  ASSERT_TRUE(timer->results(context->device));
  EXPECT_EQ(timer->results(context->device)->passes, (std::vector<PassTiming>{{"pass", 5.0f}}));

  // A refused mapping loses that frame's measurement and frees the slot; the last one stays.
  script->scripted.buffer_map_async = [](c::WGPUBuffer, c::WGPUFlags, std::size_t, std::size_t,
                                         c::WGPUBufferMapCallbackInfo info) {
    info.callback(c::WGPUMapAsyncStatus::Error, vesk_render_testing::text("scripted: map refused"), info.userdata1,
                  info.userdata2);
    return c::WGPUFuture{1};
  };
  ChosenTicks::set({0, 9'000'000});
  const std::uint32_t slot = measure_frame(*timer, {"lost"});
  // State 1 is a submitted frame whose mapping has not been requested yet.
  EXPECT_EQ(timer->slot_state(slot), 1u);
  timer->results(context->device);
  EXPECT_EQ(timer->slot_state(slot), 0u);
  // Still the 5 ms pass: neither the label nor the 9 ms of the refused frame may appear.
  EXPECT_EQ(timer->results(context->device)->passes, (std::vector<PassTiming>{{"pass", 5.0f}}));
}

TEST_F(ScriptedTimer, ADeviceWithoutTimestampQueriesHasNoTimer) {
  // Set before create, which asks for the feature. Other features are passed on to the real table,
  // so only timestamp support disappears.
  script->scripted.device_has_feature = [](c::WGPUDevice device, c::WGPUFeatureName feature) -> c::WGPUBool {
    if (feature == c::WGPUFeatureName::TimestampQuery) return 0;
    return ScriptedTable::active().real().device_has_feature(device, feature);
  };
  EXPECT_FALSE(GpuPassTimer::create(context->device));
  EXPECT_EQ(script->count("wgpuDeviceCreateQuerySet"), 0u);
}

TEST(GpuPassTimerDeathTest, ASlotIndexOfFourStops) {
  // The threadsafe style starts the child process afresh instead of only forking, which matters
  // once a device may have started threads. The child runs this test again up to the death
  // statement.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto& made = shared_context(Backend::null);
  VESK_END_TEST_WITHOUT(made);
  EXPECT_DEATH(
      {
        std::optional<GpuPassTimer> timer = GpuPassTimer::create((*made)->device);
        vesk_gpu::CommandEncoder encoder = (*made)->device.create_command_encoder("death");
        if (timer) timer->write(encoder, 4, "pass");
      },
      "pass timer: slot index 4 is out of range for 4 slots");
}

// Three real passes on lavapipe, timed through the render graph. Dawn may quantise timestamps, so
// only the structure is compared, never a duration.
TEST(GpuPassTimer, ThreeRealPassesOnLavapipeGiveThreeDurationsThatAddUpToTheTotal) {
  const auto& made = shared_context(Backend::vulkan);
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& context = **made;
  std::optional<GpuPassTimer> timer = GpuPassTimer::create(context.device);
  // On a device without timestamp queries, getting no timer is the right result, and there is
  // nothing more to measure.
  if (!context.device.has_feature(c::WGPUFeatureName::TimestampQuery)) {
    EXPECT_FALSE(timer);
    return;
  }
  ASSERT_TRUE(timer);
  const vesk_gpu::TextureHandle frame = context.device.create_texture(
      {.label = "frame", .usage = c::texture_usage::RenderAttachment, .width = 16, .height = 16});
  RenderGraph graph;
  GraphHandle target = graph.import_frame_target(vesk_gpu::create_view(frame));
  for (const char* name : {"clear-a", "clear-b", "clear-c"}) {
    const std::uint32_t pass = graph.add_pass(name);
    // Each pass writes the handle returned by the one before, which chains the three and fixes
    // their order. The body keeps name as a pointer, valid later because it points to a string
    // literal.
    target = graph.write(pass, target);
    graph.set_body(pass, [name](PassContext& context) {
      const ResourceView& view = graph_bound_resource(context.resources, 0);
      vesk_gpu::RenderPass render = context.encoder.begin_render_pass(name, view.view, {0.1, 0.2, 0.3, 1.0});
    });
  }
  vesk_gpu::CommandEncoder encoder = context.device.create_command_encoder("timed-frame");
  const std::optional<std::uint32_t> slot = timer->begin(encoder);
  ASSERT_TRUE(slot);
  TransientPool pool;
  const auto stats =
      render_graph_compile_execute(std::move(graph), context.device, encoder, pool, {&*timer, "", slot});
  ASSERT_TRUE(stats) << render_graph_error_text(stats.error());
  timer->resolve(encoder, *slot);
  context.device.submit_one(encoder.finish("timed-frame"));
  wait_until_read(*timer, context.device, *slot);
  const std::optional<PassTimings>& timings = timer->results(context.device);
  ASSERT_TRUE(timings);
  ASSERT_EQ(timings->passes.size(), 3u);
  EXPECT_EQ(timings->passes[0].label, "clear-a");
  EXPECT_EQ(timings->passes[2].label, "clear-c");
  for (const PassTiming& pass : timings->passes) EXPECT_GE(pass.milliseconds, 0.0f);
  // The tolerance grows with the total to allow for float rounding: at 10 ms it is 0.001 + 0.001 =
  // 0.002 ms.
  EXPECT_NEAR(sum_of(*timings), timings->total_ms, 1e-3 + 1e-4 * timings->total_ms);
  EXPECT_TRUE(take_gpu_faults(context, true));
}

}  // namespace
