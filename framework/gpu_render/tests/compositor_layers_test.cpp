/*
 * Checks how the compositor's layers are set up: which pipelines, textures and buffers are made
 * and in what order, how a failing pipeline ends the build, and how adapter capabilities and
 * texture limits change the result. Most tests run on a Null device whose create and write calls
 * go through the hooks in Seen, which note the arguments and pass the call on to the real entries.
 * CompositorLayersBuilt clears those static records before and after each test, so nothing carries
 * over. The last test builds on Vulkan to check the atlas geometry at a large limit.
 */
#include "framework/gpu_render/compositor_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/frame_compositor.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_gpu::FormatKind;
using vesk_gpu::TextureFormat;
namespace c = vesk_gpu::c;

using vesk_render_testing::rgba16f;
using vesk_render_testing::rgba8;

// A view without data would make std::string read through a null pointer, so it becomes an empty
// string.
std::string string_of(c::WGPUStringView view) {
  return view.data ? std::string(view.data, view.length) : std::string();
}

// The handle is kept for identity only, to match a later write to the texture it went to; it holds
// no reference.
struct MadeTexture {
  std::string label;
  std::uint32_t width, height;
  c::WGPUTextureFormat format;
  c::WGPUFlags usage;
  c::WGPUTexture handle;
};
struct MadeBuffer {
  std::string label;
  std::uint64_t size;
  c::WGPUFlags usage;
};
struct MadePipeline {
  std::string label;
  std::uint32_t samples;
};
// A write into a single texel, with at most its first four bytes, enough for one RGBA8 pixel.
struct WrittenTexel {
  c::WGPUTexture texture;
  std::vector<std::uint8_t> bytes;
};

// What the set-up asks the device for, in order; `fail_replace` breaks the UI replace pipeline
// (the only "ui" pipeline without blending) with a sample count WebGPU refuses.
struct Seen {
  // Static because the entry table holds plain function pointers that carry no object with them.
  // Tests that run these hooks therefore share the records and depend on reset().
  static inline std::vector<MadeTexture> textures;
  static inline std::vector<MadeBuffer> buffers;
  static inline std::vector<MadePipeline> pipelines;
  static inline std::vector<WrittenTexel> single_texels;
  static inline bool fail_replace = false;

  static void reset() {
    textures.clear();
    buffers.clear();
    pipelines.clear();
    single_texels.clear();
    fail_replace = false;
  }
  static const vesk_gpu::EntryTable& real() { return vesk_gpu::ScriptedTable::active().real(); }

  static c::WGPUTexture texture(c::WGPUDevice device, const c::WGPUTextureDescriptor* d) {
    // The texture is made first so that its handle can go into the record; buffers and pipelines
    // are recorded before the call, as their records hold no handle.
    c::WGPUTexture made = real().device_create_texture(device, d);
    textures.push_back({string_of(d->label), d->size.width, d->size.height, d->format, d->usage, made});
    return made;
  }
  static c::WGPUBuffer buffer(c::WGPUDevice device, const c::WGPUBufferDescriptor* d) {
    buffers.push_back({string_of(d->label), d->size, d->usage});
    return real().device_create_buffer(device, d);
  }
  static c::WGPURenderPipeline pipeline(c::WGPUDevice device, const c::WGPURenderPipelineDescriptor* d) {
    const std::string label = string_of(d->label);
    // Recorded before the call, so a pipeline the device refuses still shows up in the order.
    pipelines.push_back({label, d->multisample.count});
    // The blend pipelines are also labelled "ui", so the label alone would not single this one
    // out; a null blend state does.
    const bool replace = label == "ui" && d->fragment && d->fragment->targetCount == 1 &&
                         d->fragment->targets[0].blend == nullptr;
    if (fail_replace && replace) {
      // The caller's descriptor is const, so a copy is changed. Only the sample count differs, and
      // the real entry then reports the failure in the way a device would, instead of the hook
      // making up an error.
      c::WGPURenderPipelineDescriptor broken = *d;
      broken.multisample.count = 3;
      return real().device_create_render_pipeline(device, &broken);
    }
    return real().device_create_render_pipeline(device, d);
  }
  static void write(c::WGPUQueue queue, const c::WGPUTexelCopyTextureInfo* destination, const void* data,
                    std::size_t size, const c::WGPUTexelCopyBufferLayout* layout, const c::WGPUExtent3D* extent) {
    // Keeps only writes of one texel, which is enough to find the white placeholder and leaves
    // larger uploads out of the record.
    if (extent->width == 1 && extent->height == 1) {
      const auto* bytes = static_cast<const std::uint8_t*>(data);
      single_texels.push_back({destination->texture, std::vector<std::uint8_t>(bytes, bytes + std::min<std::size_t>(size, 4))});
    }
    real().queue_write_texture(queue, destination, data, size, layout, extent);
  }

  static std::vector<MadeTexture> labelled(const std::string& label) {
    std::vector<MadeTexture> found;
    std::copy_if(textures.begin(), textures.end(), std::back_inserter(found),
                 [&](const MadeTexture& t) { return t.label == label; });
    return found;
  }
};

class CompositorLayersBuilt : public vesk_render_testing::ScriptedNullContext {
 protected:
  void script_entries(vesk_gpu::EntryTable& scripted) override {
    // Runs while the table is being scripted, before the test body, so records and the
    // fail_replace switch start clean. A test must set fail_replace after set_up(), or it would be
    // cleared again.
    Seen::reset();
    scripted.device_create_texture = Seen::texture;
    scripted.device_create_buffer = Seen::buffer;
    scripted.device_create_render_pipeline = Seen::pipeline;
    scripted.queue_write_texture = Seen::write;
  }
  void TearDown() override { Seen::reset(); }

  std::expected<CompositorLayers, RenderError> build(std::optional<LayerCapabilities> capabilities = std::nullopt) {
    return vesk_gpu::block_on(build_compositor_layers(context, std::move(capabilities)));
  }
  // The pipeline the device's cache holds for `request`'s key, if any.
  c::WGPURenderPipeline cached(const RenderPipelineRequest& request) const {
    auto found = device_pipeline_cache(*context)->find(render_pipeline_key(request));
    return found ? found->get() : nullptr;
  }
};

TEST_F(CompositorLayersBuilt, TheSetUpBuildsInOrderAndHoldsItsResources) {
  if (!set_up()) return;
  auto built = build();
  ASSERT_TRUE(built) << to_string(built.error());
  const CompositorLayers& layers = *built;

  // One pipeline at a time: UI replace and blend modes, the four paths and the vector composite,
  // the layer composite, then one blur pipeline the three blurs share.
  std::vector<std::string> order;
  for (const MadePipeline& p : Seen::pipelines) order.push_back(p.label);
  // The first five are the replace pipeline and four blend modes. The order matters to later
  // checks: the path pipelines sit at indices 5 to 8, and a failure in the first one must leave
  // the rest unmade.
  EXPECT_EQ(order, (std::vector<std::string>{"ui", "ui", "ui", "ui", "ui", "vector-path", "vector-path", "vector-path",
                                             "vector-path", "vector-composite", "layer-composite", "gaussian-blur"}));
  for (std::size_t i = 5; i < 9; ++i) EXPECT_EQ(Seen::pipelines[i].samples, 4u) << i;
  EXPECT_EQ(layers.vector.sample_count, 4u);
  EXPECT_EQ(layers.pipeline_cache, device_pipeline_cache(*context));
  EXPECT_EQ(layers.layer_composite.pipeline.get(), cached(layer_composite_request(rgba8, false, {})));
  // Three blurs but one "gaussian-blur" pipeline above: equal requests are answered from the
  // cache.
  ASSERT_EQ(layers.blurs.size(), 3u);
  for (const GaussianBlur& blur : layers.blurs) EXPECT_EQ(blur.work_format(), rgba16f);
  EXPECT_EQ(layers.effects.format, rgba16f);

  const std::vector<MadeTexture> ramps = Seen::labelled("ui-ramps"), empty = Seen::labelled("ui-empty");
  ASSERT_EQ(ramps.size(), 1u);
  ASSERT_EQ(empty.size(), 1u);
  const c::WGPUFlags sampled = c::texture_usage::CopyDst | c::texture_usage::TextureBinding;
  EXPECT_EQ((std::tuple{ramps[0].width, ramps[0].height, ramps[0].format, ramps[0].usage}),
            (std::tuple{256u, 16u, c::WGPUTextureFormat::RGBA8Unorm, sampled}));
  EXPECT_EQ((std::tuple{empty[0].width, empty[0].height, empty[0].format, empty[0].usage}),
            (std::tuple{1u, 1u, c::WGPUTextureFormat::RGBA8Unorm, sampled}));
  // One row of the ramp texture for each ramp, matching its height of 16; none are uploaded until
  // a frame brings some.
  EXPECT_EQ(layers.ramps.capacity, 16u);
  EXPECT_EQ(layers.ramps.uploaded, 0u);
  // The placeholder is uploaded opaque white.
  ASSERT_EQ(Seen::single_texels.size(), 1u);
  EXPECT_EQ(Seen::single_texels[0].texture, empty[0].handle);
  EXPECT_EQ(Seen::single_texels[0].bytes, (std::vector<std::uint8_t>{255, 255, 255, 255}));

  const auto buffer = [](const std::string& label) {
    return std::find_if(Seen::buffers.begin(), Seen::buffers.end(), [&](const MadeBuffer& b) { return b.label == label; });
  };
  // The search gives end() for a missing label, so each buffer is asserted to exist before its
  // size or usage is read.
  ASSERT_NE(buffer("ui-frame"), Seen::buffers.end());
  EXPECT_EQ(buffer("ui-frame")->size, 16u);
  EXPECT_EQ(buffer("ui-frame")->usage, c::buffer_usage::Uniform | c::buffer_usage::CopyDst);
  ASSERT_NE(buffer("ui-instances"), Seen::buffers.end());
  EXPECT_EQ(buffer("ui-instances")->size, kMainLayerInstanceBytes);
  ASSERT_EQ(layers.layer_resources.size(), 1u);
  EXPECT_EQ(layers.main_layer().instances.size(), kMainLayerInstanceBytes);

  // The atlases on the device's limit, each texture "ui-glyphs".
  const std::uint32_t limit = context->limits.device.max_texture_dimension_2d;
  // The expected sizes come from the same functions the build uses, so this checks that they were
  // applied with the device's limit; the tests further down pin actual numbers.
  const AtlasGeometry glyphs = glyph_atlas_geometry(limit), fields = field_atlas_geometry(limit);
  const std::vector<MadeTexture> atlas_textures = Seen::labelled("ui-glyphs");
  ASSERT_EQ(atlas_textures.size(), 3u);
  std::vector<std::tuple<std::uint32_t, std::uint32_t, c::WGPUTextureFormat>> sizes;
  for (const MadeTexture& t : atlas_textures) sizes.emplace_back(t.width, t.height, t.format);
  // Both lists are sorted because the order in which the atlases are made is not part of what is
  // checked. Coverage and color glyphs share one geometry and differ in format, while the fields
  // have their own.
  std::sort(sizes.begin(), sizes.end());
  std::vector<std::tuple<std::uint32_t, std::uint32_t, c::WGPUTextureFormat>> want{
      {glyphs.width, glyphs.height, c::WGPUTextureFormat::R8Unorm},
      {glyphs.width, glyphs.height, c::WGPUTextureFormat::RGBA8Unorm},
      {fields.width, fields.height, c::WGPUTextureFormat::RGBA8Unorm}};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(sizes, want);
  EXPECT_EQ(layers.atlases.glyphs.width, glyphs.width);
  EXPECT_EQ(layers.atlases.fields.width, fields.width);
  EXPECT_TRUE(layers.atlases.glyphs.slots.empty() && layers.atlases.colors.slots.empty() &&
              layers.atlases.fields.slots.empty());

  // The empty state of the renderer.
  EXPECT_EQ(layers.gpu, context);
  EXPECT_TRUE(layers.font_stack.families.empty());
  EXPECT_FALSE(layers.font_stack.primary_faces);
  EXPECT_TRUE(layers.text_runs.current.empty() && layers.images.textures.empty());
  EXPECT_FALSE(layers.side_layers.emissive_layer || layers.side_layers.post_bypass_layer);
  EXPECT_TRUE(layers.retained_surfaces.empty());
  EXPECT_EQ(layers.ui_render_mode, 1);
}

// The replace pipeline comes first in the build, so breaking it shows that nothing is started
// ahead of its result: one pipeline attempt, no textures and no labelled object of a later stage.
TEST_F(CompositorLayersBuilt, AFailingReplacePipelineStopsBeforeAnyVectorObject) {
  if (!set_up()) return;
  Seen::fail_replace = true;
  auto built = build();
  ASSERT_FALSE(built);
  ASSERT_TRUE(std::holds_alternative<GpuFault>(built.error())) << to_string(built.error());
  EXPECT_EQ(script->count("wgpuDeviceCreateRenderPipeline"), 1u);
  for (const vesk_gpu::RecordedCall& call : script->calls()) {
    // The broken pipeline's own label is "ui", without the hyphen, so it does not trip the "ui-"
    // check meant for textures and buffers.
    EXPECT_FALSE(call.label.starts_with("vector-") || call.label.starts_with("layer-composite") ||
                 call.label.starts_with("gaussian-blur") || call.label.starts_with("ui-"))
        << call.entry << " " << call.label;
  }
  EXPECT_TRUE(Seen::textures.empty());
  // A refused pipeline must not stay in the cache, where a later build could find it under its
  // key.
  EXPECT_EQ(device_pipeline_cache(*context)->render_pipeline_count(), 0u);
}

// The reduced paths an adapter could report: no 4× multisampling of the vector layer's colour or
// stencil, and no Rgba16Float rendering.
TEST_F(CompositorLayersBuilt, TheCapabilitiesChooseTheSampleCountAndTheBlurFormat) {
  if (!set_up()) return;
  struct Case {
    const char* name;
    void (*reduce)(LayerCapabilities&);
    std::uint32_t samples;
    TextureFormat work;
  };
  // Each case takes one ability away from the real adapter's set, and "full" is the control.
  // Losing 4x on either the color or the stencil format drops the paths to one sample, since
  // attachments of one pass must agree on their sample count; losing Rgba16Float rendering changes
  // only the blur format.
  const Case cases[] = {
      {"full", [](LayerCapabilities&) {}, 4, rgba16f},
      {"no 4x Rgba8Unorm", [](LayerCapabilities& l) { l.rgba8.sample_counts = {1}; }, 1, rgba16f},
      {"no 4x Depth24PlusStencil8", [](LayerCapabilities& l) { l.depth_stencil.sample_counts = {1}; }, 1, rgba16f},
      {"Rgba16Float not renderable",
       [](LayerCapabilities& l) { l.rgba16_float.usages &= ~c::texture_usage::RenderAttachment; }, 4, rgba8},
  };
  for (const Case& test : cases) {
    // Starts again from the adapter's own capabilities, so one case's reduction does not leak into
    // the next.
    LayerCapabilities capabilities = layer_capabilities(context->adapter);
    test.reduce(capabilities);
    auto parts = vesk_gpu::block_on(
        frame_compositor_build({context, TextureFormat{FormatKind::rgba8_unorm_srgb}, false, capabilities}));
    ASSERT_TRUE(parts) << test.name << ": " << to_string(parts.error());
    CompositorLayers& layers = parts->layers;
    EXPECT_EQ(layers.vector.sample_count, test.samples) << test.name;
    // The cases share one context and so one pipeline cache, which still holds the pipelines of
    // earlier cases. The sample count is given to the requests so that the lookup asks for the
    // pipelines of this case.
    const auto requests = vector_pipeline_requests({}, {}, rgba8, test.samples);
    for (std::size_t i = 0; i < layers.vector.paths.size(); ++i) {
      EXPECT_EQ(layers.vector.paths[i].get(), cached(requests[i])) << test.name << " path " << i;
    }
    for (const GaussianBlur& blur : layers.blurs) EXPECT_EQ(blur.work_format(), test.work) << test.name;
    // Building made textures too, and earlier cases made effect textures; clearing here leaves
    // just the ones ensure_effect_textures makes for this case.
    Seen::textures.clear();
    ensure_effect_textures(context->device, layers.effects, 8, 8);
    const std::vector<MadeTexture> effect = Seen::labelled("ui-effect");
    ASSERT_EQ(effect.size(), 2u) << test.name;
    EXPECT_EQ(std::optional(effect[0].format), vesk_gpu::to_c(test.work)) << test.name;
  }
}

// The handles are default-made and empty, yet four of them pass, so the check goes by the count
// alone. 3 and 5 sit on either side of it, and 0 covers an empty list.
TEST(CompositorLayers, AnythingButFourBlendPipelinesFailsTheCheck) {
  for (const std::size_t count : {0u, 3u, 4u, 5u}) {
    auto checked = ui_blend_pipelines(std::vector<vesk_gpu::RenderPipelineHandle>(count));
    if (count == 4) {
      EXPECT_TRUE(checked);
      continue;
    }
    ASSERT_FALSE(checked) << count;
    EXPECT_NE(to_string(checked.error()).find("one UI pipeline per blend mode"), std::string::npos)
        << to_string(checked.error());
  }
}

// The requested limit, not the device's own, sizes the atlases and the offscreen frame.
TEST(CompositorLayers, ARequestedTextureLimitBoundsTheAtlasesAndTheHostFrame) {
  for (const std::uint32_t limit : {2048u, 8192u}) {
    GpuOptions options;
    options.max_texture_dimension = limit;
    const auto made = vesk_render_testing::make_context(vesk_gpu::Backend::null, options);
    VESK_END_TEST_WITHOUT(made);
    ASSERT_EQ((*made)->limits.device.max_texture_dimension_2d, limit);
    auto presenter = frame_compositor_new(*made, 10000, 5000);
    ASSERT_TRUE(presenter) << to_string(presenter.error());
    // The 10000 x 5000 frame is scaled as a whole: at limit 2048 it becomes 2048 x 1024 and at
    // 8192 it becomes 8192 x 4096. Holding each side to the limit separately would give 2048 x
    // 2048 and 8192 x 5000, which distorts the picture.
    EXPECT_EQ(presenter->target_size, (TargetSize{limit, limit / 2}));
    const UiGlyphAtlases& atlases = presenter->parts.layers.atlases;
    const AtlasGeometry want = glyph_atlas_geometry(limit);
    EXPECT_EQ((std::pair{atlases.glyphs.width, atlases.glyphs.height}), (std::pair{want.width, want.height})) << limit;
    EXPECT_EQ(atlases.fields.width, field_atlas_geometry(limit).width) << limit;
    // The checks above compare with glyph_atlas_geometry itself and would pass if that function
    // were wrong, so the small limit is also held to fixed numbers.
    if (limit == 2048) {
      // Below 4096 the coverage atlas is two tiles of 1024.
      EXPECT_EQ((std::pair{atlases.glyphs.width, atlases.glyphs.height}), (std::pair{2048u, 1024u}));
    }
  }
}

TEST(CompositorLayers, OnLavapipesFullLimitTheAtlasesTakeTheirLargestGeometry) {
  const auto& made = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
  VESK_END_TEST_WITHOUT(made);
  const std::shared_ptr<GpuContext>& gpu = *made;
  // The numbers below need a limit of at least 4096, so a device with less ends the test here
  // instead of failing each comparison.
  ASSERT_GE(gpu->limits.device.max_texture_dimension_2d, 4096u);
  auto built = vesk_gpu::block_on(build_compositor_layers(gpu));
  ASSERT_TRUE(built) << to_string(built.error());
  const UiGlyphAtlases& atlases = built->atlases;
  EXPECT_EQ((std::tuple{atlases.glyphs.width, atlases.glyphs.height, atlases.glyphs.pages.size()}),
            (std::tuple{4096u, 4096u, std::size_t{64}}));
  EXPECT_EQ((std::pair{atlases.fields.width, atlases.fields.height}), (std::pair{1024u, 1024u}));
  // No capabilities were passed in, so the four samples come from what this adapter reports, not
  // from a made-up set.
  EXPECT_EQ(built->vector.sample_count, 4u);
}

}  // namespace
