// The post stack's pipeline set on the Null backend: which variants exist for each combination of
// scene format, output format, compute and depth texel fetch, the buffers' sizes, the reuse of a
// second build and a failing build.
#include <gtest/gtest.h>

#include <tuple>

#include "framework/gpu_render/post_stack/pipelines.h"
#include "framework/gpu_render/tests/post_stack_rig.h"

namespace vesk_render_testing {
namespace {

using vesk_gpu::FormatKind;
using vesk_gpu::TextureFormat;
using vesk_render::ToneMapKey;

// The half-float scene switches on the effects that need it. Among the output formats, the sRGB
// one matters most: it changes who does the colour encoding.
const TextureFormat kRgba16f{FormatKind::rgba16_float};
const TextureFormat kRgba8{FormatKind::rgba8_unorm};
const TextureFormat kBgra8{FormatKind::bgra8_unorm};
const TextureFormat kRgba8Srgb{FormatKind::rgba8_unorm_srgb};

TEST(PostStackSet, BloomSlotStrideFollowsTheOffsetAlignment) {
  // Alignment and expected stride. A slot holds 32 bytes and is rounded up to the alignment, so 64
  // gives 64 while 16 and 1 give 32. An alignment of 0 must also give 32, where a plain rounding
  // by division would divide by zero.
  const std::tuple<std::uint32_t, std::uint32_t> cases[] = {{256, 256}, {64, 64}, {32, 32}, {16, 32}, {1, 32}, {0, 32}};
  for (const auto& [alignment, stride] : cases) {
    EXPECT_EQ(vesk_render::bloom_slot_stride(alignment), stride) << alignment;
  }
  // There are 12 slots, so the buffer takes 12 · 256 = 3072 bytes at the widest alignment tried
  // here and 12 · 32 = 384 at the narrowest.
  EXPECT_EQ(vesk_render::kBloomSlots * vesk_render::bloom_slot_stride(256), 3072u);
  EXPECT_EQ(vesk_render::kBloomSlots * vesk_render::bloom_slot_stride(32), 384u);
}

TEST(PostStackSet, ToneMapDefinesInTheirOrder) {
  // The key holds the curve and whether exposure is automatic. An sRGB target encodes on write, so
  // the shader must not do it too, or the picture would be encoded twice.
  const vesk_render::ShaderDefs srgb = vesk_render::tonemap_defines({1, true}, kRgba8Srgb);
  EXPECT_FALSE(srgb.contains("ENCODE_SRGB"));
  EXPECT_TRUE(srgb.contains("AUTO_EXPOSURE"));
  EXPECT_TRUE(srgb.contains("TONEMAP_ACES"));
  for (std::uint8_t curve = 0; curve < 4; ++curve) {
    EXPECT_TRUE(vesk_render::tonemap_defines({curve, false}, kBgra8).contains("ENCODE_SRGB"));
  }
  // Curve 0 has no define of its own: the single entry is the sRGB encoding that the bgra8 output
  // asks for.
  EXPECT_EQ(vesk_render::tonemap_defines({0, false}, kBgra8).entries().size(), 1u);
  EXPECT_TRUE(vesk_render::tonemap_defines({2, false}, kBgra8).contains("TONEMAP_AGX"));
  EXPECT_TRUE(vesk_render::tonemap_defines({3, false}, kBgra8).contains("TONEMAP_NEUTRAL"));
  // The argument says whether depth can be fetched by texel. The define marks the lack of it, so
  // true gives an empty set.
  EXPECT_TRUE(vesk_render::depth_defines(false).contains("DEPTH_FLOAT"));
  EXPECT_TRUE(vesk_render::depth_defines(true).empty());
}

// How many render pipelines the cache gained since it held `before`.
std::size_t pipelines_with(const vesk_render::PipelineCache& cache, std::size_t before) {
  // The count is unsigned, so `before` must be an earlier count of the same cache; a larger value
  // would wrap round to a huge one.
  return cache.render_pipeline_count() - before;
}

// One build to check: the two formats and the two abilities of the device it plays.
struct SetCase {
  TextureFormat scene;
  TextureFormat output;
  bool compute;
  bool depth_fetch;
};

TEST(PostStackSet, VariantsFollowTheDevice) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::null));
  // The inputs need the shared pointer, while `gpu` is the context itself. The macro above has
  // already dealt with a missing context, so the result can be dereferenced.
  const auto& shared = *shared_context(vesk_gpu::Backend::null);
  // Scene format and compute vary apart from each other: the 8-bit scene comes with compute, and
  // two half-float scenes come without it. An object tied to the wrong one of the two would show
  // up in some row.
  const SetCase cases[] = {{kRgba16f, kBgra8, true, true},
                           {kRgba16f, kRgba8Srgb, false, true},
                           {kRgba8, kBgra8, true, false},
                           {kRgba16f, kBgra8, false, false}};
  for (const SetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "scene rgba16f " << (c.scene == kRgba16f) << " srgb out "
                                    << vesk_gpu::is_srgb(c.output) << " compute " << c.compute << " depth fetch "
                                    << c.depth_fetch);
    auto built = build_post_stack(post_inputs(shared, c.scene, c.output, c.compute, c.depth_fetch));
    ASSERT_TRUE(built) << vesk_render::to_string(built.error());
    const vesk_render::PostStackObjects& o = (*built)->objects;
    // Four curves, each with and without automatic exposure, give 8 pipelines. Automatic exposure
    // gets its value from compute passes, so without compute the second half is left out and 4
    // remain.
    EXPECT_EQ(o.tonemap_pipelines.size(), c.compute ? 8u : 4u);
    EXPECT_EQ(o.tonemap_auto_layout.has_value(), c.compute);
    EXPECT_EQ(o.exposure.has_value(), c.compute);
    if (c.compute) {
      EXPECT_TRUE(o.exposure->histogram && o.exposure->adapt && o.exposure->bins && o.exposure->state);
    }
    // Checks by key that it is the automatic half that goes missing, which the count alone would
    // not show.
    EXPECT_EQ(o.tonemap_pipelines.count(ToneMapKey{3, true}), c.compute ? 1u : 0u);
    const bool hdr = c.scene == kRgba16f;
    EXPECT_EQ(o.taa.pipeline.has_value(), hdr);
    EXPECT_EQ(o.taa.layers_pipeline.has_value(), hdr);
    // The layouts exist even where the two TAA pipelines do not, so they have to be checked
    // outside the half-float case.
    EXPECT_TRUE(o.taa.layout.handle && o.taa.layers_layout.handle);
    EXPECT_TRUE(o.fxaa && o.bloom.prefilter && o.bloom.downsample && o.bloom.upsample);
    EXPECT_TRUE(o.tilt_shift.layout.handle && o.tilt_shift.buffer);
    EXPECT_TRUE(o.sampler && o.bloom_off.view && o.tonemap_buffer && o.taa.buffer && o.custom.globals_group);
    // A new set has the globals group for custom passes, but no custom pipeline yet.
    EXPECT_TRUE(o.custom.pipelines.empty());
    // The depth readers need a half-float scene; tilt-shift reads none and always exists.
    EXPECT_EQ(o.visibility.has_value(), hdr);
    EXPECT_EQ(o.upscaler.has_value(), hdr);
    EXPECT_EQ(o.depth_of_field.has_value(), hdr);
    EXPECT_EQ(o.motion_blur.has_value(), hdr);
    // The optionals below hold a value only for a half-float scene, so they are dereferenced
    // inside this branch.
    if (hdr) {
      EXPECT_TRUE(o.visibility->visibility && o.visibility->denoise && o.visibility->buffer);
      EXPECT_TRUE(o.upscaler->prepare && o.upscaler->accumulate && o.upscaler->sharpen && o.upscaler->buffer);
      EXPECT_TRUE(o.depth_of_field->prefilter_half && o.depth_of_field->prefilter_full && o.depth_of_field->gather &&
                  o.depth_of_field->composite && o.depth_of_field->buffer);
      EXPECT_TRUE(o.motion_blur->tile && o.motion_blur->column && o.motion_blur->neighbor &&
                  o.motion_blur->reconstruct && o.motion_blur->buffer);
      // The two prefilters differ by one shader define. The same pointer here would mean that the
      // define got lost on the way to the cache key.
      EXPECT_NE(o.depth_of_field->prefilter_half.get(), o.depth_of_field->prefilter_full.get());
    }
    EXPECT_TRUE(o.tilt_shift_pipelines && o.tilt_shift.horizontal && o.tilt_shift.vertical);
    ASSERT_TRUE((*built)->identity_lut);
    // Two entries per axis are enough for an identity table, since linear interpolation between
    // the corners gives back the input colour.
    EXPECT_EQ((*built)->identity_lut->size, 2u);
    auto limits = gpu.device.limits();
    ASSERT_TRUE(limits);
    // The stride is worked out from this device's own limit, so the test holds for whatever
    // alignment the backend reports. An alignment of 256 makes it 3072 bytes.
    EXPECT_EQ(o.bloom.buffer_bytes, 12u * vesk_render::bloom_slot_stride(limits->min_uniform_buffer_offset_alignment));
  }
}

// Without depth texel fetch both TAA pipelines are cached under keys carrying "DEPTH_FLOAT" (and
// none without it).
TEST(PostStackSet, DepthReadersGetDepthFloatWithoutTexelFetch) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::null));
  const auto& shared = *shared_context(vesk_gpu::Backend::null);
  auto built = build_post_stack(post_inputs(shared, kRgba16f, kBgra8, false, false));
  ASSERT_TRUE(built) << vesk_render::to_string(built.error());
  vesk_render::PipelineCache& cache = *vesk_render::device_pipeline_cache(gpu);
  for (const bool layers : {false, true}) {
    vesk_render::ShaderDefs defines = vesk_render::depth_defines(false);
    // `with` is called on the moved set and returns the extended one, so the result has to be
    // assigned back.
    if (layers) defines = std::move(defines).with("LAYERS");
    const vesk_gpu::TextureFormat formats[] = {kRgba16f, kRgba16f};
    // The key is put together by hand, so a change to a label, an entry point or the target list
    // in the stack shows up here as a failed lookup.
    vesk_render::RenderPipelineKey key;
    // The layered variant draws into two targets and the plain one into one, so the range takes
    // two or one of the equal formats.
    key.key = {.color_formats = {formats, formats + (layers ? 2 : 1)},
               .label = layers ? "taa-layers" : "taa",
               .defines = defines};
    key.vertex_entry = "vs_fullscreen";
    key.fragment_entry = "fs_main";
    // The targets are part of the key as well and must list the same formats in the same order.
    for (const auto format : key.key.color_formats) key.targets.push_back(vesk_gpu::ColorTargetState{.format = format});
    EXPECT_TRUE(cache.find(key).has_value()) << layers;
    key.key.defines = layers ? vesk_render::ShaderDefs().with("LAYERS") : vesk_render::ShaderDefs();
    EXPECT_FALSE(cache.find(key).has_value()) << layers;
  }
}

// Every pipeline that reads depth is keyed with "DEPTH_FLOAT" without depth texel fetch and without
// it otherwise, and the stack holds its own device's variant; tilt-shift never carries it.
TEST(PostStackSet, EffectDepthReadersCarryDepthFloatWithoutTexelFetch) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::null));
  const auto& shared = *shared_context(vesk_gpu::Backend::null);
  vesk_render::PipelineCache& cache = *vesk_render::device_pipeline_cache(gpu);
  // One row for each fragment entry, or for each define variant of it, with what is needed to
  // rebuild its cache key.
  struct Reader {
    const char* label;
    const char* fragment;
    // Tells apart the pipelines that share a label. The two "dof" prefilters both have 0, so
    // `half` is what separates them.
    std::uint32_t variant;
    bool half;  // "DOF_HALF"
    std::size_t targets;
  };
  // The order counts: rows 0, 2, 5 and 12 are picked by index further down, so a row added in the
  // middle would shift them. The gather is the one row with two targets.
  const Reader readers[] = {{"visibility", "fs_visibility", 0, false, 1}, {"visibility", "fs_denoise", 1, false, 1},
                            {"asr", "fs_prepare", 0, false, 1},           {"asr", "fs_accumulate", 1, false, 1},
                            {"asr", "fs_rcas", 2, false, 1},              {"dof", "fs_prefilter", 0, true, 1},
                            {"dof", "fs_prefilter", 0, false, 1},         {"dof", "fs_gather", 1, false, 2},
                            {"dof", "fs_composite", 2, false, 1},         {"motion-blur", "fs_tile", 0, false, 1},
                            {"motion-blur", "fs_column", 1, false, 1},    {"motion-blur", "fs_neighbor", 2, false, 1},
                            {"motion-blur", "fs_reconstruct", 3, false, 1}};
  const auto key_of = [](const Reader& r, bool depth_float) {
    // depth_defines takes the ability to fetch texels, which is the opposite of this flag, hence
    // the negation.
    vesk_render::ShaderDefs defines = vesk_render::depth_defines(!depth_float);
    if (r.half) defines = std::move(defines).with("DOF_HALF");
    return vesk_render::render_pipeline_key(vesk_render::post_fullscreen_request(
        r.label, "", r.fragment, defines, {}, r.variant, std::vector<TextureFormat>(r.targets, kRgba16f)));
  };
  // Both variants go into the same cache. After the second build a lookup could be met by either
  // build's pipelines, so the checks below also compare pointers with what the new stack holds.
  for (const bool fetch : {false, true}) {
    auto built = build_post_stack(post_inputs(shared, kRgba16f, kBgra8, false, fetch));
    ASSERT_TRUE(built) << vesk_render::to_string(built.error());
    for (const Reader& r : readers) {
      const auto found = cache.find(key_of(r, !fetch));
      // This must end the test on a miss, because the lookups below dereference their results
      // without asking again.
      ASSERT_TRUE(found.has_value()) << r.label << " " << r.fragment << " fetch " << fetch;
    }
    // The stack holds the variant of its own device.
    const vesk_render::PostStackObjects& o = (*built)->objects;
    // One pipeline from each of the four effects stands for its group, chosen by the row's index.
    EXPECT_EQ(cache.find(key_of(readers[2], !fetch))->get(), o.upscaler->prepare.get());
    EXPECT_EQ(cache.find(key_of(readers[5], !fetch))->get(), o.depth_of_field->prefilter_half.get());
    EXPECT_EQ(cache.find(key_of(readers[12], !fetch))->get(), o.motion_blur->reconstruct.get());
    EXPECT_EQ(cache.find(key_of(readers[0], !fetch))->get(), o.visibility->visibility.get());
    // Both builds share one tilt-shift pipeline: it has no depth define.
    const auto tilt = cache.find(vesk_render::render_pipeline_key(
        vesk_render::tilt_shift_pipeline_request("fs_horizontal", {}, 0, {kRgba16f})));
    ASSERT_TRUE(tilt.has_value());
    EXPECT_EQ(tilt->get(), (*built)->objects.tilt_shift.horizontal.get());
  }
}

TEST(PostStackSet, ASecondStackOnOneCacheCreatesNoPipelines) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::null));
  const auto& shared = *shared_context(vesk_gpu::Backend::null);
  auto first = build_post_stack(post_inputs(shared, kRgba16f, kRgba8, true, true));
  ASSERT_TRUE(first) << vesk_render::to_string(first.error());
  vesk_render::PipelineCache& cache = *vesk_render::device_pipeline_cache(gpu);
  // Counted after the first build and not from zero, because the cache belongs to the device and
  // may already hold pipelines of other tests.
  const std::size_t pipelines = cache.render_pipeline_count();
  const std::size_t modules = cache.shader_module_count();
  auto second = build_post_stack(post_inputs(shared, kRgba16f, kRgba8, true, true));
  ASSERT_TRUE(second) << vesk_render::to_string(second.error());
  EXPECT_EQ(pipelines_with(cache, pipelines), 0u);
  EXPECT_EQ(cache.shader_module_count(), modules);
  // Equal counts show that nothing was added; equal pointers show that both stacks hold the same
  // objects. The adapt step runs in compute, which a count of render pipelines does not cover, so
  // its pointer is compared too.
  EXPECT_EQ((*first)->objects.fxaa.get(), (*second)->objects.fxaa.get());
  EXPECT_EQ((*first)->objects.exposure->adapt.get(), (*second)->objects.exposure->adapt.get());
}

// A scene format that cannot be rendered to fails the first bloom pipeline: the build ends with
// that pipeline's validation text and hands out nothing.
TEST(PostStackSet, APipelineFailureFailsTheBuild) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::null));
  const auto& shared = *shared_context(vesk_gpu::Backend::null);
  // BC7 is a block-compressed format: it can be sampled but not drawn into, so a pipeline with it
  // as colour target fails validation.
  auto built = build_post_stack(post_inputs(shared, TextureFormat{FormatKind::bc7_rgba_unorm}, kBgra8, false, true));
  // This has to stop the test on success, since error() may not be called on a result that holds a
  // value.
  ASSERT_FALSE(built);
  const std::string text = vesk_render::to_string(built.error());
  // Looks for the fixed beginning of the message, because the words after it come from the
  // backend.
  EXPECT_NE(text.find("GPU validation failed: pipeline bloom invalid: GPUValidationError: "), std::string::npos)
      << text;
  (void)gpu;
}

TEST(PostStackSet, ThePortReadsComputeAndTheBackEnd) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::null));
  const auto& shared = *shared_context(vesk_gpu::Backend::null);
  vesk_render::PostStackRequest request{.gpu = shared,
                                        .shared = vesk_render::device_shared_state(gpu),
                                        .intermediate_format = kRgba16f,
                                        .output_format = kBgra8,
                                        .setting_a = static_cast<std::uint8_t>(vesk_render::BackendKind::gl)};
  const vesk_render::PostStackInputs inputs = vesk_render::post_stack_inputs_of(request);
  EXPECT_FALSE(inputs.depth_texel_fetch);
  EXPECT_EQ(inputs.compute, gpu.compute);
  request.setting_a = static_cast<std::uint8_t>(vesk_render::BackendKind::vulkan);
  EXPECT_TRUE(vesk_render::post_stack_inputs_of(request).depth_texel_fetch);

  const vesk_render::ScenePostStackPort port;
  // The port hands out a pointer to a build, while block_on wants a future it can poll. This
  // wrapper passes the poll on and owns the build, which keeps it alive until the wait is over.
  struct PortFuture {
    std::unique_ptr<vesk_render::PostStackBuild> build;
    auto poll(const vesk::Waker& waker) { return build->poll(waker); }
  };
  auto made = vesk_gpu::block_on(PortFuture{port.post_stack_pipelines(request)});
  ASSERT_TRUE(made) << vesk_render::to_string(made.error());
  // The port returns the stack through a base type, so the cast checks that the object behind it
  // is the real stack.
  EXPECT_NE(dynamic_cast<vesk_render::ScenePostStack*>(made->get()), nullptr);
}

}  // namespace
}  // namespace vesk_render_testing
