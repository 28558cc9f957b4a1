/*
 * These tests drive the GPU wrapper through a ScriptedTable, which stands between the wrapper and
 * the opened library, records calls and lets a test replace single entries with its own functions.
 * ScriptedGpu holds the script and the objects made through it. A test installs a replacement
 * before the call it is to answer, then checks the value, error text or status that comes out. The
 * last two tests keep a request's callback in the shared HeldRequest and complete it later, either
 * from event processing or from another thread.
 */
#include "framework/gpu/scripted_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "framework/gpu/gpu.h"
#include "framework/gpu/surface.h"
#include "framework/testing/real_components.h"

namespace {

using namespace vesk_gpu;

// A real Null device made through a script (declared first, so it outlives every object).
struct ScriptedGpu {
  explicit ScriptedGpu(std::shared_ptr<const Library> real) : script(std::move(real)) {}
  ScriptedTable script;
  // Empty until start() succeeds, so a test can install scripted entries before the first request.
  // Members are destroyed in reverse, device first and instance last, while the script is still
  // alive.
  std::optional<Instance> instance;
  std::optional<Adapter> adapter;
  std::optional<Device> device;

  // Connects through the script's library rather than the real one, so the adapter and device
  // requests pass through the script as well. Entries that answer those requests must be set
  // before this call. On failure the optionals stay empty and the error text is returned.
  std::expected<void, std::string> start() {
    auto made = connect(script.library(), Backend::null, {.label = "scripted device", .features = {}});
    if (!made) return std::unexpected(made.error());
    instance = made->instance;
    adapter = made->adapter;
    device = made->device;
    return {};
  }
};

std::expected<std::shared_ptr<const Library>, std::string> real_library() {
  return Library::open(default_library_path());
}

// Makes a view with an explicit length that leaves out the terminator, so "scripted" gives 8. The
// view borrows the characters, and the argument must not be null.
c::WGPUStringView text(const char* s) { return {s, std::char_traits<char>::length(s)}; }

TEST(ScriptedGpu, RecordsEveryCallWithItsLabel) {
  auto real = real_library();
  VESK_END_TEST_WITHOUT(real);
  ScriptedGpu gpu(*real);
  auto started = gpu.start();
  ASSERT_TRUE(started) << started.error();
  auto buffer = gpu.device->create_buffer({"uploads", c::buffer_usage::CopyDst, 256});
  ASSERT_TRUE(buffer);
  EXPECT_EQ(gpu.script.count("wgpuDeviceCreateBuffer"), 1u);
  EXPECT_EQ(gpu.script.count("wgpuAdapterRequestDevice"), 1u);
  // The count shows only that a buffer was created. The loop shows that one and the same record
  // holds both the entry and the label, and the or-assignment keeps a match when later records
  // differ.
  bool labelled = false;
  for (const RecordedCall& call : gpu.script.calls()) {
    labelled |= call.entry == "wgpuDeviceCreateBuffer" && call.label == "uploads";
  }
  EXPECT_TRUE(labelled);
}

TEST(ScriptedGpu, AScriptedInternalErrorPopsFromAnInternalScope) {
  auto real = real_library();
  VESK_END_TEST_WITHOUT(real);
  ScriptedGpu gpu(*real);
  auto started = gpu.start();
  ASSERT_TRUE(started) << started.error();
  // A lambda without captures converts to the plain function pointer the table holds. It runs the
  // callback before returning, handing back both userdata pointers so that the wrapper can find
  // its own state.
  gpu.script.scripted.device_pop_error_scope = [](c::WGPUDevice, c::WGPUPopErrorScopeCallbackInfo info) {
    info.callback(c::WGPUPopErrorScopeStatus::Success, c::WGPUErrorType::Internal, text("scripted internal fault"),
                  info.userdata1, info.userdata2);
    return c::WGPUFuture{1};
  };
  gpu.device->push_error_scope(ErrorFilter::internal);
  auto popped = block_on(gpu.device->pop_error_scope());
  // There are two layers to check: the outer value says the pop itself worked, the inner one says
  // the scope had caught an error.
  ASSERT_TRUE(popped) << popped.error();
  ASSERT_TRUE(popped->has_value());
  EXPECT_EQ((*popped)->error_class, "GPUInternalError");
  EXPECT_EQ((*popped)->message, "scripted internal fault");
}

// Each case has a block of its own, so its script and device are destroyed before the next case
// starts.
TEST(ScriptedGpu, FailedRequestsAreErrorValues) {
  auto real = real_library();
  VESK_END_TEST_WITHOUT(real);
  {
    ScriptedGpu gpu(*real);
    gpu.script.scripted.instance_request_adapter = [](c::WGPUInstance, const c::WGPURequestAdapterOptions*,
                                                      c::WGPURequestAdapterCallbackInfo info) {
      info.callback(c::WGPURequestAdapterStatus::Unavailable, nullptr, text("scripted: none"), info.userdata1,
                    info.userdata2);
      return c::WGPUFuture{1};
    };
    auto started = gpu.start();
    ASSERT_FALSE(started);
    // The text after the wrapper's own prefix is the message given to the callback, so the
    // library's reason is kept.
    EXPECT_EQ(started.error(), "gpu: no adapter: scripted: none");
  }
  {
    ScriptedGpu gpu(*real);
    gpu.script.scripted.adapter_request_device = ScriptedTable::refuse_device;
    auto started = gpu.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "gpu: no device: scripted: refused");
  }
  {
    ScriptedGpu gpu(*real);
    auto started = gpu.start();
    ASSERT_TRUE(started) << started.error();
    // Set after start(), because the device and buffer are to be created normally and only the
    // mapping refused.
    gpu.script.scripted.buffer_map_async = [](c::WGPUBuffer, c::WGPUFlags, std::size_t, std::size_t,
                                              c::WGPUBufferMapCallbackInfo info) {
      info.callback(c::WGPUMapAsyncStatus::Error, text("scripted: map refused"), info.userdata1, info.userdata2);
      return c::WGPUFuture{1};
    };
    auto buffer = gpu.device->create_buffer({"readback", c::buffer_usage::MapRead | c::buffer_usage::CopyDst, 64});
    ASSERT_TRUE(buffer);
    auto mapped = block_on(gpu.device->map_read(*buffer, 0, 64));
    ASSERT_FALSE(mapped);
    EXPECT_EQ(mapped.error(), "gpu: buffer map failed: scripted: map refused");
  }
}

// Statuses Dawn does not produce on demand reach the caller, with no texture.
TEST(ScriptedGpu, ScriptedSurfaceStatusesReachTheCaller) {
  auto real = real_library();
  VESK_END_TEST_WITHOUT(real);
  ScriptedGpu gpu(*real);
  auto started = gpu.start();
  ASSERT_TRUE(started) << started.error();
  // A stand-in surface object: every entry that would reach the library for it is scripted.
  static int stand_in;
  // The address of a static serves as the handle, because it is non-null and reachable without a
  // capture. Nothing in this test reads through it.
  gpu.script.scripted.instance_create_surface = [](c::WGPUInstance, const c::WGPUSurfaceDescriptor*) {
    return reinterpret_cast<c::WGPUSurface>(&stand_in);
  };
  // Does nothing on release, since the handle is not an object the library made and must not be
  // passed to it.
  gpu.script.scripted.surface_release = [](c::WGPUSurface) {};
  // Static so that the lambda below can read it without a capture. The loop sets it before each
  // acquire.
  static c::WGPUSurfaceGetCurrentTextureStatus scripted_status;
  gpu.script.scripted.surface_get_current_texture = [](c::WGPUSurface, c::WGPUSurfaceTexture* texture) {
    texture->texture = nullptr;
    texture->status = scripted_status;
  };
  auto surface = Surface::create_xlib(*gpu.instance, &stand_in, 1, "scripted");
  ASSERT_TRUE(surface) << surface.error();
  const std::pair<c::WGPUSurfaceGetCurrentTextureStatus, SurfaceStatus> cases[] = {
      {c::WGPUSurfaceGetCurrentTextureStatus::Timeout, SurfaceStatus::timeout},
      {c::WGPUSurfaceGetCurrentTextureStatus::Outdated, SurfaceStatus::outdated},
      {c::WGPUSurfaceGetCurrentTextureStatus::Lost, SurfaceStatus::lost},
      {c::WGPUSurfaceGetCurrentTextureStatus::Error, SurfaceStatus::error},
  };
  for (const auto& [raw, expected] : cases) {
    scripted_status = raw;
    SurfaceFrame frame = surface->current_texture();
    EXPECT_EQ(frame.status, expected);
    EXPECT_FALSE(frame.texture);
  }
  // One call per case, four in total, shows that current_texture does not retry after a failed
  // status.
  EXPECT_EQ(gpu.script.count("wgpuSurfaceGetCurrentTexture"), std::size(cases));
}

// What the scripted adapter request keeps until it completes it.
struct HeldRequest {
  // Guards the request and the poll count, which the completing thread and the polling thread both
  // use.
  std::mutex mutex;
  std::condition_variable polled_cv;
  // Empty before a request arrives and again once complete_held has taken it.
  std::optional<c::WGPURequestAdapterCallbackInfo> info;
  int polls = 0;
};
HeldRequest held;

// Takes the request out under the lock but runs the callback after releasing it, since the
// callback may lead to code that locks the same non-recursive mutex. The exchange leaves the slot
// empty, so a second call does nothing.
void complete_held() {
  std::optional<c::WGPURequestAdapterCallbackInfo> info;
  {
    std::lock_guard lock(held.mutex);
    info = std::exchange(held.info, std::nullopt);
  }
  if (info) info->callback(c::WGPURequestAdapterStatus::Unavailable, nullptr, text("scripted"), info->userdata1, nullptr);
}

// Stores the callback instead of running it, which leaves the request pending. There is one slot,
// so a second request would replace the first, and the count restarts at zero.
c::WGPUFuture hold_request(c::WGPUInstance, const c::WGPURequestAdapterOptions*, c::WGPURequestAdapterCallbackInfo info) {
  std::lock_guard lock(held.mutex);
  held.info = info;
  held.polls = 0;
  return c::WGPUFuture{1};
}

TEST(ScriptedGpu, ARequestPendingForThreePollsCompletesOnTheFourthThroughBlockOn) {
  auto real = real_library();
  VESK_END_TEST_WITHOUT(real);
  ScriptedGpu gpu(*real);
  gpu.script.scripted.instance_request_adapter = hold_request;
  gpu.script.scripted.instance_process_events = [](c::WGPUInstance instance) {
    ScriptedTable::active().real().instance_process_events(instance);
    bool fourth = false;
    {
      std::lock_guard lock(held.mutex);
      // Polls one to three leave this false and the fourth makes it true. Testing for equality
      // rather than at least four completes the request once. The block ends here so that the lock
      // is free when complete_held takes it.
      fourth = ++held.polls == 4;
    }
    if (fourth) complete_held();
  };
  auto instance = Instance::create(gpu.script.library());
  ASSERT_TRUE(instance) << instance.error();
  auto adapter = block_on(instance->request_adapter(Backend::null));
  EXPECT_FALSE(adapter);
  std::lock_guard lock(held.mutex);
  EXPECT_EQ(held.polls, 4);
}

TEST(ScriptedGpu, ACallbackOnAnotherThreadWakesAWaitingBlockOn) {
  auto real = real_library();
  VESK_END_TEST_WITHOUT(real);
  ScriptedGpu gpu(*real);
  gpu.script.scripted.instance_request_adapter = hold_request;
  // This version only counts and signals. Completion is left to the other thread, so the callback
  // arrives from outside the polling loop.
  gpu.script.scripted.instance_process_events = [](c::WGPUInstance instance) {
    ScriptedTable::active().real().instance_process_events(instance);
    std::lock_guard lock(held.mutex);
    ++held.polls;
    held.polled_cv.notify_all();
  };
  auto instance = Instance::create(gpu.script.library());
  ASSERT_TRUE(instance) << instance.error();
  // Completes once the request has been polled (so a waker is kept), from a thread of its own.
  std::thread completer([] {
    {
      std::unique_lock lock(held.mutex);
      held.polled_cv.wait(lock, [] { return held.polls > 0; });
    }
    complete_held();
  });
  auto adapter = block_on(instance->request_adapter(Backend::null));
  // Joined before the assertion, because a failed ASSERT returns from the test and destroying a
  // thread that is still joinable ends the process.
  completer.join();
  ASSERT_FALSE(adapter);
  EXPECT_EQ(adapter.error(), "gpu: no adapter: scripted");
}

}  // namespace
