// The post stack's per-frame side: the preparation's clamps and decisions, the jitter and the TAA
// history, and the passes the resolve adds to the frame's graph. The stack is built on the Null
// backend; nothing here reads pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "framework/gpu_render/post_stack/prepare.h"
#include "framework/gpu_render/post_stack/resolve.h"
#include "framework/gpu_render/tests/post_stack_rig.h"

namespace vesk_render_testing {
namespace {

using vesk_render::FrameCamera;
using vesk_render::PostSettings;

// The scene format is half-float because the stack builds its TAA, upscaler, depth of field and
// motion blur pipelines for such a scene and leaves them out for an 8-bit one.
const vesk_gpu::TextureFormat kFrameHdr{vesk_gpu::FormatKind::rgba16_float};
const vesk_gpu::TextureFormat kOut{vesk_gpu::FormatKind::bgra8_unorm};
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Builds a new stack for each test on a context that tests share, so the jitter counter and the
// TAA history start from nothing, whatever ran before. Compute and depth texel fetch are both on,
// which gives the tests the exposure passes as well.
class PostStackFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& made = shared_context(vesk_gpu::Backend::null);
    VESK_END_TEST_WITHOUT(made);
    gpu = *made;
    auto built = build_post_stack(post_inputs(gpu, kFrameHdr, kOut, true, true));
    ASSERT_TRUE(built) << vesk_render::to_string(built.error());
    stack = std::move(*built);
  }
  // Stands for one frame of 1/60 second, and is not a plain query: it moves the jitter on and
  // swaps the TAA history, so the tests below count its calls as frames. The same size is passed
  // twice, which leaves no scaling between the two.
  vesk_render::PostFrame prepare(const PostSettings& settings, std::uint32_t w, std::uint32_t h,
                                 const FrameCamera& camera = {}) {
    return vesk_render::post_stack_prepare(*stack, *gpu, settings, false, 1.0f / 60, camera, w, h, false, w, h);
  }
  std::shared_ptr<vesk_render::GpuContext> gpu;
  std::unique_ptr<vesk_render::ScenePostStack> stack;
};

TEST_F(PostStackFrame, BloomLevelsAndRing) {
  PostSettings settings;
  settings.bloom_mode = 1;
  // Size, bloom levels and ring entries. The entries are 2 · levels − 1, since each level below
  // the first is drawn into once on the way down and read once on the way up: 3 levels give 5
  // entries, 6 give 11. From 1920 by 1080 up to 4096 the level count stays at 6.
  const std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> cases[] = {
      {8, 1, 1}, {4096, 6, 11}, {1920, 6, 11}, {64, 3, 5}};
  for (const auto& [size, levels, entries] : cases) {
    const vesk_render::PostFrame frame = prepare(settings, size, size == 1920 ? 1080 : size);
    EXPECT_EQ(frame.bloom_mips, levels) << size;
    EXPECT_EQ(stack->state.bloom_ring_entries, entries) << size;
    // The last entry is not padded to the stride, so the ring ends 32 bytes after that entry's
    // start. With a stride of 256, 5 entries take 4 · 256 + 32 = 1056 bytes, not 1280.
    EXPECT_EQ(stack->state.bloom_ring.size(), (entries - 1) * stack->objects.bloom.slot_stride + 32) << size;
  }
  // The upsample entries carry the texel of the level they read: the last entry reads level 1.
  prepare(settings, 64, 64);
  float last_texel = 0;
  // Size 64 gives 5 entries, so the last has index 4, and its texel width lies 16 bytes in. The
  // ring is raw bytes; memcpy reads the float without an aligned pointer cast.
  std::memcpy(&last_texel, stack->state.bloom_ring.data() + 4 * stack->objects.bloom.slot_stride + 16, 4);
  EXPECT_FLOAT_EQ(last_texel, 1.0f / 16);  // 64 >> 2: level 1 of the half-size chain
  settings.bloom_mode = 0;
  EXPECT_EQ(prepare(settings, 64, 64).bloom_mips, 0u);
}

TEST_F(PostStackFrame, LensValuesThatAreNotNumbersWriteZero) {
  PostSettings settings;
  // Comparisons with NaN are false, so a clamp made of plain comparisons could pass it on to the
  // shader. The preparation has to turn it into zero first.
  settings.rgb_split = kNan;
  settings.lens_warp = kNan;
  settings.manual_exposure = kNan;
  prepare(settings, 16, 16);
  // Slot 14 holds rgb_split and slot 15 lens_warp. The second half of the test shows this with
  // real numbers: 3 is cut to 1, and −4 to −1, so the warp keeps its sign while the split does not
  // need one here.
  EXPECT_EQ(stack->state.tonemap_uniform[14], 0.0f);
  EXPECT_EQ(stack->state.tonemap_uniform[15], 0.0f);
  EXPECT_EQ(stack->state.tonemap_uniform[0], 0.0f);
  settings.rgb_split = 3;
  settings.lens_warp = -4;
  prepare(settings, 16, 16);
  EXPECT_EQ(stack->state.tonemap_uniform[14], 1.0f);
  EXPECT_EQ(stack->state.tonemap_uniform[15], -1.0f);
}

TEST_F(PostStackFrame, AnUnknownLutIsNoLut) {
  PostSettings settings;
  settings.color_lut = 1;
  // No table with this id was added to the stack, so the lookup fails although the LUT is switched
  // on at full strength.
  settings.color_lut_id = 99;
  settings.color_lut_strength = 1;
  prepare(settings, 16, 16);
  EXPECT_FALSE(stack->state.lut.found);
  // A failed lookup sets the strength to 0 in slot 3 but still fills in a usable table: slot 11
  // gets the size 2 of the identity table, and its view is bound, so the tone map has a texture to
  // bind in either case.
  EXPECT_EQ(stack->state.tonemap_uniform[3], 0.0f);
  EXPECT_EQ(stack->state.tonemap_uniform[11], 2.0f);
  EXPECT_EQ(stack->state.lut.view.get(), stack->identity_lut->view.get());
}

TEST(PostStackJitter, PeriodsAndSamples) {
  EXPECT_EQ(vesk_render::jitter_period(false, 100, 100), 8u);
  // With scaling on, the period is 8 times the squared size ratio, rounded up and held at 128.
  // Half size gives 8 · 4 = 32, 75 of 100 gives 14.2 and so 15, and 10 of 100 would give 800 but
  // stops at 128.
  EXPECT_EQ(vesk_render::jitter_period(true, 50, 100), 32u);
  EXPECT_EQ(vesk_render::jitter_period(true, 25, 100), 128u);
  EXPECT_EQ(vesk_render::jitter_period(true, 75, 100), 15u);
  EXPECT_EQ(vesk_render::jitter_period(true, 10, 100), 128u);
  // Without scaling the samples repeat after 8 frames, so a counter and the same counter plus 8
  // must pick the same one.
  for (std::uint64_t counter = 1; counter < 40; ++counter) {
    EXPECT_EQ(vesk_render::jitter_sample(counter, false, true, 64, 64),
              vesk_render::jitter_sample(counter + 8, false, true, 64, 64));
  }
  // With both flags off the sample is 0, the one that stands for no jitter.
  EXPECT_EQ(vesk_render::jitter_sample(5, false, false, 64, 64), 0u);
  EXPECT_DOUBLE_EQ(vesk_render::radical_inverse(1, 2), 0.5);
  // The digits are mirrored at the point: 6 is 110 in base 2 and becomes 0.011, which is 0.375. In
  // base 3, 5 is 12 and becomes 0.21, which is 2/3 + 1/9 = 7/9.
  EXPECT_DOUBLE_EQ(vesk_render::radical_inverse(6, 2), 0.375);
  EXPECT_NEAR(vesk_render::radical_inverse(5, 3), 7.0 / 9.0, 1e-15);
  // The offsets are the inverses in base 2 and base 3 minus one half, so sample 1 gives 0.5 − 0.5
  // = 0 and 1/3 − 0.5. Sample 0 is a case of its own: the formula would give −0.5 twice, but the
  // result must be zero.
  const auto j = vesk_render::jitter_pixels(1);
  EXPECT_FLOAT_EQ(j[0], 0.0f);
  EXPECT_NEAR(j[1], 1.0f / 3 - 0.5f, 1e-7);
  EXPECT_EQ(vesk_render::jitter_pixels(0), (std::array<float, 2>{0, 0}));
}

TEST_F(PostStackFrame, TaaAloneJittersWithPeriodEight) {
  PostSettings settings;
  settings.anti_aliasing = 2;
  std::vector<std::array<float, 2>> jitters;
  // Sixteen frames cover two full periods, so the second eight must match the first eight exactly.
  // The later check that two neighbours differ keeps a constant jitter from passing.
  for (int frame = 0; frame < 16; ++frame) jitters.push_back(prepare(settings, 32, 16).jitter_ndc);
  for (int frame = 0; frame < 8; ++frame) EXPECT_EQ(jitters[frame], jitters[frame + 8]) << frame;
  EXPECT_NE(jitters[0], jitters[1]);
  EXPECT_EQ(prepare(settings, 32, 16).temporal, 1);
  // FXAA has no history to average over, so any jitter left on would show as a shaking picture.
  settings.anti_aliasing = 1;
  const vesk_render::PostFrame fxaa = prepare(settings, 32, 16);
  EXPECT_EQ(fxaa.temporal, 0);
  EXPECT_EQ(fxaa.jitter_ndc, (std::array<float, 2>{0, 0}));
  EXPECT_EQ(fxaa.fxaa, 1);
}

TEST_F(PostStackFrame, TaaHistoryFirstAndSecondFrame) {
  PostSettings settings;
  settings.anti_aliasing = 2;
  prepare(settings, 32, 16);
  // A reference into the stack's state, so the checks after later calls see the new frame's
  // values.
  const vesk_render::TaaHistory& h = stack->state.taa;
  EXPECT_EQ(h.made, 1u);
  EXPECT_TRUE(h.runs);
  // The first frame has a pair of textures but nothing in them yet. Slot 19 passes this to the
  // shader as 0, so that the undefined contents are not blended in.
  EXPECT_FALSE(h.frame_valid);
  EXPECT_EQ(h.write_index, 0u);
  EXPECT_EQ(stack->state.taa_uniform[19], 0.0f);
  EXPECT_FLOAT_EQ(stack->state.taa_uniform[16], 1.0f / 32);
  EXPECT_FLOAT_EQ(stack->state.taa_uniform[18], 0.1f);
  prepare(settings, 32, 16);
  EXPECT_EQ(h.made, 1u);
  // The two textures take turns: the second frame reads index 0, which the first one wrote, and
  // writes index 1.
  EXPECT_EQ(h.read_index, 0u);
  EXPECT_EQ(h.write_index, 1u);
  EXPECT_TRUE(h.frame_valid);
  EXPECT_EQ(stack->state.taa_uniform[19], 1.0f);

  // One pixel more: the pair is remade and one frame of history is lost.
  prepare(settings, 33, 16);
  // The counter counts pairs made, not frames: it stayed at 1 over two frames and rises with the
  // new size. Writing starts again at index 0.
  EXPECT_EQ(h.made, 2u);
  EXPECT_FALSE(h.frame_valid);
  EXPECT_EQ(h.write_index, 0u);
  prepare(settings, 33, 16);
  EXPECT_TRUE(h.frame_valid);

  // Leaving TAA releases the pair.
  settings.anti_aliasing = 0;
  prepare(settings, 33, 16);
  EXPECT_FALSE(h.textures.has_value());
  EXPECT_FALSE(h.runs);
}

TEST(PostStackMotionBlur, ShutterRule) {
  const std::array<std::uint32_t, 4> sizes = {64, 32, 64, 32};
  // Blur runs for a finite shutter above zero. The record already holds the current sizes, so
  // nothing but the shutter can decide the result here.
  const std::tuple<float, bool> cases[] = {{2.0f, true},   {0.5f, true},  {0.0f, false},
                                           {-1.0f, false}, {kInf, false}, {kNan, false}};
  for (const auto& [shutter, runs] : cases) {
    vesk_render::MotionBlurRecord record{.sizes = sizes};
    EXPECT_EQ(vesk_render::motion_blur_prepare(record, shutter, true, sizes, false), runs) << shutter;
  }
  const vesk_render::MotionBlurUniform u =
      vesk_render::motion_blur_uniform(vesk_math::Mat4::identity(), FrameCamera{}, 64, 32, 2.0f, {0.25f, 0}, false);
  EXPECT_EQ(u.params, (std::array<float, 4>{64, 32, 1.0f, 16.0f}));
  // The jitter of 0.25 passed in does not reach the uniform while the last argument is false.
  EXPECT_EQ(u.jitter, (std::array<float, 4>{}));
  // The first frame after a resize, a missing previous frame and camera layers each stop it.
  vesk_render::MotionBlurRecord record{.sizes = sizes};
  // The record still holds 64 by 32, so this frame is refused, but the call stores the new sizes
  // and the same call then succeeds. That success matters for the last two checks: they can fail
  // for their own reason alone.
  EXPECT_FALSE(vesk_render::motion_blur_prepare(record, 1.0f, true, {65, 32, 65, 32}, false));
  EXPECT_TRUE(vesk_render::motion_blur_prepare(record, 1.0f, true, {65, 32, 65, 32}, false));
  EXPECT_FALSE(vesk_render::motion_blur_prepare(record, 1.0f, false, {65, 32, 65, 32}, false));
  EXPECT_FALSE(vesk_render::motion_blur_prepare(record, 1.0f, true, {65, 32, 65, 32}, true));
}

TEST(PostStackDepthOfField, ZeroSettleTimeJumpsInTheFrame) {
  PostSettings settings;
  settings.dof_mode = 1;
  settings.focus_distance = 10;
  settings.focal_length_mm = 50;
  settings.f_number = 2;
  settings.max_blur = 0.05f;
  vesk_render::DofState dof;
  ASSERT_TRUE(vesk_render::dof_prepare(dof, settings, FrameCamera{}, 1.0f / 60, 64, 64, false));
  EXPECT_FLOAT_EQ(dof.focus_distance, 10);
  settings.focus_distance = 2;
  // The focus goes from 10 to 2 within this one call, and the uniform of the same frame already
  // carries the new distance.
  const auto jumped = vesk_render::dof_prepare(dof, settings, FrameCamera{}, 1.0f / 60, 64, 64, false);
  ASSERT_TRUE(jumped);
  EXPECT_FLOAT_EQ(dof.focus_distance, 2);
  EXPECT_FLOAT_EQ(jumped->lens[1], 2);
  // Resolution 0 goes with a gather at half size, 64 to 32, while 2 below marks the effect as off.
  // The ring count is 0.64 rounded up, so a small blur still gets one ring.
  EXPECT_EQ(dof.resolution, 0);
  EXPECT_EQ(dof.gather_width, 32u);
  EXPECT_EQ(dof.rings, 1u);  // ceil(0.05 · 32 / 2.5)

  // With a settle time the focus moves toward the new distance over several frames.
  settings.focus_settle_time = 1.0f;
  settings.focus_distance = 20;
  vesk_render::dof_prepare(dof, settings, FrameCamera{}, 1.0f / 60, 64, 64, false);
  EXPECT_GT(dof.focus_distance, 2.0f);
  EXPECT_LT(dof.focus_distance, 20.0f);

  // Off resets the spring and marks no passes.
  settings.dof_mode = 0;
  EXPECT_FALSE(vesk_render::dof_prepare(dof, settings, FrameCamera{}, 1.0f / 60, 64, 64, false));
  EXPECT_EQ(dof.resolution, 2);
  EXPECT_TRUE(dof.reset);
}

TEST(PostStackExposure, ParameterClamps) {
  PostSettings settings;
  settings.exposure_mode = 1;
  settings.manual_exposure = -8;  // ev_min
  // Both ends of the range are −8, so its width would be 0. Slot 1 raises it to 0.001, which keeps
  // a division by the width finite.
  settings.ev_max = -8;
  settings.low_percentile = kNan;
  settings.high_percentile = 0.9f;
  settings.speed_brighten = -1;
  const auto u = vesk_render::exposure_uniform(settings, -1);
  EXPECT_EQ(u[0], -8.0f);
  EXPECT_FLOAT_EQ(u[1], 0.001f);
  // The NaN percentile becomes 0 and the valid 0.9 passes unchanged. The negative speed is raised
  // to 0 in slot 4, so adaptation cannot run away from its goal.
  EXPECT_EQ(u[2], 0.0f);
  EXPECT_FLOAT_EQ(u[3], 0.9f);
  EXPECT_EQ(u[4], 0.0f);
  EXPECT_EQ(u[6], 0.0f);
}

std::set<std::string> resource_names(const vesk_render::RenderGraph& graph) {
  std::set<std::string> names;
  // Equal names fall together in the set, so a count of 1 means present, not unique.
  for (const auto& resource : graph.resources) names.insert(resource.name);
  return names;
}

// Returns the first pass of that name, or null. The pointer leads into the graph's own list, so it
// is good while the graph lives and gets no more passes.
const vesk_render::GraphPass* pass_named(const vesk_render::RenderGraph& graph, std::string_view name) {
  for (const auto& pass : graph.passes) {
    if (pass.name == name) return &pass;
  }
  return nullptr;
}

// Keeps the graph beside the handles made for it, so a test can compare what a pass reads and
// writes with what went in.
struct ResolveGraph {
  vesk_render::RenderGraph graph;
  vesk_render::GraphHandle scene;
  vesk_render::GraphHandle target;
  vesk_render::GraphHandle result;
};

// Call it after a prepare of the same 32 by 16 size, since the resolve takes the frame's decisions
// from the stack. The imported resources are empty, which is enough because these graphs are
// inspected and not executed.
ResolveGraph resolve_graph(vesk_render::ScenePostStack& stack, bool depth_and_motion) {
  ResolveGraph g;
  g.scene = g.graph.add_resource("scene", vesk_render::ImportedResource{});
  g.target = g.graph.add_resource("target", vesk_render::ImportedResource{});
  std::optional<vesk_render::GraphHandle> depth, motion;
  if (depth_and_motion) {
    depth = g.graph.add_resource("depth", vesk_render::ImportedResource{});
    motion = g.graph.add_resource("motion", vesk_render::ImportedResource{});
  }
  g.result = vesk_render::post_stack_resolve(stack, g.graph, g.scene, depth, motion, std::nullopt, std::nullopt,
                                             g.target.resource, 32, 16);
  return g;
}

TEST_F(PostStackFrame, WithoutFxaaTheToneMapWritesTheTarget) {
  // No custom pass may be present, or the pass counts and the order below would change.
  EXPECT_TRUE(vesk_render::custom_passes_of_phase(stack->state.custom_passes, 1).empty());
  PostSettings settings;
  prepare(settings, 32, 16);
  ResolveGraph plain = resolve_graph(*stack, false);
  EXPECT_EQ(resource_names(plain.graph).count("display"), 0u);
  const auto* tonemap = pass_named(plain.graph, "tonemap");
  ASSERT_NE(tonemap, nullptr);
  ASSERT_EQ(tonemap->writes.size(), 1u);
  EXPECT_EQ(tonemap->writes[0].resource, plain.target.resource);
  // The second field is 1 because the target has been written once, by the tone map.
  EXPECT_EQ(plain.result, (vesk_render::GraphHandle{plain.target.resource, 1}));
  EXPECT_EQ(plain.graph.passes.size(), 1u);

  // FXAA samples the tone-mapped picture, and a pass cannot sample the texture it draws into. The
  // tone map therefore moves to the extra "display" texture, and FXAA writes the target.
  settings.anti_aliasing = 1;
  settings.bloom_mode = 1;
  settings.exposure_mode = 1;
  prepare(settings, 32, 16);
  ResolveGraph full = resolve_graph(*stack, false);
  EXPECT_EQ(resource_names(full.graph).count("display"), 1u);
  std::vector<std::string> order;
  for (const auto& pass : full.graph.passes) order.push_back(pass.name);
  // Exposure and bloom come before the tone map because it reads the results of both.
  EXPECT_EQ(order, (std::vector<std::string>{"exposure", "bloom", "tonemap", "fxaa"}));
  EXPECT_EQ(pass_named(full.graph, "fxaa")->writes[0].resource, full.target.resource);
  EXPECT_EQ(pass_named(full.graph, "tonemap")->reads.size(), 3u);  // scene, bloom, exposure state
}

TEST_F(PostStackFrame, TaaNeedsDepthAndMotion) {
  PostSettings settings;
  settings.anti_aliasing = 2;
  prepare(settings, 32, 16);
  // The preparation has chosen TAA, but the resolve adds no pass when the depth and motion handles
  // are absent.
  ResolveGraph without = resolve_graph(*stack, false);
  EXPECT_EQ(pass_named(without.graph, "taa"), nullptr);
  prepare(settings, 32, 16);
  ResolveGraph with = resolve_graph(*stack, true);
  const auto* taa = pass_named(with.graph, "taa");
  ASSERT_NE(taa, nullptr);
  EXPECT_EQ(resource_names(with.graph).count("taa-history-previous"), 1u);
  // The four reads are the scene, depth, motion and the previous history.
  EXPECT_EQ(taa->reads.size(), 4u);
  // The tone map reads what TAA wrote.
  EXPECT_EQ(pass_named(with.graph, "tonemap")->reads[0], taa->writes[0]);
}

}  // namespace
}  // namespace vesk_render_testing
