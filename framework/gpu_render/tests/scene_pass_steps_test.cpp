// What the clustered-light, screen-space, colour-mip and culling steps of the scene pass ask the
// device for in each configuration, on the Null backend (which still compiles every shader).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/gpu_culling/culling_tables.h"
#include "framework/gpu_render/scene_pass/cluster_assign.h"
#include "framework/gpu_render/screen_space/depth_pyramid.h"
#include "framework/gpu_render/screen_space/scene_color_mips.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;
namespace u = vesk_gpu::c::buffer_usage;

// Copies by length, as the view need not be null terminated; null data gives an empty string.
std::string steps_string_of(c::WGPUStringView view) {
  return view.data ? std::string(view.data, view.length) : std::string();
}

// One buffer request as the device saw it. Lists of these are compared as a whole, so label, size,
// usage and the order of creation must all agree with the expected table.
struct StepBuffer {
  std::string label;
  std::uint64_t size;
  c::WGPUFlags usage;
  bool operator==(const StepBuffer&) const = default;
};
struct StepTexture {
  std::string label;
  c::WGPUTextureFormat format;
  c::WGPUFlags usage;
  bool operator==(const StepTexture&) const = default;
};
// The entry point is recorded beside the label because two pipelines share the label
// "occlusion-cull" and differ only in their entry.
struct StepCompute {
  std::string label;
  std::string entry;
  bool operator==(const StepCompute&) const = default;
};

// GoogleTest finds these overloads through the argument's namespace, so they must stay in the same
// one as the types. Without them a mismatch would be printed as raw bytes.
void PrintTo(const StepBuffer& b, std::ostream* os) { *os << b.label << " " << b.size << " usage " << b.usage; }
void PrintTo(const StepTexture& t, std::ostream* os) {
  *os << t.label << " format " << static_cast<int>(t.format) << " usage " << t.usage;
}
void PrintTo(const StepCompute& p, std::ostream* os) { *os << p.label << " " << p.entry; }

// Records each request in static vectors and forwards it to the real table, so the Null backend
// still makes and validates the objects. Creation order is kept, and the tests compare against it.
struct StepsSeen {
  static inline std::vector<StepBuffer> buffers;
  static inline std::vector<StepTexture> textures;
  static inline std::vector<StepCompute> computes;
  // A compute build of this entry point is made with an entry point the shader lacks.
  static inline std::string broken_entry;
  // Clears `broken_entry` as well, so a test that wants a failing pipeline has to set it after
  // this call.
  static void reset() {
    buffers.clear();
    textures.clear();
    computes.clear();
    broken_entry.clear();
  }
  static const vesk_gpu::EntryTable& real() { return vesk_gpu::ScriptedTable::active().real(); }
  static c::WGPUBuffer buffer(c::WGPUDevice device, const c::WGPUBufferDescriptor* d) {
    buffers.push_back({steps_string_of(d->label), d->size, d->usage});
    return real().device_create_buffer(device, d);
  }
  static c::WGPUTexture texture(c::WGPUDevice device, const c::WGPUTextureDescriptor* d) {
    textures.push_back({steps_string_of(d->label), d->format, d->usage});
    return real().device_create_texture(device, d);
  }
  static c::WGPUComputePipeline compute(c::WGPUDevice device, const c::WGPUComputePipelineDescriptor* d) {
    computes.push_back({steps_string_of(d->label), steps_string_of(d->compute.entryPoint)});
    // The record above keeps the entry that was asked for, and only the forwarded copy is altered.
    // The empty check makes an unset `broken_entry` match nothing.
    if (!broken_entry.empty() && computes.back().entry == broken_entry) {
      c::WGPUComputePipelineDescriptor broken = *d;
      broken.compute.entryPoint = {"no_such_entry", 13};
      return real().device_create_compute_pipeline(device, &broken);
    }
    return real().device_create_compute_pipeline(device, d);
  }
};

// Routes buffer, texture and compute pipeline creation through StepsSeen. Other calls, such as
// samplers and bind group layouts, are counted from the script's own record by `calls`.
class SceneLightingSteps : public vesk_render_testing::ScriptedNullContext {
 protected:
  void script_entries(vesk_gpu::EntryTable& scripted) override {
    StepsSeen::reset();
    scripted.device_create_buffer = StepsSeen::buffer;
    scripted.device_create_texture = StepsSeen::texture;
    scripted.device_create_compute_pipeline = StepsSeen::compute;
  }
  void TearDown() override { StepsSeen::reset(); }

  // Counts from the script's record, which `StepsSeen::reset` does not clear. A test that loops
  // over configurations therefore takes the count before and after and compares the difference.
  std::size_t calls(std::string_view entry, std::string_view label) const {
    const auto all = script->calls();
    return static_cast<std::size_t>(
        std::ranges::count_if(all, [&](const vesk_gpu::RecordedCall& call) { return call.entry == entry && call.label == label; }));
  }
  // The buffers made since the last call, with one of `labels`.
  static std::vector<StepBuffer> buffers_labelled(std::initializer_list<std::string_view> prefixes) {
    std::vector<StepBuffer> found;
    for (const StepBuffer& b : StepsSeen::buffers) {
      // A label matches when it starts with one of the given texts, so "cluster-" gathers all four
      // cluster buffers, still in creation order.
      if (std::ranges::any_of(prefixes, [&](std::string_view p) { return b.label.starts_with(p); })) found.push_back(b);
    }
    return found;
  }
  static std::vector<StepTexture> textures_labelled(std::string_view prefix) {
    std::vector<StepTexture> found;
    for (const StepTexture& t : StepsSeen::textures) {
      if (t.label.starts_with(prefix)) found.push_back(t);
    }
    return found;
  }
};

TEST_F(SceneLightingSteps, EveryConfigurationBuildsItsObjectsAndNoOthers) {
  if (!set_up()) return;
  const auto cache = device_pipeline_cache(*context);
  const vesk_gpu::Device& device = context->device;
  const vesk_gpu::Limits& limits = context->limits.device;
  // The expected tables below include the culling buffers, which a device with only four storage
  // buffers per stage does not get.
  ASSERT_GE(limits.max_storage_buffers_per_shader_stage, 8u);
  // This size depends on the device's offset alignment, so it is computed; the other sizes in the
  // table are fixed.
  const std::uint64_t view_stride = shadow_cull_view_stride(limits.min_uniform_buffer_offset_alignment);
  // Storage lets a compute shader write the draw arguments and Indirect lets a draw read them. The
  // row buffers pair Storage with Vertex in the same way.
  constexpr c::WGPUFlags args = u::Indirect | u::Storage | u::CopyDst | u::CopySrc;
  constexpr c::WGPUFlags rows = u::Storage | u::Vertex | u::CopyDst;
  constexpr c::WGPUFlags shadow_rows = rows | u::CopySrc;
  // Listed in creation order. A label that appears twice stands for two separate buffers, and
  // leaving one out would fail the comparison.
  const std::vector<StepBuffer> culling_buffers = {
      {"shadow-cull-views", view_stride, u::Uniform | u::CopyDst},
      {"shadow-cull-candidates", 32, u::Storage | u::CopyDst},
      {"shadow-cull-template", 20, u::CopySrc | u::CopyDst},
      {"shadow-cull-args", 20, args},
      {"shadow-cull-rows", 64, shadow_rows},
      {"shadow-cull-skinned", 80, shadow_rows},
      {"occlusion-cull", 288, u::Uniform | u::CopyDst},
      {"occlusion-cull", 288, u::Uniform | u::CopyDst},
      {"occlusion-candidates", 196608, u::Storage | u::CopyDst},
      {"instance-table", 262144, u::Storage | u::CopyDst},
      {"instance-table-prev", 262144, u::Storage | u::CopyDst},
      {"instance-table-skinned", 20480, u::Storage | u::CopyDst},
      {"occlusion-args", 1280, args},
      {"occlusion-args", 1280, args},
      {"occlusion-rows", 262144, rows},
      {"occlusion-rows", 262144, rows},
      {"occlusion-prev-rows", 262144, rows},
      {"occlusion-prev-rows", 262144, rows},
      {"occlusion-skinned-rows", 20480, rows},
      {"occlusion-skinned-rows", 20480, rows},
  };
  const std::vector<StepBuffer> cluster_buffers = {
      {"cluster-view", 112, u::Uniform | u::CopyDst},
      {"cluster-boxes", 110592, u::Storage | u::CopyDst},
      {"cluster-records", 884736, u::Storage | u::CopyDst},
      {"cluster-light-rows", 4096, u::Storage | u::CopyDst},
  };
  constexpr c::WGPUFlags stand_in = c::texture_usage::CopyDst | c::texture_usage::TextureBinding;
  // The depth texture has no CopyDst, unlike the two colour ones, so its contents cannot be
  // supplied by a copy.
  const std::vector<StepTexture> screen_space_textures = {
      {"screen-space-depth-stand-in", c::WGPUTextureFormat::Depth32Float, c::texture_usage::TextureBinding},
      {"screen-space-stand-in", c::WGPUTextureFormat::RGBA16Float, stand_in},
      {"screen-space-stand-in", c::WGPUTextureFormat::RG32Float, stand_in},
  };

  struct Case {
    bool clustered;
    bool screen_space;
  };
  // All four combinations are run, so each group of objects is seen to follow its own switch and
  // not the other.
  for (const Case& test : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(std::string(test.clustered ? "clustered" : "uniform lights") +
                 (test.screen_space ? ", screen space" : ""));
    StepsSeen::reset();
    SceneShaderConfig config;
    config.clustered = test.clustered;
    config.screen_space = test.screen_space;
    // The script's record runs on across the cases, so these counts are taken before the build and
    // subtracted later.
    const std::size_t hiz_before = calls("wgpuDeviceCreateBindGroupLayout", "hiz-build");
    const std::size_t colour_sampler_before = calls("wgpuDeviceCreateSampler", "scene-color");

    // The builds are asynchronous; `block_on` drives each to its end before the next starts, which
    // keeps the recorded order fixed.
    auto lights = vesk_gpu::block_on(build_scene_lights(cache, device, limits, config));
    ASSERT_TRUE(lights) << to_string(lights.error());
    auto screen_space = vesk_gpu::block_on(build_screen_space(cache, device, config));
    ASSERT_TRUE(screen_space) << to_string(screen_space.error());
    auto mip = vesk_gpu::block_on(build_scene_color_mip(cache, device, config));
    ASSERT_TRUE(mip) << to_string(mip.error());
    EXPECT_TRUE(mip->pipeline) << "the colour mip pipeline exists in every configuration";
    auto culling = vesk_gpu::block_on(build_gpu_culling(cache, device, limits, config));
    ASSERT_TRUE(culling) << to_string(culling.error());

    EXPECT_EQ(lights->clustered(), test.clustered);
    // With clustering off the expected list is empty, so this also proves that no cluster buffer
    // was made. The checks below use the same pattern.
    EXPECT_EQ(buffers_labelled({"cluster-"}), (test.clustered ? cluster_buffers : std::vector<StepBuffer>{}));
    const std::vector<StepBuffer> uniform_lights = {{"scene-uniform-lights", 4112, u::Uniform | u::CopyDst}};
    EXPECT_EQ(buffers_labelled({"scene-uniform-lights"}), (test.clustered ? std::vector<StepBuffer>{} : uniform_lights));

    EXPECT_EQ(screen_space->pyramid.has_value(), test.screen_space);
    EXPECT_EQ(calls("wgpuDeviceCreateBindGroupLayout", "hiz-build") - hiz_before, test.screen_space ? 1u : 0u);
    std::vector<StepTexture> stand_ins = textures_labelled("screen-space-");
    EXPECT_EQ(stand_ins, (test.screen_space ? screen_space_textures : std::vector<StepTexture>{}));
    EXPECT_EQ(textures_labelled("scene-unoccluded"),
              (std::vector<StepTexture>{{"scene-unoccluded", c::WGPUTextureFormat::R16Float, stand_in}}));
    // Exactly one sampler for each case, whatever the switches, since the colour mip step runs in
    // all of them.
    EXPECT_EQ(calls("wgpuDeviceCreateSampler", "scene-color") - colour_sampler_before, 1u);

    // Two layers: the build itself succeeded above, and the optional inside says whether there is
    // any culling. Without clustering the step ends well and empty.
    EXPECT_EQ(culling->has_value(), test.clustered);
    EXPECT_EQ(buffers_labelled({"shadow-cull", "occlusion-", "instance-table"}),
              (test.clustered ? culling_buffers : std::vector<StepBuffer>{}));
  }
  // Each pipeline built once, in construction order; the cache serves the later configurations.
  EXPECT_EQ(calls("wgpuDeviceCreateRenderPipeline", "hiz-build"), 2u);
  EXPECT_EQ(calls("wgpuDeviceCreateRenderPipeline", "scene-color-mip"), 1u);
}

TEST_F(SceneLightingSteps, TheComputePipelinesAndTheirEntryPoints) {
  if (!set_up()) return;
  SceneShaderConfig config;
  config.clustered = true;
  const auto cache = device_pipeline_cache(*context);
  ASSERT_TRUE(vesk_gpu::block_on(build_scene_lights(cache, context->device, context->limits.device, config)));
  auto culling = vesk_gpu::block_on(build_gpu_culling(cache, context->device, context->limits.device, config));
  // Checks first that the build succeeded and then that it holds culling objects, because the
  // lines below dereference both.
  ASSERT_TRUE(culling && *culling);
  // The whole list is compared, so the order is part of the check: the lights are built first,
  // then the two occlusion entries, then the shadow culling.
  EXPECT_EQ(StepsSeen::computes, (std::vector<StepCompute>{{"cluster-assign", "assign"},
                                                          {"occlusion-cull", "cull_main"},
                                                          {"occlusion-cull", "rank_main"},
                                                          {"shadow-cull", "shadow_cull"}}));
  EXPECT_TRUE((*culling)->occlusion.cull_main && (*culling)->occlusion.rank_main && (*culling)->shadow.pipeline);
  // Compared with the device's feature instead of a fixed value, so the test holds whether or not
  // the device has it.
  EXPECT_EQ((*culling)->first_instance, context->device.has_feature(c::WGPUFeatureName::IndirectFirstInstance));
}

TEST_F(SceneLightingSteps, AFailedBuildEndsTheStepWithItsErrorBeforeAnyBuffer) {
  if (!set_up()) return;
  SceneShaderConfig config;
  config.clustered = true;
  const auto cache = device_pipeline_cache(*context);
  // The order follows construction, and that matters because the cache is shared by the passes: a
  // pipeline built in an earlier pass would be served from the cache, never reach `compute`, and
  // so not fail.
  for (const char* entry : {"cull_main", "rank_main", "shadow_cull"}) {
    SCOPED_TRACE(entry);
    StepsSeen::reset();
    // Set after the reset, which would otherwise clear it.
    StepsSeen::broken_entry = entry;
    auto culling = vesk_gpu::block_on(build_gpu_culling(cache, context->device, context->limits.device, config));
    ASSERT_FALSE(culling);
    EXPECT_EQ(culling.error().kind, PipelineError::Kind::invalid);
    // The pipelines are built before any buffer is created, so a failure in any of the three, even
    // the last, leaves no buffer requests behind.
    EXPECT_TRUE(StepsSeen::buffers.empty());
  }
  StepsSeen::reset();
  StepsSeen::broken_entry = "assign";
  auto lights = vesk_gpu::block_on(build_scene_lights(cache, context->device, context->limits.device, config));
  ASSERT_FALSE(lights);
  EXPECT_EQ(lights.error().kind, PipelineError::Kind::invalid);
  EXPECT_TRUE(StepsSeen::buffers.empty());
}

TEST_F(SceneLightingSteps, FourStorageBuffersPerStageGetNoCullingObjects) {
  if (!set_up()) return;
  GpuOptions options;
  options.limits_policy = LimitsPolicy::downlevel;
  // Made from the script's library, so this second device also goes through StepsSeen and the
  // empty checks below do cover it.
  auto downlevel = vesk_render_testing::make_context(script->library(), vesk_gpu::Backend::null, options);
  ASSERT_TRUE(downlevel) << downlevel.error();
  const GpuContext& small = **downlevel;
  ASSERT_EQ(small.limits.device.max_storage_buffers_per_shader_stage, 4u);
  SceneShaderConfig config;
  config.clustered = true;
  // After the context is made, so that anything its creation asked for does not count against the
  // step.
  StepsSeen::reset();
  auto culling = vesk_gpu::block_on(build_gpu_culling(device_pipeline_cache(small), small.device, small.limits.device, config));
  ASSERT_TRUE(culling) << to_string(culling.error());
  // Too few storage buffers is not an error: the step succeeds with an empty optional, and the
  // caller has to check for that. The empty lists below show that it gave up before compiling a
  // shader or making a buffer.
  EXPECT_FALSE(culling->has_value());
  EXPECT_TRUE(StepsSeen::buffers.empty());
  EXPECT_TRUE(StepsSeen::computes.empty());
}

}  // namespace
