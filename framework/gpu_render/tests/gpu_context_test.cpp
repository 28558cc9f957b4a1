/*
 * Checks how a render context is made from an adapter and a device, what it records about them,
 * and how device errors reach its fault records. Some tests swap single entries of the GPU
 * function table for scripted ones, which refuse, count or alter a request and otherwise forward
 * to the real library. Others use a real device on the Null or Vulkan backend. Errors and device
 * loss arrive through callbacks into records shared with the context, so the tests poll the device
 * before they read them. Tests that break a device make their own context, leaving the shared one
 * usable.
 */
#include "framework/gpu_render/gpu_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/device_status.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_gpu::Backend;
using vesk_gpu::ScriptedTable;
namespace c = vesk_gpu::c;
using vesk_render_testing::make_context;
using vesk_render_testing::real_library;
using vesk_render_testing::shared_context;
using vesk_render_testing::text;

// Counts the lost callbacks of the devices made while it is scripted, forwarding each.
struct LostCounter {
  // Static, because a C callback carries no state but its two userdata pointers, and those belong
  // to the context and are passed on untouched. One slot holds the original callback, so a later
  // device request would replace it.
  static inline std::atomic<int> calls{0};
  static inline c::WGPUDeviceLostCallback original = nullptr;
  static void counting(const c::WGPUDevice* device, c::WGPUDeviceLostReason reason, c::WGPUStringView message,
                       void* userdata1, void* userdata2) {
    ++calls;
    original(device, reason, message, userdata1, userdata2);
  }
  static c::WGPUFuture request(c::WGPUAdapter adapter, const c::WGPUDeviceDescriptor* descriptor,
                               c::WGPURequestDeviceCallbackInfo info) {
    // The caller's descriptor is const, so a copy is changed. Its userdata fields stay as they
    // were, which lets the original callback find its own records.
    c::WGPUDeviceDescriptor counted = *descriptor;
    original = descriptor->deviceLostCallbackInfo.callback;
    counted.deviceLostCallbackInfo.callback = counting;
    return ScriptedTable::active().real().adapter_request_device(adapter, &counted, info);
  }
};

// Runs first: the library calls the lost callback once per device, also when the device is
// only released, so the fault records are freed with the context.
TEST(GpuContext, AReleasedDeviceRunsItsLostCallbackOnceAndFreesTheRecords) {
  auto real = real_library();
  VESK_END_TEST_WITHOUT(real);
  ScriptedTable script(*real);
  script.scripted.adapter_request_device = LostCounter::request;
  // A weak pointer, so that the test does not itself keep the slot alive and can see it freed. The
  // lost slot is held strongly because its message is read after the context is gone.
  std::weak_ptr<FaultSlot> fault_slot;
  std::shared_ptr<DeviceLostSlot> device_lost;
  {
    auto context = make_context(script.library(), Backend::null);
    ASSERT_TRUE(context) << context.error();
    fault_slot = (*context)->fault_slot;
    device_lost = (*context)->device_lost;
    EXPECT_EQ(LostCounter::calls.load(), 0);
  }
  // Leaving the block above dropped the last owner of the context, and the release of its device
  // ran the callback.
  EXPECT_EQ(LostCounter::calls.load(), 1);
  EXPECT_TRUE(fault_slot.expired());
  ASSERT_TRUE(device_lost->message);
  // Finding the prefix at position 0 means that the message starts with it.
  EXPECT_EQ(device_lost->message->rfind("Destroyed: ", 0), 0u) << *device_lost->message;
}

TEST(GpuContext, TheContextRecordsWhatItWasMadeWith) {
  VESK_CONTEXT_OR_END(context, shared_context(Backend::vulkan));
  EXPECT_EQ(context.backend, BackendKind::vulkan);
  EXPECT_EQ(context.skin_palette_source, SkinPaletteSource::automatic);
  EXPECT_TRUE(context.compute);
  EXPECT_TRUE(context.queue);
  // Extra limits are absent here, whereas a context made with the downlevel or webgl2 policy has
  // them.
  EXPECT_FALSE(context.limits.extra);
  auto device_limits = context.device.limits();
  ASSERT_TRUE(device_limits) << device_limits.error();
  EXPECT_EQ(context.limits.device.max_texture_dimension_2d, device_limits->max_texture_dimension_2d);
  EXPECT_TRUE(device_poll(context));
}

TEST(GpuContext, TheRequestedLimitsGovernWhereDawnRaisesThem) {
  for (LimitsPolicy policy : {LimitsPolicy::downlevel, LimitsPolicy::webgl2}) {
    GpuOptions options;
    options.limits_policy = policy;
    // Well below what the device would allow, so finding 1024 in the context shows that the
    // recorded limit is the requested one.
    options.max_texture_dimension = 1024;
    const auto made = make_context(Backend::null, options);
    VESK_END_TEST_WITHOUT(made);
    const GpuContext& context = **made;
    EXPECT_EQ(context.backend, BackendKind::noop);
    EXPECT_EQ(context.limits.device.max_texture_dimension_2d, 1024u);
    EXPECT_EQ(context.limits.device.min_uniform_buffer_offset_alignment, 256u);
    ASSERT_TRUE(context.limits.extra);
    // This policy leaves no room for compute: the context reports zero storage buffers per stage
    // although the device itself allows some. Code must therefore consult the context's limits,
    // not the device's.
    if (policy == LimitsPolicy::webgl2) {
      EXPECT_FALSE(context.compute);
      EXPECT_EQ(context.limits.device.max_storage_buffers_per_shader_stage, 0u);
      // Dawn gives the device at least WebGPU's defaults.
      auto device_limits = context.device.limits();
      ASSERT_TRUE(device_limits) << device_limits.error();
      EXPECT_GT(device_limits->max_storage_buffers_per_shader_stage, 0u);
    } else {
      EXPECT_TRUE(context.compute);
      EXPECT_EQ(context.limits.device.max_storage_buffers_per_shader_stage, 4u);
    }
  }
}

// What a scripted adapter request does: succeed (on the Null backend) or fail, by kind.
struct AdapterScript {
  static inline bool primary_ok = false;
  static inline bool software_ok = false;
  static inline std::vector<std::pair<bool, c::WGPUPowerPreference>> requests;  // force fallback, preference
  static c::WGPUFuture request(c::WGPUInstance instance, const c::WGPURequestAdapterOptions* options,
                               c::WGPURequestAdapterCallbackInfo info) {
    const bool software = options->forceFallbackAdapter != 0;
    requests.emplace_back(software, options->powerPreference);
    // Success is a real adapter from the Null backend. The fallback flag is cleared for that
    // request, so the software case does not depend on a software driver being installed.
    if (software ? software_ok : primary_ok) {
      c::WGPURequestAdapterOptions null = *options;
      null.forceFallbackAdapter = 0;
      null.backendType = c::WGPUBackendType::Null;
      return ScriptedTable::active().real().instance_request_adapter(instance, &null, info);
    }
    // Answers at once, inside the request, so the failure is delivered before the function
    // returns.
    info.callback(c::WGPURequestAdapterStatus::Unavailable, nullptr,
                  text(software ? "no software adapter" : "no primary adapter"), info.userdata1, info.userdata2);
    return c::WGPUFuture{1};
  }
};

// Covers the two-step search: a high performance adapter first, then a low power software one if
// that fails. Forcing the fallback skips the first step, so its error names one request where the
// double failure names both.
TEST(GpuContext, TheAdapterFallsBackToSoftwareUnlessForced) {
  auto real = real_library();
  VESK_END_TEST_WITHOUT(real);
  struct Case {
    const char* name;
    bool force, primary_ok, software_ok;
    std::string error;  // empty: an adapter
    std::vector<std::pair<bool, c::WGPUPowerPreference>> requests;
  };
  using P = c::WGPUPowerPreference;
  const Case cases[] = {
      {"the primary fails, the software request succeeds", false, false, true, "",
       {{false, P::HighPerformance}, {true, P::LowPower}}},
      {"forced fallback fails: one request, one text", true, false, false,
       "render adapter unavailable: gpu: no adapter: no software adapter", {{true, P::LowPower}}},
      {"both fail", false, false, false,
       "render adapter unavailable: primary=gpu: no adapter: no primary adapter; software=gpu: no adapter: no "
       "software adapter; install a software graphics driver (such as Mesa lavapipe) on GPU-less hosts",
       {{false, P::HighPerformance}, {true, P::LowPower}}},
      {"the primary succeeds", false, true, false, "", {{false, P::HighPerformance}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTable script(*real);
    script.scripted.instance_request_adapter = AdapterScript::request;
    AdapterScript::primary_ok = c.primary_ok;
    AdapterScript::software_ok = c.software_ok;
    // The request log is static and would otherwise carry over from the case before.
    AdapterScript::requests.clear();
    auto instance = vesk_gpu::Instance::create(script.library());
    ASSERT_TRUE(instance) << instance.error();
    GpuOptions options;
    options.backends = {};
    options.force_fallback_adapter = c.force;
    auto adapter = gpu_request_adapter(*instance, options);
    if (c.error.empty()) {
      EXPECT_TRUE(adapter);
    } else {
      ASSERT_FALSE(adapter);
      EXPECT_EQ(adapter.error(), RenderError(Unavailable{c.error}));
    }
    // Compares order as well as content, so an unneeded software request after a successful
    // primary one would fail the test.
    EXPECT_EQ(AdapterScript::requests, c.requests);
  }
}

// The adapter is real here and only the device request is refused, so the error text names the
// device step.
TEST(GpuContext, ARefusedDeviceIsUnavailable) {
  auto real = real_library();
  VESK_END_TEST_WITHOUT(real);
  ScriptedTable script(*real);
  script.scripted.adapter_request_device = ScriptedTable::refuse_device;
  auto made = make_context(script.library(), Backend::null);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "render unavailable: GPU device: gpu: no device: scripted: refused");
}

TEST(GpuContext, AnAdapterWithoutTimestampQueriesGivesADeviceWithoutThem) {
  auto real = real_library();
  VESK_END_TEST_WITHOUT(real);
  {
    // Establishes that the Null device normally has timestamp queries; without this the missing
    // feature below would prove nothing about the script.
    auto plain = make_context(*real, Backend::null);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_TRUE((*plain)->device.has_feature(c::WGPUFeatureName::TimestampQuery));
  }
  ScriptedTable script(*real);
  // A lambda without captures converts to the plain function pointer the table needs. It denies
  // one feature and forwards the other queries.
  script.scripted.adapter_has_feature = [](c::WGPUAdapter adapter, c::WGPUFeatureName feature) -> c::WGPUBool {
    if (feature == c::WGPUFeatureName::TimestampQuery) return 0;
    return ScriptedTable::active().real().adapter_has_feature(adapter, feature);
  };
  auto made = make_context(script.library(), Backend::null);
  ASSERT_TRUE(made) << made.error();
  EXPECT_FALSE((*made)->device.has_feature(c::WGPUFeatureName::TimestampQuery));
  // Dropping one feature must not cost the device the others it supports.
  EXPECT_TRUE((*made)->device.has_feature(c::WGPUFeatureName::TextureCompressionASTC));
}

TEST(GpuContext, TheProbePublishesWhatTheDeviceEnables) {
  for (Backend backend : {Backend::vulkan, Backend::null}) {
    VESK_CONTEXT_OR_END(context, shared_context(backend));
    DeviceStatus status;
    device_capability_probe(context, status);
    ASSERT_TRUE(status.texture_compression);
    // Read back from the device, not the adapter, because a feature the adapter offers is unusable
    // unless the device was created with it.
    const CompressionFeatures enabled{
        .bc = context.device.has_feature(c::WGPUFeatureName::TextureCompressionBC),
        .etc2 = context.device.has_feature(c::WGPUFeatureName::TextureCompressionETC2),
        .astc = context.device.has_feature(c::WGPUFeatureName::TextureCompressionASTC),
    };
    EXPECT_EQ(*status.texture_compression,
              texture_compression_of(enabled, context.limits.device.max_sampled_textures_per_shader_stage));
    if (backend == Backend::null) {
      // Dawn's Null device has ASTC but samples only 16 textures per stage.
      EXPECT_TRUE(enabled.astc);
      EXPECT_EQ(context.limits.device.max_sampled_textures_per_shader_stage, 16u);
      // The published status is the default value although ASTC is enabled, so the texture limit
      // counts as well as the feature.
      EXPECT_EQ(device_status_texture_compression(status), TextureCompression{});
    }
  }
}

// The cache is keyed by type: the two local structs have the same layout yet get separate objects.
TEST(GpuContext, TheObjectCacheKeepsOneObjectPerType) {
  ObjectCache cache;
  struct Pipelines {
    int id;
  };
  struct Kernels {
    int id;
  };
  // Counts factory runs, and each object stores its count as its id. The third request getting id
  // 2 shows that the second never ran its factory.
  int made = 0;
  auto first = cache.get_or_create<Pipelines>([&] { return std::make_shared<Pipelines>(Pipelines{++made}); });
  auto again = cache.get_or_create<Pipelines>([&] { return std::make_shared<Pipelines>(Pipelines{++made}); });
  auto other = cache.get_or_create<Kernels>([&] { return std::make_shared<Kernels>(Kernels{++made}); });
  EXPECT_EQ(first, again);
  EXPECT_EQ(first->id, 1);
  EXPECT_EQ(other->id, 2);
  EXPECT_EQ(cache.find<Kernels>(), other);
}

// The fault records on a real device (the Null backend; each case breaks its own device).
TEST(GpuFaults, ScopesCatchTheirErrorsAndTheRestLandInTheRecords) {
  const auto made = make_context(Backend::null);
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& context = **made;

  // Errors raised between this push and the matching pop belong to the scope and stay out of the
  // fault records, as the empty slot checked below confirms.
  context.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  context.device.create_shader_module({"broken", "fn main( {"});
  const std::optional<ScopeError> caught = vesk_gpu::block_on(pop_error_scope_boxed(context.device));
  ASSERT_TRUE(caught);
  EXPECT_EQ(caught->error_class, "GPUValidationError");
  EXPECT_FALSE(caught->message.empty());
  context.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  // An empty scope pops without an error, which also shows that the earlier error was not reported
  // twice.
  EXPECT_FALSE(vesk_gpu::block_on(pop_error_scope_boxed(context.device)));
  EXPECT_FALSE(context.fault_slot->fault);

  // Map-read and storage together are not a valid usage.
  (void)context.device.create_buffer({"invalid", c::buffer_usage::MapRead | c::buffer_usage::Storage, 64});
  // Polling lets pending error callbacks run, so the unscoped error is in the slot before it is
  // inspected.
  ASSERT_TRUE(device_poll(context));
  {
    // The inner block releases the mutex before the next poll, whose callbacks may need it; a
    // std::mutex must not be locked twice by one thread.
    std::lock_guard lock(context.fault_slot->mutex);
    ASSERT_TRUE(context.fault_slot->fault);
    EXPECT_TRUE(std::holds_alternative<Validation>(*context.fault_slot->fault));
  }
  context.device.inject_error(vesk_gpu::ErrorFilter::out_of_memory, "injected");
  ASSERT_TRUE(device_poll(context));
  EXPECT_TRUE(context.oom_flag->load());
  // Both a validation fault and the out-of-memory flag are pending now, and out of memory is the
  // one returned. That single call also clears the records, so the next one succeeds.
  auto taken = take_gpu_faults(context, true);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), RenderError(GpuFault(OutOfMemory{})));
  EXPECT_TRUE(take_gpu_faults(context, true));
}

// The message starts with the reason for the loss, so a deliberate destroy can be told from a
// forced one.
TEST(GpuFaults, DestroyAndForcedLossAreRecordedWithTheirReasons) {
  const std::pair<bool, std::string> cases[] = {{true, "Destroyed: "}, {false, "Unknown: "}};
  for (const auto& [destroy, prefix] : cases) {
    const auto made = make_context(Backend::null);
    VESK_END_TEST_WITHOUT(made);
    const GpuContext& context = **made;
    if (destroy) context.device.destroy();
    else context.device.force_loss("forced for the test");
    // A lost device turns the poll into an error that carries the recorded message.
    auto polled = device_poll(context);
    ASSERT_FALSE(polled);
    EXPECT_EQ(polled.error().substr(0, prefix.size()), prefix) << polled.error();
    if (!destroy) {
      EXPECT_NE(polled.error().find("forced for the test"), std::string::npos) << polled.error();
    }
    // Dawn calls the lost callback once per device; a second loss through the callback keeps the
    // first message.
    device_lost_callback(*context.device_lost, LossReason::unknown, "a second loss");
    // The repeated poll must give the first text, since the first loss is the one that explains
    // what happened.
    auto again = device_poll(context);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), polled.error());
    // The fault handed to the renderer carries the same message as the poll, so both paths report
    // one cause.
    auto taken = take_gpu_faults(context, false);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), RenderError(GpuFault(DeviceLost{polled.error()})));
  }
}

}  // namespace
