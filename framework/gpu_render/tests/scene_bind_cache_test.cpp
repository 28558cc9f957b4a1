/*
 * Tests how a bind group cache tells requests apart and when it lets entries go. BindRig supplies
 * one layout with fitting buffers and views, its request() varies only the buffer ranges, and
 * get_or_create either returns a kept group or makes one. end_frame advances the frame counter by
 * which unused entries age. The statistics are not tied to one cache object, so tests compare them
 * with a reading taken beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;

// Two uniform buffers and two textures bindable under one layout, on the Null device.
struct BindRig {
  // Only a reference, so the context that owns the device has to outlive the rig.
  const vesk_gpu::Device& device;
  BindLayout layout;
  vesk_gpu::BufferHandle a;
  vesk_gpu::BufferHandle b;
  vesk_gpu::TextureViewHandle first_view;
  vesk_gpu::TextureViewHandle second_view;

  static BindRig make(const GpuContext& gpu) {
    using vesk_gpu::BindingKind;
    const std::vector<vesk_gpu::BindGroupLayoutEntry> entries = {
        {.binding = 0, .visibility = c::shader_stage::Fragment, .kind = BindingKind::uniform_buffer},
        {.binding = 1, .visibility = c::shader_stage::Fragment, .kind = BindingKind::uniform_buffer},
        {.binding = 2, .visibility = c::shader_stage::Fragment, .kind = BindingKind::float_texture},
        {.binding = 3, .visibility = c::shader_stage::Fragment, .kind = BindingKind::float_texture},
    };
    // 32768 bytes are enough for the largest range requested in this program, 16 + 4 * 5001 =
    // 20020 bytes in the threshold test.
    const auto buffer = [&gpu](const char* label) {
      return *gpu.device.create_buffer({label, c::buffer_usage::Uniform, 32768});
    };
    const auto view = [&gpu] {
      return vesk_gpu::create_view(gpu.device.create_texture({"bind-rig", c::texture_usage::TextureBinding}));
    };
    return {gpu.device, create_bind_layout(gpu.device, {"bind-rig", entries}), buffer("a"), buffer("b"), view(),
            view()};
  }

  // The two views are the same in each request, so two results can differ only through the buffer
  // ranges.
  std::vector<BindRequestEntry> request(vesk_gpu::BufferRange zero, vesk_gpu::BufferRange one) const {
    return {{0, std::move(zero)}, {1, std::move(one)}, {2, first_view}, {3, second_view}};
  }
};

TEST(BindCacheRequests, EqualRequestsShareOneGroupAndAnyDifferenceMisses) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  const BindRig rig = BindRig::make(gpu);
  BindCache cache;
  const BindCacheStats before = bind_cache_stats();
  const auto base = rig.request({rig.a}, {rig.b});
  const vesk_gpu::BindGroupHandle first = cache.get_or_create(rig.device, "first", rig.layout, base);
  const BindLayout same_layout = rig.layout;  // another handle of the one layout
  // This call has another label and another handle to the layout, yet must hit: neither is part of
  // what identifies a request.
  EXPECT_EQ(cache.get_or_create(rig.device, "again", same_layout, rig.request({rig.a}, {rig.b})).get(), first.get());

  struct Variant {
    const char* what;
    std::vector<BindRequestEntry> entries;
  };
  std::vector<BindRequestEntry> swapped = base;
  // Swapping whole entries moves their binding numbers too, so these are set back. What remains is
  // b at binding 0 and a at binding 1, in the usual order.
  std::swap(swapped[0], swapped[1]);
  swapped[0].binding = 0;
  swapped[1].binding = 1;
  const std::vector<Variant> variants = {
      {"swapped buffers", swapped},
      {"another offset", rig.request({rig.a, 256}, {rig.b})},
      {"a size given", rig.request({rig.a, 0, 512}, {rig.b})},
      {"another size", rig.request({rig.a, 0, 256}, {rig.b})},
  };
  std::vector<const void*> made = {first.get()};
  for (const Variant& variant : variants) {
    const vesk_gpu::BindGroupHandle group = cache.get_or_create(rig.device, variant.what, rig.layout, variant.entries);
    // Raw addresses can be compared because the cache still holds the earlier groups; a freed
    // group could have its address reused.
    EXPECT_EQ(std::ranges::find(made, group.get()), made.end()) << variant.what;
    made.push_back(group.get());
  }
  // The first request and four variants make 5 misses and 5 entries; the repeated request is the
  // one hit.
  EXPECT_EQ(cache.entry_count(), 5u);
  EXPECT_EQ(bind_cache_stats().hits - before.hits, 1u);
  EXPECT_EQ(bind_cache_stats().misses - before.misses, 5u);
  EXPECT_EQ(bind_cache_stats().live_entries - before.live_entries, 5);
  // Each variant is itself cached.
  EXPECT_EQ(cache.get_or_create(rig.device, "", rig.layout, variants[2].entries).get(), made[3]);
}

TEST(BindCacheRequests, DigestsDependOnEntryOrderAndLayoutId) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  const BindRig rig = BindRig::make(gpu);
  const std::vector<BindRequestEntry> forward = {{2, rig.first_view}, {3, rig.second_view}};
  const std::vector<BindRequestEntry> backward = {{3, rig.second_view}, {2, rig.first_view}};
  EXPECT_NE(bind_request_digest(1, forward), bind_request_digest(1, backward));
  EXPECT_NE(bind_request_digest(1, forward), bind_request_digest(2, forward));
  EXPECT_EQ(bind_request_digest(1, forward), bind_request_digest(1, forward));
  // A request with a view array has no digest at all, which leaves the cache nothing to look it up
  // by.
  const std::vector<BindRequestEntry> array = {{2, TextureViewArray{{rig.first_view, rig.second_view}}}};
  EXPECT_EQ(bind_request_digest(1, array), std::nullopt);
}

TEST(BindCacheRequests, ViewArraysAreMadeEveryTimeAndNeverKept) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  const BindRig rig = BindRig::make(gpu);
  BindCache cache;
  const std::uint64_t bypassed = bind_cache_stats().bypassed;
  const std::vector<BindRequestEntry> entries = {
      {0, vesk_gpu::BufferRange{rig.a}},
      {1, vesk_gpu::BufferRange{rig.b}},
      {2, TextureViewArray{{rig.first_view, rig.second_view}}},
  };
  gpu.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  const vesk_gpu::BindGroupHandle one = cache.get_or_create(rig.device, "array", rig.layout, entries);
  const vesk_gpu::BindGroupHandle two = cache.get_or_create(rig.device, "array", rig.layout, entries);
  auto popped = vesk_gpu::block_on(gpu.device.pop_error_scope());
  // Two levels: the outer result says whether the pop itself worked, the inner optional whether a
  // validation error was caught.
  ASSERT_TRUE(popped) << popped.error();
  EXPECT_FALSE(popped->has_value()) << (*popped)->message;  // element i went to binding 2 + i
  // Both handles are still held, so different addresses really mean two groups.
  EXPECT_NE(one.get(), two.get());
  EXPECT_EQ(cache.entry_count(), 0u);
  EXPECT_EQ(bind_cache_stats().bypassed - bypassed, 2u);
}

TEST(BindCacheRequests, AnEntryLastUsedInFrameTenGoesWithTheSweepToFrameNineteen) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  const BindRig rig = BindRig::make(gpu);
  BindCache cache;
  while (cache.frame() < 10) cache.end_frame();
  const vesk_gpu::BindGroupHandle kept = cache.get_or_create(rig.device, "", rig.layout, rig.request({rig.a}, {rig.b}));
  while (cache.frame() < 18) cache.end_frame();
  // Eight frames after its last use in frame 10 the entry is still there; the step to frame 19,
  // nine frames after, removes it.
  EXPECT_EQ(cache.entry_count(), 1u);
  cache.end_frame();
  EXPECT_EQ(cache.frame(), 19u);
  EXPECT_EQ(cache.entry_count(), 0u);
  // `kept` still holds the old group, so the new one cannot get the same address by chance.
  EXPECT_NE(cache.get_or_create(rig.device, "", rig.layout, rig.request({rig.a}, {rig.b})).get(), kept.get());
}

TEST(BindCacheRequests, AMissAtTheThresholdFirstDropsWhatThisFrameDidNotUse) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  const BindRig rig = BindRig::make(gpu);
  BindCache cache;
  // Offsets tell the requests apart: 4095 in frame 0, then one more in frame 1.
  const auto at = [&rig](std::uint64_t n) { return rig.request({rig.a, 0, 16 + 4 * n}, {rig.b}); };
  for (std::uint64_t n = 0; n < bind_cache_sweep_threshold - 1; ++n) cache.get_or_create(rig.device, "", rig.layout, at(n));
  cache.end_frame();
  // 5000 lies beyond the numbers used in the loop, so this is a miss. It fills the cache exactly
  // up to the threshold without dropping anything.
  const vesk_gpu::BindGroupHandle used = cache.get_or_create(rig.device, "", rig.layout, at(5000));
  EXPECT_EQ(cache.entry_count(), bind_cache_sweep_threshold);
  cache.get_or_create(rig.device, "", rig.layout, at(5001));
  // The next miss finds the cache full and drops the entries last used in frame 0. Left are the
  // group made earlier in frame 1 and the new one.
  EXPECT_EQ(cache.entry_count(), 2u);
  EXPECT_EQ(cache.get_or_create(rig.device, "", rig.layout, at(5000)).get(), used.get());
}

}  // namespace
