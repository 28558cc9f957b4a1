// The frame renderer's construction: light shafts only without float colour, the depth readers of
// a device without depth texel fetch, the vector sample count from reduced format records, and
// the offscreen target's real steps (scene pass with its albedo arrays) on Null, lavapipe and GLES.
#include "framework/gpu/request.h"
#include "framework/gpu_render/frame_renderer/frame_renderer_construct.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/render/material/feature_bits.h"
#include "framework/render/material/material.h"

namespace frame_renderer_construct_test {

using namespace vesk_render;
namespace c = vesk_gpu::c;
using vesk_gpu::FormatKind;
using vesk_gpu::TextureFormat;

// The sample type of binding 1 of each bind-group layout made, by label.
struct LayoutsSeen {
  static inline std::mutex mutex;
  static inline std::map<std::string, c::WGPUTextureSampleType> depth_binding;
  static c::WGPUBindGroupLayout layout(c::WGPUDevice device, const c::WGPUBindGroupLayoutDescriptor* d) {
    {
      std::lock_guard lock(mutex);
      const std::string label = d->label.data ? std::string(d->label.data, d->label.length) : std::string();
      for (std::size_t i = 0; i < d->entryCount; ++i) {
        if (d->entries[i].binding == 1) depth_binding[label] = d->entries[i].texture.sampleType;
      }
    }
    return vesk_gpu::ScriptedTable::active().real().device_create_bind_group_layout(device, d);
  }
  // How many textures of each label were made.
  static inline std::map<std::string, int> textures;
  static c::WGPUTexture texture(c::WGPUDevice device, const c::WGPUTextureDescriptor* d) {
    {
      std::lock_guard lock(mutex);
      ++textures[d->label.data ? std::string(d->label.data, d->label.length) : std::string()];
    }
    return vesk_gpu::ScriptedTable::active().real().device_create_texture(device, d);
  }
  // A render pipeline of this label is made with a fragment entry point its shader lacks.
  static inline std::string broken;
  static c::WGPURenderPipeline pipeline(c::WGPUDevice device, const c::WGPURenderPipelineDescriptor* d) {
    const auto& real = vesk_gpu::ScriptedTable::active().real();
    if (d->fragment && d->label.data && std::string(d->label.data, d->label.length) == broken) {
      c::WGPURenderPipelineDescriptor changed = *d;
      c::WGPUFragmentState fragment = *d->fragment;
      fragment.entryPoint = {"no_such_entry", 13};
      changed.fragment = &fragment;
      return real.device_create_render_pipeline(device, &changed);
    }
    return real.device_create_render_pipeline(device, d);
  }
};

std::expected<std::unique_ptr<FrameRenderer>, RenderError> build_frame(const std::shared_ptr<GpuContext>& gpu,
                                                                       TextureFormat hdr, bool depth_texel_fetch,
                                                                       const FrameRendererDevice& facts) {
  FrameRendererConfig config{.device = gpu->device,
                             .queue = gpu->queue,
                             .pipeline_store = shared_pipeline_store(*gpu),
                             .device_cache = shared_device_cache(*gpu),
                             .cascade_size = 256,
                             .local_atlas_size = 256,
                             .check_texture_limit = !depth_texel_fetch,
                             .hdr_format = hdr,
                             .pcss = depth_texel_fetch,
                             .not_gl = depth_texel_fetch,
                             .clustered = gpu->compute,
                             .compute = gpu->compute};
  FrameRendererBuild build = frame_renderer_construct(gpu, config, facts);
  for (;;) {
    if (auto done = build.poll(vesk::Waker())) {
      EXPECT_EQ(build.step(), FrameRendererStep::finished);
      return std::move(*done);
    }
  }
}

class FrameRendererConstruct : public vesk_render_testing::ScriptedNullContext {
 protected:
  void script_entries(vesk_gpu::EntryTable& scripted) override {
    LayoutsSeen::depth_binding.clear();
    LayoutsSeen::broken.clear();
    LayoutsSeen::textures.clear();
    scripted.device_create_texture = &LayoutsSeen::texture;
    scripted.device_create_bind_group_layout = &LayoutsSeen::layout;
    scripted.device_create_render_pipeline = &LayoutsSeen::pipeline;
  }
  FrameRendererDevice facts() const {
    const vesk_gpu::FormatCapabilities four{0, {1, 4}, true, true};
    const vesk_gpu::FormatCapabilities one{0, {1}, true, true};
    return {context->limits.device, four, one};
  }
};

TEST_F(FrameRendererConstruct, LightShaftsOnlyWithoutFloatColourAndDepthAsFloatWithoutTexelFetch) {
  if (!set_up()) return;
  struct Case {
    TextureFormat hdr;
    bool depth_texel_fetch;
    bool shafts;
  };
  for (const Case& k : {Case{TextureFormat{FormatKind::rgba16_float}, true, false},
                        Case{TextureFormat{FormatKind::rgba8_unorm}, false, true}}) {
    SCOPED_TRACE(testing::Message() << "shafts " << k.shafts);
    auto made = build_frame(context, k.hdr, k.depth_texel_fetch, facts());
    ASSERT_TRUE(made) << to_string(made.error());
    const FrameRenderer& frame = **made;
    EXPECT_EQ(frame.light_shafts.has_value(), k.shafts);
    ASSERT_TRUE(frame.scene_pass && frame.post_stack && frame.ui_composite && frame.vector);
    ASSERT_TRUE(frame.hdr_layer_composite && frame.output_layer_composite);
    EXPECT_EQ(frame.scene_pass->config.color_format, k.hdr);
    EXPECT_EQ(frame.scene_pass->config.float_targets, k.hdr == TextureFormat{FormatKind::rgba16_float});
    // Depth24PlusStencil8 without four samples: the vector layer draws with one.
    EXPECT_EQ(frame.vector->sample_count, 1u);
    EXPECT_TRUE(frame.debug_lines.output_srgb);
    EXPECT_FALSE(frame.pass_timer.has_value());
    EXPECT_TRUE(frame.cache.empty());
    EXPECT_EQ(frame.frame_settings, (std::array<std::uint8_t, 3>{1, 1, 1}));
    ASSERT_TRUE(frame.configuration);
    EXPECT_EQ(frame.configuration->hdr_format, k.hdr);
    EXPECT_EQ(frame.pipeline_store, shared_pipeline_store(*context));
    // Every billboard layout reads the depth as a depth texture with texel fetch, else as an
    // unfilterable float (the pipelines then built with DEPTH_FLOAT, or they would not validate).
    const c::WGPUTextureSampleType expected =
        k.depth_texel_fetch ? c::WGPUTextureSampleType::Depth : c::WGPUTextureSampleType::UnfilterableFloat;
    std::vector<std::string> readers{"particles", "particle-sprites"};
    if (k.shafts) readers.push_back("light-shafts");
    for (const std::string& label : readers) {
      SCOPED_TRACE(label);
      std::lock_guard lock(LayoutsSeen::mutex);
      ASSERT_TRUE(LayoutsSeen::depth_binding.contains(label));
      EXPECT_EQ(LayoutsSeen::depth_binding[label], expected);
    }
  }
}

// A failure of any step ends the construction with it, the scene pass's and the frame renderer's
// own alike.
TEST_F(FrameRendererConstruct, AnyFailedBuildFailsTheConstruction) {
  if (!set_up()) return;
  for (const char* label : {"sky", "particle-sprites", "layer-composite"}) {
    SCOPED_TRACE(label);
    LayoutsSeen::broken = label;
    auto made = build_frame(context, TextureFormat{FormatKind::rgba8_unorm}, true, facts());
    ASSERT_FALSE(made);
    EXPECT_NE(to_string(made.error()).find(label), std::string::npos) << to_string(made.error());
  }
}

// The offscreen target without steps of its own builds the real frame renderer and installs its
// albedo arrays into the scene pass, on every backend there is.
// The scene pass samples the offscreen target's albedo array and makes none of its own: one
// "off-albedo-array" exists per view, and group 0 binds its view.
TEST_F(FrameRendererConstruct, TheOffscreenTargetAndItsScenePassShareOneAlbedoArray) {
  if (!set_up()) return;
  std::expected<OffscreenRenderer, RenderError> built =
      vesk_gpu::block_on(offscreen_renderer_construct(context, {.width = 8, .height = 8}));
  ASSERT_TRUE(built) << to_string(built.error());
  const OffscreenRenderer& renderer = *built;
  ASSERT_TRUE(renderer.frame_renderer && renderer.frame_renderer->scene_pass);
  const ScenePass& pass = *renderer.frame_renderer->scene_pass;
  ASSERT_TRUE(pass.albedo);
  EXPECT_EQ(pass.albedo->array_view.get(), renderer.albedo_array.view.get());
  std::lock_guard lock(LayoutsSeen::mutex);
  EXPECT_EQ(LayoutsSeen::textures["off-albedo-array"], 1);
}

TEST(FrameRendererOffscreen, TheDefaultStepsBuildTheSceneAndBindItsAlbedoArrays) {
  using vesk_gpu::Backend;
  for (const Backend backend : {Backend::null, Backend::vulkan, Backend::gles}) {
    SCOPED_TRACE(static_cast<int>(backend));
    const auto made_context = backend == vesk_gpu::Backend::gles ? vesk_render_testing::make_context(backend)
                                                                 : vesk_render_testing::shared_context(backend);
    VESK_END_TEST_WITHOUT(made_context);
    const std::shared_ptr<GpuContext>& gpu = *made_context;
    std::expected<OffscreenRenderer, RenderError> built =
        vesk_gpu::block_on(offscreen_renderer_construct(gpu, {.width = 8, .height = 8}));
    ASSERT_TRUE(built) << to_string(built.error());
    const OffscreenRenderer& renderer = *built;
    ASSERT_TRUE(renderer.frame_renderer && renderer.frame_renderer->scene_pass);
    const ScenePass& pass = *renderer.frame_renderer->scene_pass;
    ASSERT_TRUE(pass.albedo);
    EXPECT_EQ(pass.albedo->array_view.get(), renderer.albedo_array.view.get());
    EXPECT_TRUE(pass.group0.shadowed && pass.group0.unshadowed);
    EXPECT_FALSE(renderer.frame_renderer->albedo.has_value());
    const bool gl = gpu->backend == BackendKind::gl;
    EXPECT_EQ(pass.config.check_texture_limit, gl);
    EXPECT_EQ(renderer.frame_renderer->light_shafts.has_value(),
              renderer.hdr_format != TextureFormat{FormatKind::rgba16_float});
    // The prepass motion variants compile on this backend whenever the targets are float.
    const PrepassVariants* prepass =
        pass.pipelines->prepass_variants(MeshKind{}, material::material_feature_bits(material::Material{}));
    ASSERT_NE(prepass, nullptr);
    EXPECT_EQ(prepass->motion.has_value(), pass.config.float_targets);
    EXPECT_EQ(prepass->motion_and_layer.has_value(), pass.config.float_targets);
  }
}

}  // namespace frame_renderer_construct_test
