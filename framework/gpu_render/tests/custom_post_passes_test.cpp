// The title's custom post passes on lavapipe: which slots become the frame's records, the compile
// and pipeline caches keyed by source, the parameter buffers reused by position, where each pass
// writes in the resolve graph, and a picture that shows a pass ran with its parameters, the depth
// and the globals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gpu_render/custom_post/custom_post_passes.h"
#include "framework/gpu_render/post_stack/prepare.h"
#include "framework/gpu_render/post_stack/resolve.h"
#include "framework/gpu_render/tests/post_stack_rig.h"

namespace vesk_render_testing {
namespace custom_post_passes_test_file {

namespace c = vesk_gpu::c;
using vesk_render::CustomPostParams;
using vesk_render::GraphHandle;
using vesk_render::PostSettings;

// The two formats tell the phases apart: phase 0 passes write the HDR format before the tone map,
// phase 1 passes the display format after it.
const vesk_gpu::TextureFormat kCustomHdr{vesk_gpu::FormatKind::rgba16_float};
const vesk_gpu::TextureFormat kCustomDisplay{vesk_gpu::FormatKind::rgba8_unorm};

// A pass-through pass; `tag` only makes the source text (and so its key) differ.
std::string copy_source(const std::string& tag) {
  // The tag goes into a trailing WGSL comment, so sources with different tags behave alike but
  // take separate entries in the compile cache.
  return "fn post(uv: vec2<f32>) -> vec4<f32> {\n  return sample_scene(uv);\n}\n// " + tag + "\n";
}

// Holds one post stack per test, and the caches under test live in its state and objects. A test
// fills the registry, calls prepare to turn slots into records, then resolve to put those records
// into a graph. The order matters, because resolve works from what the latest prepare left in the
// stack.
class CustomPostPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& made = shared_context(vesk_gpu::Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    gpu = *made;
    auto built = build_post_stack(post_inputs(gpu, kCustomHdr, kCustomDisplay, false, false));
    ASSERT_TRUE(built) << vesk_render::to_string(built.error());
    stack = std::move(*built);
    camera.projection = vesk_render::camera::PerspectiveProjection{};
  }
  void TearDown() override {
    // The context is still null when SetUp ended before assigning it, and TearDown runs even then.
    // Otherwise a fault left on the context fails the test that caused it.
    if (gpu) {
      EXPECT_TRUE(vesk_render::take_gpu_faults(*gpu, true));
    }
  }
  vesk_render::CustomPostRegistry& registry() { return *stack->state.custom.registry; }
  const std::vector<vesk_render::CustomPostPass>& records() const { return stack->state.custom_passes; }
  // Passes one square size for all the extents. It reaches the shader globals as well: with the
  // default, globals[0] reads 8, which the skipped-slot test relies on.
  void prepare(const PostSettings& settings, std::uint32_t size = 8) {
    vesk_render::post_stack_prepare(*stack, *gpu, settings, true, 1.0f / 60, camera, size, size, false, size, size);
  }
  // Fills slots from index 0 in list order and leaves the rest at their defaults. The list must
  // not be longer than custom_passes. In a reference the first number is 1 when the slot names a
  // shader, and the second is the registry id.
  static PostSettings slots(std::initializer_list<vesk_render::camera::CustomPassRef> refs) {
    PostSettings settings;
    std::size_t i = 0;
    for (const auto& ref : refs) settings.custom_passes[i++] = ref;
    return settings;
  }

  // Keeps the graph together with the handles and pass names the assertions need. The accessors
  // index directly, so a pass looked up by written_name must have at least one write.
  struct Resolved {
    vesk_render::RenderGraph graph;
    GraphHandle scene;
    GraphHandle target;
    std::optional<GraphHandle> depth;
    GraphHandle result;
    std::vector<std::string> order;
    const vesk_render::GraphPass& pass(std::size_t i) const { return graph.passes[i]; }
    const std::string& written_name(std::size_t i) const { return graph.resources[pass(i).writes[0].resource].name; }
  };
  // The resolve graph over imported scene colour, target and (with `depth_view`) depth.
  Resolved resolve(std::uint32_t size, const vesk_gpu::TextureViewHandle& scene_view = {},
                   const vesk_gpu::TextureViewHandle& target_view = {},
                   const vesk_gpu::TextureViewHandle& depth_view = {}) {
    Resolved r;
    r.scene = r.graph.add_resource("scene", vesk_render::ImportedResource{});
    r.target = r.graph.add_resource("target", vesk_render::ImportedResource{});
    // Binding is optional: tests that only look at pass order and handles pass no views, while
    // picture supplies real ones because its graph is executed.
    if (scene_view) r.graph.bind(r.scene.resource, scene_view);
    if (target_view) r.graph.bind(r.target.resource, target_view);
    // Without a depth view the optional stays empty, so the resolve is told there is no depth
    // rather than given an unbound resource.
    if (depth_view) {
      r.depth = r.graph.add_resource("depth", vesk_render::ImportedResource{});
      r.graph.bind(r.depth->resource, depth_view);
    }
    r.result = vesk_render::post_stack_resolve(*stack, r.graph, r.scene, r.depth, std::nullopt, std::nullopt,
                                               std::nullopt, r.target.resource, size, size);
    // The names are copied out, so the order can still be read after the graph has been moved
    // away.
    for (const auto& pass : r.graph.passes) r.order.push_back(pass.name);
    return r;
  }

  // The chain of `settings` over a flat scene colour (and a flat depth of 0.5), read back.
  std::vector<Texel> picture(const PostSettings& settings) {
    constexpr std::uint32_t kSize = 4;
    const auto scene = texture_of(*gpu, c::WGPUTextureFormat::RGBA16Float, kSize, kSize,
                                  std::vector<Texel>(kSize * kSize, Texel{0.25f, 0.5f, 0.75f, 1.0f}));
    // The depth is a colour texture here, with the value 0.5 in its red channel.
    const auto depth = texture_of(*gpu, c::WGPUTextureFormat::RGBA16Float, kSize, kSize,
                                  std::vector<Texel>(kSize * kSize, Texel{0.5f, 0.0f, 0.0f, 0.0f}));
    const auto target = texture_of(*gpu, c::WGPUTextureFormat::RGBA8Unorm, kSize, kSize, {},
                                   c::texture_usage::RenderAttachment);
    // Has to come before resolve: it builds the records and uploads the parameters for this frame,
    // including any changed since the last picture.
    prepare(settings, kSize);
    Resolved r =
        resolve(kSize, vesk_gpu::create_view(scene), vesk_gpu::create_view(target), vesk_gpu::create_view(depth));
    // Consumes the graph; the pool belongs to the fixture and carries its transients over to the
    // next picture of the same test.
    run_post_graph(*gpu, std::move(r.graph), pool);
    return texels_of(*gpu, target, c::WGPUTextureFormat::RGBA8Unorm, kSize, kSize);
  }

  // Members are destroyed in reverse order, so declaring the context first lets the pool and the
  // stack go before this reference to it.
  std::shared_ptr<vesk_render::GpuContext> gpu;
  std::unique_ptr<vesk_render::ScenePostStack> stack;
  vesk_render::FrameCamera camera;
  vesk_render::TransientPool pool;
};

TEST_F(CustomPostPasses, ThreeDisplayPassesAfterFxaaEndInTheTargetAndAFailedOneIsLeftOut) {
  for (std::uint32_t id : {1u, 2u, 3u, 4u}) registry().set(id, copy_source(std::to_string(id)), {}, 1);
  // Planting a failure under the source's key stands in for a refused compile, so the test needs
  // no broken shader. The key comes from the text, which must match the registered source exactly.
  const std::uint64_t failed_key = *registry().source_key_of(copy_source("4"));
  stack->state.custom.compiled[failed_key] = vesk_render::CustomShaderFailed{.message = "refused"};
  // The failed shader sits second, between running ones, so leaving it out has to close the gap in
  // the chain and not just shorten its end.
  PostSettings settings = slots({{1, 1}, {1, 4}, {1, 2}, {1, 3}});
  settings.anti_aliasing = 1;
  prepare(settings);
  ASSERT_EQ(records().size(), 3u);
  EXPECT_EQ(stack->state.custom.compiles, 3u) << "the failed source is not compiled";

  const Resolved r = resolve(8);
  ASSERT_EQ(r.order, (std::vector<std::string>{"tonemap", "fxaa", "custom-post", "custom-post", "custom-post"}));
  EXPECT_EQ(r.written_name(0), "display");
  EXPECT_EQ(r.written_name(1), "display-aa");
  EXPECT_EQ(r.written_name(2), "custom-post");
  EXPECT_EQ(r.written_name(3), "custom-post");
  EXPECT_NE(r.pass(2).writes[0].resource, r.pass(3).writes[0].resource) << "each pass has its own transient";
  // Each custom pass reads exactly what the pass before it wrote; the first one, at index 2, reads
  // the FXAA output.
  for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(r.pass(i).reads[0], r.pass(i - 1).writes[0]) << i;
  // The last pass writes the imported target itself, so no extra copy is needed at the end. The 1
  // is the handle's version after that write.
  EXPECT_EQ(r.pass(4).writes[0], (GraphHandle{r.target.resource, 1}));
  EXPECT_EQ(r.result, (GraphHandle{r.target.resource, 1}));

  // Every later frame leaves the failed source out without compiling it again.
  prepare(settings);
  EXPECT_EQ(records().size(), 3u);
  EXPECT_EQ(stack->state.custom.compiles, 3u);
  EXPECT_TRUE(std::holds_alternative<vesk_render::CustomShaderFailed>(stack->state.custom.compiled[failed_key]));
}

TEST_F(CustomPostPasses, OneSourceInBothPhasesCompilesOnceAndGetsTwoPipelines) {
  registry().set(1, copy_source("shared"), {}, 0);
  registry().set(2, copy_source("shared"), {}, 1);
  // Ids 1 and 2 hold the same text and differ only in phase. Compiled modules are keyed by source
  // alone, pipelines by source and target format, hence one compile and two pipelines.
  const std::uint64_t key = *registry().source_key_of(copy_source("shared"));
  // The second round shows that both caches hold across frames: the counts must stay the same.
  for (int frame = 0; frame < 2; ++frame) {
    prepare(slots({{1, 1}, {1, 2}}));
    EXPECT_EQ(stack->state.custom.compiles, 1u);
    EXPECT_EQ(stack->state.custom.compiled.size(), 1u);
    const auto& pipelines = stack->objects.custom.pipelines;
    EXPECT_EQ(pipelines.size(), 2u);
    EXPECT_EQ(pipelines.count({key, c::WGPUTextureFormat::RGBA16Float}), 1u);
    EXPECT_EQ(pipelines.count({key, c::WGPUTextureFormat::RGBA8Unorm}), 1u);
  }
  // The results are indices into the records, not shader ids: record 0 runs in phase 0 and record
  // 1 in phase 1.
  EXPECT_EQ(vesk_render::custom_passes_of_phase(records(), 0), (std::vector<std::size_t>{0}));
  EXPECT_EQ(vesk_render::custom_passes_of_phase(records(), 1), (std::vector<std::size_t>{1}));

  // The HDR pass writes its own transient in the HDR format before the tone map; the display pass
  // writes the target.
  const Resolved r = resolve(8);
  ASSERT_EQ(r.order, (std::vector<std::string>{"custom-post", "tonemap", "custom-post"}));
  const auto& hdr = r.graph.resources[r.pass(0).writes[0].resource];
  EXPECT_EQ(hdr.name, "custom-post");
  EXPECT_EQ(std::get<vesk_render::TransientResource>(hdr.descriptor).desc.format, kCustomHdr);
  EXPECT_EQ(r.pass(1).reads[0], r.pass(0).writes[0]);
  // The tone map cannot write the target directly, since the display pass still has to read its
  // result; it goes to a transient first.
  EXPECT_EQ(r.written_name(1), "display");
  EXPECT_EQ(r.pass(2).writes[0], (GraphHandle{r.target.resource, 1}));
}

TEST_F(CustomPostPasses, ParamsBuffersAreReusedByPosition) {
  for (std::uint32_t id : {1u, 2u, 3u}) registry().set(id, copy_source(std::to_string(id)), {}, 1);
  prepare(slots({{1, 1}, {1, 2}, {1, 3}}));
  // A copy, not a reference, so the next prepare cannot change what the comparison starts from.
  const std::vector<vesk_gpu::BufferHandle> first = stack->state.custom.params_buffers;
  ASSERT_EQ(first.size(), 3u);
  // Fewer passes in another order: shader 3 moves from position 2 to position 0 and takes over the
  // buffer there. The third buffer stays in the list although only two passes run.
  prepare(slots({{1, 3}, {1, 1}}));
  ASSERT_EQ(records().size(), 2u);
  const auto& again = stack->state.custom.params_buffers;
  ASSERT_EQ(again.size(), 3u) << "the most passes one frame used";
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(again[i].get(), first[i].get()) << i;
  EXPECT_EQ(records()[0].source_key, *registry().source_key_of(copy_source("3")));
}

TEST_F(CustomPostPasses, SlotsThatDoNotRunAreSkipped) {
  registry().set(5, copy_source("off"), {}, vesk_render::kCustomPostPhaseOff);
  registry().set(6, copy_source("on"), {}, 1);
  struct Case {
    const char* name;
    vesk_render::camera::CustomPassRef slot;
    std::size_t records;
    bool globals_written;
  };
  // Globals are written as soon as a slot names a shader, even if that shader is unknown or
  // switched off and gives no record. Only the first case leaves them untouched.
  const Case cases[] = {
      {"no slot names a shader", {0, 6}, 0, false},
      {"an id the registry does not hold", {1, 99}, 0, true},
      {"phase 2", {1, 5}, 0, true},
      {"a shader that runs", {1, 6}, 1, true},
  };
  for (const Case& k : cases) {
    // Cleared for each case; otherwise the 8 written by an earlier one would still be there and
    // hide a missing write.
    stack->state.custom.globals = {};
    prepare(slots({k.slot}));
    EXPECT_EQ(records().size(), k.records) << k.name;
    EXPECT_EQ(stack->state.custom.globals[0], k.globals_written ? 8.0f : 0.0f) << k.name;
  }
  EXPECT_EQ(stack->state.custom.compiles, 1u) << "only the running shader is compiled";
  registry().remove(6);
  // The slot still names id 6, so this shows that a stale reference is dropped without a record.
  prepare(slots({{1, 6}}));
  EXPECT_TRUE(records().empty()) << "a removed id";
}

TEST_F(CustomPostPasses, APassInvertsTheColourWithItsParamsDepthAndGlobals) {
  // The picture without custom passes is the reference, so the expected colours follow from the
  // tone-mapped result and need no tone curve computed here.
  const std::vector<Texel> plain = picture({});
  // The resolution (4 × 4) and the depth (0.5) give the alpha; param 1 scales the inverted colour.
  registry().set(1,
                 "fn post(uv: vec2<f32>) -> vec4<f32> {\n"
                 "  let c = sample_scene(uv);\n"
                 "  return vec4<f32>((vec3<f32>(1.0) - c.rgb) * param(1u), sample_depth(uv) * resolution().x / 4.0);\n"
                 "}\n",
                 {0.0f, 1.0f}, 1);
  // At scale 1 a channel p becomes 1 - p, at 0.5 half of that: 0.2 gives 0.8, then 0.4. Alpha
  // stays at 0.5 × 4 / 4 = 0.5, as it does not use the parameter.
  for (const float scale : {1.0f, 0.5f}) {
    CustomPostParams params{};
    params[1] = scale;
    ASSERT_TRUE(registry().set_params(1, params));
    const std::vector<Texel> inverted = picture(slots({{1, 1}}));
    ASSERT_EQ(inverted.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      const Texel& p = plain[i];
      // The tolerance is one and a half steps of an 8-bit channel, room for the rounding of both
      // the reference and the inverted value.
      expect_texel_near(inverted[i], {(1 - p[0]) * scale, (1 - p[1]) * scale, (1 - p[2]) * scale, 0.5f}, 1.5f / 255,
                        "texel " + std::to_string(i) + " at scale " + std::to_string(scale));
    }
  }
}

TEST_F(CustomPostPasses, ASourceThePassLayoutRefusesFailsOnceAndTheChainRuns) {
  const std::vector<Texel> plain = picture({});
  // Valid on its own, but the depth is bound unfilterable and may not meet the filtering sampler.
  const std::string source =
      "fn post(uv: vec2<f32>) -> vec4<f32> {\n  return textureSample(scene_depth, scene_sampler, uv);\n}\n";
  registry().set(1, source, {}, 1);
  const std::uint64_t key = *registry().source_key_of(source);
  // The second frame finds the stored failure, so the compile count below stays at 1 after two
  // pictures.
  for (int frame = 0; frame < 2; ++frame) {
    const std::vector<Texel> with = picture(slots({{1, 1}}));
    EXPECT_TRUE(records().empty());
    ASSERT_EQ(with.size(), plain.size());
    // Compared with zero tolerance: a refused shader must leave the same chain as having no custom
    // pass, so no texel may differ.
    for (std::size_t i = 0; i < plain.size(); ++i) expect_texel_near(with[i], plain[i], 0.0f, std::to_string(i));
  }
  EXPECT_EQ(stack->state.custom.compiles, 1u);
  EXPECT_TRUE(stack->objects.custom.pipelines.empty());
  const auto* failed = std::get_if<vesk_render::CustomShaderFailed>(&stack->state.custom.compiled[key]);
  ASSERT_NE(failed, nullptr);
  EXPECT_FALSE(failed->message.empty());
  // The refusal concerns the pass layout and not a place in the text, so there is a message but no
  // line or column to report.
  EXPECT_FALSE(failed->has_location);
}

}  // namespace custom_post_passes_test_file
}  // namespace vesk_render_testing
