// The post stack's shaders on lavapipe against their CPU twins: the display resolve (tone curves,
// grading table, lens, dither, the black bloom placeholder), the histogram exposure, the bloom
// steps, FXAA and TAA. Scene colours are Rgba16Float textures the tests fill; every target is
// Rgba16Float (the resolve then stores its encoded value, ENCODE_SRGB).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "framework/gpu_render/color_lut.h"
#include "framework/gpu_render/post_stack/bodies.h"
#include "framework/gpu_render/post_stack/prepare.h"
#include "framework/gpu_render/post_stack/resolve.h"
#include "framework/gpu_render/tests/post_effects_rig.h"
#include "framework/gpu_render/tests/post_stack_rig.h"
#include "framework/gpu_render/tests/post_stack_twins.h"

namespace vesk_render_testing {
namespace {

namespace c = vesk_gpu::c;
using vesk_render::PostSettings;

// Half floats keep about 11 significant bits, so a stored value just under 1 can be off by about
// 2.4e-4. The tolerances below sit above that rounding, and the exact comparisons with fixed
// inputs go through effects_halved, which rounds the expected texels in the same way.
constexpr auto kHalf = c::WGPUTextureFormat::RGBA16Float;

// The fixture that the exposure, bloom, FXAA and TAA fixtures below derive from. It adds resolve()
// to the inherited stack, gpu and pool; one stack serves a whole test, so what one resolve leaves
// in it is still there for the next.
class PostStackShaders : public PostEffectsGpu {
 protected:
  // The exposure tests need the histogram's compute passes where the device has them.
  bool stack_compute(const vesk_render::GpuContext& on) const override { return on.compute; }

  // Prepares a frame with `settings`, resolves `scene` into a fresh target and reads it back.
  std::vector<Texel> resolve(const std::vector<Texel>& scene, std::uint32_t w, std::uint32_t h,
                             const PostSettings& settings, const std::function<void()>& after_prepare = {}) {
    // Prepare has to come first, because it fills the uniforms that the resolve reads. The hook
    // runs right after it, so a value the hook writes is not overwritten before the draw. The
    // fixed step of 1/60 is the frame time that the exposure test's speed limit counts on.
    vesk_render::post_stack_prepare(*stack, *gpu, settings, true, 1.0f / 60, {}, w, h, false, w, h);
    if (after_prepare) after_prepare();
    const vesk_gpu::TextureHandle scene_texture = texture_of(*gpu, kHalf, w, h, scene);
    const vesk_gpu::TextureHandle target = post_target(*gpu, w, h);
    vesk_render::RenderGraph graph;
    const vesk_render::GraphHandle scene_handle = import(graph, scene_texture, "scene");
    const vesk_render::GraphHandle target_handle = import(graph, target, "target");
    // The empty optionals leave the scene as the single image handed to the resolve, which matches
    // the twin: it models no bloom, table or lens either.
    vesk_render::post_stack_resolve(*stack, graph, scene_handle, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    target_handle.resource, w, h);
    // The graph is moved into the run and cannot be used afterwards. The target holds the result
    // only once the run is through, so the readback stays last.
    run_post_graph(*gpu, std::move(graph), pool);
    return texels_of(*gpu, target, kHalf, w, h);
  }
};

// Compares a whole image with twin_resolve under its default look, that is without vignette or
// grain but with the dither. The dither depends on the pixel position, so the index has to be
// split correctly: with w = 8, index 19 is x = 3, y = 2. Alpha is expected to be 1 whatever the
// scene's alpha.
void expect_resolved(const std::vector<Texel>& got, const std::vector<Texel>& scene, std::uint32_t w,
                     std::uint8_t curve, float exposure, float tolerance, const std::string& what) {
  // ASSERT leaves only this helper, not the calling test. It is needed here because the loop
  // indexes scene by the length of got.
  ASSERT_EQ(got.size(), scene.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::uint32_t x = static_cast<std::uint32_t>(i % w), y = static_cast<std::uint32_t>(i / w);
    const Rgb want = twin_resolve(curve, {scene[i][0], scene[i][1], scene[i][2]}, exposure, x, y);
    expect_texel_near(got[i], {want[0], want[1], want[2], 1.0f}, tolerance,
                      what + " at " + std::to_string(x) + "," + std::to_string(y));
  }
}

// One value per pixel, grey, from black through the knee of every curve to far above white.
std::vector<Texel> ramp_scene() {
  // Green is half of red and blue a quarter, so one pixel tests three levels at once. The value
  // 0.004 puts red on the power part of the sRGB curve and green, at 0.002, on its linear part.
  // For curve 3, 0.3 has a smallest channel of 0.075 and takes the quadratic offset, while 0.7 has
  // 0.175 and takes the constant one.
  const float values[] = {0.0f, 0.004f, 0.05f, 0.3f, 0.7f, 0.9f, 2.0f, 8.0f, 40.0f, 1000.0f};
  std::vector<Texel> scene;
  for (const float v : values) scene.push_back({v, v * 0.5f, v * 0.25f, 1});
  return scene;
}

TEST_F(PostStackShaders, ToneCurvesMatchTheirTwins) {
  const std::vector<Texel> scene = ramp_scene();
  const std::uint32_t w = static_cast<std::uint32_t>(scene.size());
  for (std::uint8_t curve = 0; curve < 4; ++curve) {
    PostSettings settings;
    settings.tonemap_operator = curve;
    // The tolerance of 2.5e-3 is about two thirds of an 8-bit step (1/255 = 3.9e-3), so a mismatch
    // of a full display step fails.
    expect_resolved(resolve(scene, w, 1, settings), scene, w, curve, 1.0f, 2.5e-3f, "curve " + std::to_string(curve));
  }
}

TEST_F(PostStackShaders, VignetteAndGrainFollowTheTwin) {
  const std::vector<Texel> scene = effects_filled(256, {0.5f, 0.4f, 0.3f, 1});
  PostSettings settings;
  settings.vignette = 1;
  settings.film_grain = 0.4f;
  const std::vector<Texel> got = resolve(scene, 16, 16, settings);
  // The seed is read back from slot 13 after the resolve, since prepare has set it by then. The
  // twin must hash with the same number as the shader, or the noise of nearly every pixel would
  // differ. Width and height matter here because the vignette is measured from the image centre.
  const TwinLook look{.vignette = 1,
                      .grain = 0.4f,
                      .seed = static_cast<std::uint32_t>(stack->state.tonemap_uniform[13]),
                      .width = 16,
                      .height = 16};
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      // At 16 by 16 both ends of the vignette are covered: pixel (7,7) lies 0.044 from the centre
      // and is not faded, while the corner pixel lies 0.66 away and keeps about 47% of its light.
      const Rgb want = twin_resolve(0, {0.5f, 0.4f, 0.3f}, 1.0f, x, y, look);
      expect_texel_near(got[y * 16 + x], {want[0], want[1], want[2], 1}, 2e-3f,
                        std::to_string(x) + "," + std::to_string(y));
    }
  }
}

// A tone-map byte the set has no pipeline for resolves as clamp-only instead of failing the frame.
TEST_F(PostStackShaders, AnUnknownCurveResolvesClampOnly) {
  const std::vector<Texel> scene = ramp_scene();
  const std::uint32_t w = static_cast<std::uint32_t>(scene.size());
  PostSettings settings;
  settings.tonemap_operator = 7;
  // The expected curve is passed as 0, the clamp, so the test states the fallback itself instead
  // of leaning on how twin_tone treats a 7.
  expect_resolved(resolve(scene, w, 1, settings), scene, w, 0, 1.0f, 2.5e-3f, "curve 7");
}

// Runs without a GPU and pins the twins to values worked out by hand, so that a GPU comparison is
// not made against a drifting reference. Exact zero at black matters for curve 2 as well: its
// polynomial gives -0.00232 there, and only the floor at 0 before the power turns that into 0.
TEST(PostStackTwins, CurveEdges) {
  for (std::uint8_t curve = 0; curve < 4; ++curve) EXPECT_EQ(twin_tone(curve, {0, 0, 0}), (Rgb{0, 0, 0})) << int(curve);
  // Curve 1 tends to 2.51 / 2.43 = 1.033 for large input, so it is the clamp that makes the result
  // 1.
  EXPECT_NEAR(twin_tone(1, {1e6f, 1e6f, 1e6f})[0], 1.0f, 1e-6);
  EXPECT_EQ(twin_tone(0, {5, 5, 5})[0], 1.0f);
  // PBR Neutral: below the compression start only the offset comes off.
  EXPECT_NEAR(twin_tone(3, {0.3f, 0.3f, 0.3f})[0], 0.26f, 1e-6);
  // Below 0.08 the offset is x - 6.25x², which leaves 6.25x². For 0.05 the offset is 0.034375 and
  // the result 0.015625.
  const float x = 0.05f;
  EXPECT_NEAR(twin_tone(3, {x, x, x})[0], 6.25f * x * x, 1e-7);
  // 2.0 less the offset of 0.04 is a peak of 1.96, and the compressed peak is 1 - 0.0576 / 1.44 =
  // 0.96. A grey stays at that value, between the compression start of 0.76 and 1.
  const Rgb compressed = twin_tone(3, {2.0f, 2.0f, 2.0f});
  EXPECT_LT(compressed[0], 1.0f);
  EXPECT_GT(compressed[0], 0.76f);
}

// Each curve maps black to exactly 0, so what is left in the target is the dither, with its
// negative half clamped away. That allows a much tighter tolerance than for the ramps.
TEST_F(PostStackShaders, AllBlackGivesTheDitherAlone) {
  const std::vector<Texel> scene = effects_filled(64, {0, 0, 0, 1});
  for (std::uint8_t curve = 0; curve < 4; ++curve) {
    PostSettings settings;
    settings.tonemap_operator = curve;
    settings.film_grain = 0;
    const std::vector<Texel> got = resolve(scene, 8, 8, settings);
    expect_resolved(got, scene, 8, curve, 1.0f, 1e-4f, "black, curve " + std::to_string(curve));
    // The noise minus 0.5, divided by 255, reaches at most 0.5 / 255 = 0.00196. The lower bound is
    // half of that, which some of the 64 pixels must exceed; a resolve that dropped the dither
    // would give 0 and fail.
    float brightest = 0;
    for (const Texel& t : got) brightest = std::max(brightest, t[0]);
    EXPECT_GT(brightest, 0.5f / 255 * 0.5f) << "the dither is there with grain 0";
    EXPECT_LE(brightest, 0.5f / 255 + 1e-4f);
  }
}

TEST_F(PostStackShaders, GradingStrengthZeroSkipsAndIdentityReturnsTheInput) {
  std::vector<Texel> scene;
  // Red rises while green falls and blue cycles through 0, 0.5 and 1, so a table with swapped axes
  // would not pass for an identity.
  for (int i = 0; i < 16; ++i) scene.push_back({i / 15.0f, 1 - i / 15.0f, 0.5f * (i % 3), 1});
  // The table is put into the stack's map under key 7 before any prepare runs, and color_lut_id
  // below has to name the same key. Two entries per axis are enough for an identity, since
  // interpolating linearly between 0 and 1 returns the coordinate itself.
  stack->luts.lut_textures[7] = vesk_render::create_color_lut(*gpu, 2, vesk_render::identity_color_lut_entries(2));
  PostSettings settings;
  const std::vector<Texel> plain = resolve(scene, 16, 1, settings);
  settings.color_lut = 1;
  settings.color_lut_id = 7;
  settings.color_lut_strength = 0;
  const std::vector<Texel> none = resolve(scene, 16, 1, settings);
  // Exact equality: at strength 0 the table must not change a single bit, not even by the rounding
  // of a lookup.
  EXPECT_EQ(none, plain);
  settings.color_lut_strength = 1;
  const std::vector<Texel> graded = resolve(scene, 16, 1, settings);
  // Without this check the comparison below would also pass if the table had not been found and
  // grading had been skipped.
  EXPECT_TRUE(stack->state.lut.found);
  for (std::size_t i = 0; i < plain.size(); ++i) expect_texel_near(graded[i], plain[i], 2e-3f, std::to_string(i));
}

// Each pixel has its own colour, so a sample taken even one pixel off shows up against the twin,
// which reads the scene at the pixel itself.
TEST_F(PostStackShaders, LensOffSamplesAsWithoutTheLens) {
  std::vector<Texel> scene;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) scene.push_back({x / 7.0f, y / 7.0f, (x + y) / 14.0f, 1});
  }
  PostSettings settings;
  settings.rgb_split = 0;
  settings.lens_warp = 0;
  const std::vector<Texel> off = resolve(scene, 8, 8, settings);
  expect_resolved(off, scene, 8, 0, 1.0f, 1e-3f, "lens off");
  settings.lens_warp = 0.8f;
  settings.rgb_split = 1;
  // Turning the lens on must change the image. Otherwise the comparison above would prove nothing,
  // as it would also hold if the lens settings never reached the shader.
  EXPECT_NE(resolve(scene, 8, 8, settings), off);
}

TEST_F(PostStackShaders, TheBloomPlaceholderAddsBlack) {
  std::vector<Texel> scene = ramp_scene();
  PostSettings settings;  // bloom off: the tone map binds "bloom-off"
  const std::uint32_t w = static_cast<std::uint32_t>(scene.size());
  // The change has to be made in the hook: prepare writes the uniform for its own settings, with
  // bloom off, and would replace anything written earlier.
  const std::vector<Texel> got = resolve(scene, w, 1, settings, [&] {
    // Even at full intensity the placeholder adds nothing.
    std::vector<float> tonemap(stack->state.tonemap_uniform.begin(), stack->state.tonemap_uniform.end());
    // Slot 1 is the bloom intensity. The other slots are copied from the prepared state, so the
    // whole block can be written back from offset 0 with nothing else altered.
    tonemap[1] = 1.0f;
    write_post_floats(*gpu, stack->objects.tonemap_buffer, 0, tonemap);
  });
  expect_resolved(got, scene, w, 0, 1.0f, 2.5e-3f, "bloom-off at intensity 1");
}

// ---- Histogram exposure ----

struct ExposureRead {
  // Stays 0 until a lit frame supplies a target; the first such frame sets it without a speed
  // limit, later ones move it in steps.
  float exposure = 0;
  float target = 0;
  float average = 0;
  // Counts black frames too, so it shows that the pass ran even where exposure and average stand
  // still.
  std::uint32_t frames = 0;
};

class PostStackExposureGpu : public PostStackShaders {
 protected:
  // Reads the state the last frame left on the GPU. Where the readback is too short the result is
  // all zeros, and its frame count of 0 then fails the checks for 1 or 2.
  ExposureRead state() {
    const std::vector<float> v = read_floats(*gpu, stack->objects.exposure->state, 16);
    if (v.size() < 4) return {};
    // The fourth word is an integer that was read back as a float. Its bits are taken as they are:
    // a count of 1 looks like the float 1.4e-45, which an ordinary conversion would turn into 0.
    return {v[0], v[1], v[2], std::bit_cast<std::uint32_t>(v[3])};
  }
  // Advances the exposure by one frame and drops the resolved pixels. The state is carried over in
  // the stack, so the order of the calls within a test is part of what it checks.
  ExposureRead frame(const std::vector<Texel>& scene, PostSettings settings) {
    resolve(scene, 8, 8, settings);
    return state();
  }
  // Automatic exposure over 20 EV, from -10 to 10, with no percentile cut and a speed of 1 EV per
  // second, which is 1/60 EV per frame. binned_average has the same range built into its 10 and
  // 20, so the two must change together.
  static PostSettings automatic() {
    PostSettings s;
    s.exposure_mode = 1;
    s.manual_exposure = -10;  // ev_min
    s.ev_max = 10;
    s.low_percentile = 0;
    s.high_percentile = 1;
    s.speed_brighten = 1;
    s.speed_darken = 1;
    return s;
  }
  // The average the adapt pass finds for one luminance: its bin's value.
  static float binned_average(float luminance) {
    // Bins 1 to 255 divide the range into 254 steps of about 0.079 EV. For a luminance of 0.5, t
    // is 9 / 20 = 0.45, 0.45 * 254 + 1 = 115.3 falls in bin 115, and that bin stands for 2^-1.0236
    // = 0.492. The tests must therefore expect 0.492 and not 0.5.
    const float t = std::clamp((std::log2(luminance) + 10.0f) / 20.0f, 0.0f, 1.0f);
    const auto bin = static_cast<std::uint32_t>(t * 254.0f + 1.0f);
    return std::exp2(-10.0f + (static_cast<float>(bin) - 1.0f) / 254.0f * 20.0f);
  }
};

// A single sequence on one exposure state: black, lit, black, half lit, closed window, open
// window. Each step relies on the value that the step before it left, so they cannot be reordered
// or split up without a new lit frame first.
TEST_F(PostStackExposureGpu, BlackFramesKeepTheExposureAndTheFirstLitFrameTakesItsTarget) {
  if (!stack->objects.exposure) GTEST_SKIP() << "no compute on this device";
  const ExposureRead first = frame(effects_filled(64, {0, 0, 0, 1}), automatic());
  EXPECT_EQ(first.exposure, 0.0f);
  EXPECT_EQ(first.average, 0.0f);
  EXPECT_EQ(first.frames, 1u);

  const float lum = vesk_render_testing::twin_luminance({0.5f, 0.5f, 0.5f});
  const ExposureRead lit = frame(effects_filled(64, {0.5f, 0.5f, 0.5f, 1}), automatic());
  const float average = binned_average(lum);
  EXPECT_NEAR(lit.average, average, average * 1e-4f);
  // With the binned average of 0.492 the target is 0.18 / 0.492 = 0.366. The exposure was still 0,
  // a value with no logarithm to move from, so the target is taken whole.
  EXPECT_NEAR(lit.exposure, 0.18f / average, 0.18f / average * 1e-4f);  // at once, no speed limit
  EXPECT_EQ(lit.frames, 2u);

  const ExposureRead dark = frame(effects_filled(64, {0, 0, 0, 1}), automatic());
  EXPECT_EQ(dark.exposure, lit.exposure);
  EXPECT_EQ(dark.average, lit.average);

  // Half the pixels below 1e-5: bin 0 never counts, so the average is the lit half's.
  std::vector<Texel> half = effects_filled(64, {0.5f, 0.5f, 0.5f, 1});
  for (std::size_t i = 0; i < 32; ++i) half[i] = {5e-6f, 5e-6f, 5e-6f, 1};
  const ExposureRead mixed = frame(half, automatic());
  // Exact equality holds because the 32 lit pixels fall in the same bin as before, and the average
  // does not depend on how many they are.
  EXPECT_EQ(mixed.average, lit.average);
  EXPECT_EQ(mixed.exposure, lit.exposure);

  // A window that holds no pixel (low = high) keeps the exposure whatever the scene.
  PostSettings closed = automatic();
  closed.low_percentile = 0.5f;
  closed.high_percentile = 0.5f;
  const ExposureRead kept = frame(effects_filled(64, {8, 8, 8, 1}), closed);
  EXPECT_EQ(kept.exposure, lit.exposure);
  EXPECT_EQ(kept.average, lit.average);

  // An open window moves toward a brighter scene by at most speed × dt EV.
  const ExposureRead moved = frame(effects_filled(64, {8, 8, 8, 1}), automatic());
  // A luminance of 8 calls for an exposure of about 0.0226, some 4 EV below the current 0.366. At
  // 1 EV per second one frame covers just 1/60 EV of that, downwards because the scene became
  // brighter.
  EXPECT_NEAR(std::log2(moved.exposure), std::log2(lit.exposure) - 1.0f / 60, 1e-4);
}

// ---- Bloom ----

class PostStackBloomGpu : public PostStackShaders {
 protected:
  // Writes one slot of the bloom uniform buffer, eight floats with the unused ones set to 0. The
  // texel size is that of the image being read, not of the target. The slot is widened to 64 bits
  // before the multiplication, so the byte offset cannot wrap at 32 bits.
  void ring_slot(std::uint32_t slot, float threshold, float knee, float radius, float texel_x, float texel_y) {
    write_post_floats(*gpu, stack->objects.bloom.buffer, std::uint64_t{slot} * stack->objects.bloom.slot_stride,
                      {threshold, knee, radius, 0, texel_x, texel_y, 0, 0});
  }
  // One step from `source` into `destination` (read back after).
  std::vector<Texel> step(const vesk_gpu::TextureHandle& source, const vesk_gpu::TextureHandle& destination,
                          std::uint32_t w, std::uint32_t h, const vesk_gpu::RenderPipelineHandle& pipeline,
                          bool clear) {
    run([&](vesk_render::RenderGraph& graph) {
      const auto src = import(graph, source, "source");
      const auto dst = import(graph, destination, "destination");
      const std::uint32_t pass = graph.add_pass("bloom");
      graph.read(pass, src);
      // src and dst are locals of the building lambda, so the body holds copies of them;
      // references would end with that lambda. Views are looked up inside the body, through the
      // resources of the pass that is running.
      graph.set_body(pass, [this, src, dst, pipeline, clear](vesk_render::PassContext& context) {
        vesk_render::bloom_step(
            *stack, context, vesk_render::graph_bound_resource(context.resources, src.resource).view,
            vesk_render::graph_bound_resource(context.resources, dst.resource).view, pipeline, 0, clear);
      });
      graph.write(pass, dst);
    });
    return texels_of(*gpu, destination, kHalf, w, h);
  }
};

TEST_F(PostStackBloomGpu, BelowThresholdMinusKneeIsBlack) {
  const auto source = texture_of(*gpu, kHalf, 8, 8, effects_filled(64, {0.5f, 0.5f, 0.5f, 1}));
  const auto destination = post_target(*gpu, 4, 4);
  // With threshold 1 and knee 0.25, a brightness of 0.5 gives 0.5 - 1 + 0.25 = -0.25, which the
  // ramp clamps to 0. The hard part, 0.5 - 1, is negative too, so the factor is exactly 0 and the
  // check needs no tolerance.
  ring_slot(0, 1.0f, 0.25f, 1, 1.0f / 8, 1.0f / 8);
  for (const Texel& t : step(source, destination, 4, 4, stack->objects.bloom.prefilter, true)) {
    expect_texel_near(t, {0, 0, 0, 1}, 0.0f, "prefiltered");
  }
  // A knee of 0 is read as 1e-4: above the threshold the ramp is linear and finite.
  const auto bright = texture_of(*gpu, kHalf, 8, 8, effects_filled(64, {2, 2, 2, 1}));
  // Brightness 2 over threshold 1 leaves 1, far more than the tiny ramp gives, so the factor is 1
  // / 2 and the colour becomes 2 * 0.5 = 1. A knee of exactly 0 would leave the ramp with no
  // width.
  ring_slot(0, 1.0f, 0.0f, 1, 1.0f / 8, 1.0f / 8);
  for (const Texel& t : step(bright, destination, 4, 4, stack->objects.bloom.prefilter, true)) {
    expect_texel_near(t, {1, 1, 1, 1}, 2e-3f, "knee 0");
  }
}

TEST_F(PostStackBloomGpu, OneBrightTexelIsDampedAndOneLevelRunsTheFirstStepOnly) {
  TwinImage image{16, 16, effects_filled(256, {0, 0, 0, 1})};
  image.texels[5 * 16 + 6] = {100, 100, 100, 1};
  const auto source = texture_of(*gpu, kHalf, 16, 16, image.texels);
  const auto level = post_target(*gpu, 8, 8);
  // With threshold and knee at 0 the threshold step lets all light through, so a difference in
  // energy can come only from the weighting of the boxes.
  ring_slot(0, 0.0f, 0.0f, 1, 1.0f / 16, 1.0f / 16);
  run([&](vesk_render::RenderGraph& graph) {
    const auto src = import(graph, source, "source");
    const auto bloom = import(graph, level, "bloom");
    const std::uint32_t pass = graph.add_pass("bloom");
    graph.read(pass, src);
    // A chain of one level has no smaller level to go down to or come back from, so the level
    // holds the prefilter's output unchanged and can be compared with the twin.
    graph.set_body(pass, vesk_render::bloom_body(*stack, src.resource, bloom.resource, 1));
    graph.write(pass, bloom);
  });
  const std::vector<Texel> got = texels_of(*gpu, level, kHalf, 8, 8);
  float total = 0;
  float plain_total = 0;
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const Rgb want = twin_bloom_prefilter(image, (x + 0.5f) / 8, (y + 0.5f) / 8, 0.0f, 0.0f);
      // The same taps with the luminance weights switched off, as the yardstick for how much light
      // an ordinary average would have kept.
      plain_total += twin_bloom_prefilter(image, (x + 0.5f) / 8, (y + 0.5f) / 8, 0.0f, 0.0f, false)[0];
      const Texel& t = got[y * 8 + x];
      total += t[0];
      // The error allowed grows with the value: damped or not, texels near the bright one are far
      // above 1, where half floats are coarser, while texels near 0 still get 5e-3.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(t[k], want[k], 5e-3f + want[k] * 5e-3f) << x << "," << y;
    }
  }
  // The Karis weights divide the firefly's boxes by 1 + their luminance: the level keeps well
  // under the energy the plain 13-tap average would spread from the same texel.
  EXPECT_LT(total, plain_total * 0.6f);
  // Guards the upper bound, which an entirely black level would also meet.
  EXPECT_GT(total, 0.0f);
}

// Both images are flat, so any filter whose weights sum to 1 returns the source colour, and the
// test sees only how that colour is combined with what the target holds.
TEST_F(PostStackBloomGpu, UpsamplingAConstantAddsTheConstant) {
  const auto source = texture_of(*gpu, kHalf, 4, 4, effects_filled(16, {0.25f, 0.5f, 1.0f, 1}));
  // This texture is filled by the test and then drawn into, hence the extra render attachment
  // usage.
  const auto larger =
      texture_of(*gpu, kHalf, 8, 8, effects_filled(64, {0.5f, 0.5f, 0.5f, 1}), c::texture_usage::RenderAttachment);
  ring_slot(0, 0.0f, 0.0f, 1.0f, 1.0f / 4, 1.0f / 4);
  // clear is false because the step adds to the larger level: 0.5 + 0.25 = 0.75, 0.5 + 0.5 = 1 and
  // 0.5 + 1 = 1.5. Alpha must stay at 1 and not add up to 2.
  for (const Texel& t : step(source, larger, 8, 8, stack->objects.bloom.upsample, false)) {
    expect_texel_near(t, {0.75f, 1.0f, 1.5f, 1}, 2e-3f, "upsampled");
  }
}

// ---- FXAA ----

class PostStackFxaaGpu : public PostStackShaders {
 protected:
  // Runs the FXAA body alone on the given image, at the same size for source and target, so that
  // pixel (x, y) of the result belongs to twin_fxaa(image, x, y).
  std::vector<Texel> fxaa(const TwinImage& image) {
    const auto source = texture_of(*gpu, kHalf, image.width, image.height, image.texels);
    const auto target = post_target(*gpu, image.width, image.height);
    run([&](vesk_render::RenderGraph& graph) {
      const auto src = import(graph, source, "display");
      const auto dst = import(graph, target, "target");
      const std::uint32_t pass = graph.add_pass("fxaa");
      graph.read(pass, src);
      graph.set_body(pass, vesk_render::fxaa_body(*stack, src.resource, dst.resource));
      graph.write(pass, dst);
    });
    return texels_of(*gpu, target, kHalf, image.width, image.height);
  }
};

TEST_F(PostStackFxaaGpu, FlatAndLowContrastPixelsStayUnchanged) {
  TwinImage flat{8, 8, effects_filled(64, {0.3f, 0.6f, 0.2f, 0.5f})};
  // Equality is exact, alpha included: a pixel below the contrast threshold must be handed through
  // untouched, with its 0.5 or 0.25 alpha and not a forced 1.
  EXPECT_EQ(fxaa(flat), effects_halved(flat.texels));
  TwinImage faint{8, 8, {}};
  // Red alternates between 0.50 and 0.51, which moves the luma from 0.7071 to 0.7092. That
  // contrast of 0.002 is far below the threshold, which is an eighth of the brightest luma here,
  // about 0.089.
  for (int i = 0; i < 64; ++i) faint.texels.push_back({0.5f + 0.01f * (i % 2), 0.5f, 0.5f, 0.25f});
  EXPECT_EQ(fxaa(faint), effects_halved(faint.texels));
}

TEST_F(PostStackFxaaGpu, EdgesFollowTheTwin) {
  // A horizontal edge across the whole width never ends: the search stops after its tenth step.
  TwinImage edge{64, 16, {}};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 64; ++x) edge.texels.push_back(y < 8 ? Texel{0, 0, 0, 1} : Texel{1, 1, 1, 1});
  }
  // Row 7 is the last black row, so its lower neighbour is the white side. The ten steps and the
  // first sample cover 24.5 texels each way, and from column 32 of 64 both walks stay inside the
  // image.
  const TwinFxaa walked = twin_fxaa(edge, 32, 7);
  EXPECT_TRUE(walked.edge);
  EXPECT_TRUE(walked.horizontal);
  EXPECT_EQ(walked.steps, 10);
  // One bright texel: its four neighbours tie the orientation, which counts as horizontal.
  TwinImage dot{8, 8, effects_filled(64, {0, 0, 0, 1})};
  dot.texels[3 * 8 + 3] = {1, 1, 1, 1};
  // At the dot both sums come to 2 * |0 + 0 - 2| = 4, so the result shows which way a tie falls.
  EXPECT_TRUE(twin_fxaa(dot, 3, 3).horizontal);
  // A diagonal-ish pattern with varied contrast.
  TwinImage varied{16, 16, {}};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // The dark value rises with x from 0.1 to 0.4 while the bright one stays at 0.9, so the
      // edges get weaker from left to right.
      const float v = (x + 2 * y) % 7 < 3 ? 0.9f : 0.1f + 0.02f * x;
      varied.texels.push_back({v, v * 0.8f, v * 0.6f, 1});
    }
  }
  for (const TwinImage* image : {&edge, &dot, &varied}) {
    const std::vector<Texel> got = fxaa(*image);
    for (std::uint32_t y = 0; y < image->height; ++y) {
      for (std::uint32_t x = 0; x < image->width; ++x) {
        const TwinFxaa want = twin_fxaa(*image, x, y);
        expect_texel_near(got[y * image->width + x], want.colour, 4e-3f,
                          std::to_string(image->width) + " wide at " + std::to_string(x) + "," + std::to_string(y));
      }
    }
  }
}

// ---- TAA ----

class PostStackTaaGpu : public PostStackShaders {
 protected:
  static constexpr std::uint32_t kSize = 8;
  // Writes the block of 20 floats: a 4 by 4 matrix in slots 0 to 15, the texel size in 16 and 17,
  // the weight of the current frame in 18 and the valid flag in 19. It must be called before
  // taa(), which does not touch the uniform.
  void uniform(float weight, bool valid) {
    std::vector<float> u(20, 0.0f);
    for (int i = 0; i < 4; ++i) u[i * 5] = 1.0f;  // identity: the camera did not move
    u[16] = 1.0f / kSize;
    u[17] = 1.0f / kSize;
    u[18] = weight;
    u[19] = valid ? 1.0f : 0.0f;
    write_post_floats(*gpu, stack->objects.taa.buffer, 0, u);
  }
  // The defaults describe a still surface: no motion, and a depth short of the far value of 1,
  // which stands for no surface.
  struct Inputs {
    std::vector<Texel> current;
    std::vector<Texel> history;
    Texel motion{0, 0, 0, 0};
    float depth = 0.5f;
  };
  // The world variant; returns the written history (the image).
  std::vector<Texel> taa(const Inputs& in) {
    const auto current = texture_of(*gpu, kHalf, kSize, kSize, in.current);
    const auto previous = texture_of(*gpu, kHalf, kSize, kSize, in.history);
    const auto motion = texture_of(*gpu, kHalf, kSize, kSize, effects_filled(kSize * kSize, in.motion));
    // The depth travels in the red channel of a colour texture, so the test can choose it freely
    // without drawing any geometry.
    const auto depth = texture_of(*gpu, kHalf, kSize, kSize, effects_filled(kSize * kSize, {in.depth, 0, 0, 1}));
    const auto out = post_target(*gpu, kSize, kSize);
    run([&](vesk_render::RenderGraph& graph) {
      const auto cur = import(graph, current, "scene");
      const auto prev = import(graph, previous, "taa-history-previous");
      const auto mot = import(graph, motion, "motion");
      const auto dep = import(graph, depth, "depth");
      const auto hist = import(graph, out, "taa-history");
      const std::uint32_t pass = graph.add_pass("taa");
      // The previous and the new history are separate textures, as a pass cannot sample the image
      // it is drawing into.
      for (const auto h : {cur, prev, mot, dep}) graph.read(pass, h);
      graph.set_body(pass, vesk_render::taa_body(*stack, {.current = cur.resource,
                                                          .history_previous = prev.resource,
                                                          .history = hist.resource,
                                                          .motion = mot.resource,
                                                          .depth = dep.resource}));
      graph.write(pass, hist);
    });
    return texels_of(*gpu, out, kHalf, kSize, kSize);
  }
  static std::vector<Texel> checker(float a, float b) {
    std::vector<Texel> t;
    for (std::uint32_t y = 0; y < kSize; ++y) {
      for (std::uint32_t x = 0; x < kSize; ++x) {
        // Odd x + y gives a, even gives b, so pixel (0,0) and pixel (3,3) hold b.
        const float v = (x + y) % 2 ? a : b;
        t.push_back({v, v, v, 1});
      }
    }
    return t;
  }
};

TEST_F(PostStackTaaGpu, InvalidHistoryOrLeavingTheImageGivesTheCurrentColour) {
  if (!stack->objects.taa.pipeline) GTEST_SKIP() << "no Rgba16Float scene colour";
  // A history of 5 lies far above both checker values, so any share of it in the result would
  // break the exact comparison.
  Inputs in{checker(0.2f, 0.8f), effects_filled(kSize * kSize, {5, 5, 5, 1})};
  uniform(0.1f, false);
  EXPECT_EQ(taa(in), effects_halved(in.current));
  uniform(0.1f, true);
  in.motion = {2.0f, 0, 0, 0};
  EXPECT_EQ(taa(in), effects_halved(in.current));
  // No surface anywhere: the camera-only reprojection of an unmoved camera stays inside.
  in.motion = {2.0f, 0, 0, 0};
  in.depth = 1.0f;
  // With the history equal to the current image, a blend of the two returns the same colour at any
  // weight, so the check needs no blend formula.
  in.history = in.current;
  // Inside the image the history is the current image itself, within every variance box; at the
  // border the clamped neighbourhood narrows the box, so only the interior is compared.
  const std::vector<Texel> far = taa(in);
  for (std::uint32_t y = 1; y + 1 < kSize; ++y) {
    for (std::uint32_t x = 1; x + 1 < kSize; ++x) {
      expect_texel_near(far[y * kSize + x], in.current[y * kSize + x], 2e-3f,
                        std::to_string(x) + "," + std::to_string(y));
    }
  }
}

TEST_F(PostStackTaaGpu, WeightOneIsCurrentWeightZeroTheClippedHistory) {
  if (!stack->objects.taa.pipeline) GTEST_SKIP() << "no Rgba16Float scene colour";
  Inputs in{checker(0.2f, 0.8f), effects_filled(kSize * kSize, {0.5f, 0.5f, 0.5f, 1})};
  uniform(1.0f, true);
  const std::vector<Texel> current = taa(in);
  for (std::size_t i = 0; i < current.size(); ++i) expect_texel_near(current[i], in.current[i], 1e-3f, "w 1");
  // Weight 0 leaves the history alone in the result, so its clipping can be seen without a share
  // of the current colour on top.
  uniform(0.0f, true);
  const std::vector<Texel> kept = taa(in);
  // Inside the variance box (grey 0.5 between 0.2 and 0.8): the history unclipped.
  expect_texel_near(kept[3 * kSize + 3], {0.5f, 0.5f, 0.5f, 1}, 2e-3f, "inside");
  // Far outside: pulled onto the box along the line to the mean, mean + sigma in luma.
  in.history = effects_filled(kSize * kSize, {10, 10, 10, 1});
  const std::vector<Texel> clipped = taa(in);
  float m1 = 0, m2 = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const float v = in.current[(3 + dy) * kSize + 3 + dx][0];
      m1 += v;
      m2 += v * v;
    }
  }
  // Around pixel (3,3) five texels hold 0.8 and four hold 0.2. The mean is 4.8 / 9 = 0.533, the
  // variance 3.36 / 9 - 0.284 = 0.089 and sigma 0.298, so a history of 10 must come out at about
  // 0.831.
  const float mean = m1 / 9, sigma = std::sqrt(m2 / 9 - mean * mean);
  expect_texel_near(clipped[3 * kSize + 3], {mean + sigma, mean + sigma, mean + sigma, 1}, 3e-3f, "clipped");
}

TEST_F(PostStackTaaGpu, ALayerPixelNeverTakesAnotherCamerasHistory) {
  if (!stack->objects.taa.layers_pipeline) GTEST_SKIP() << "no Rgba16Float scene colour";
  uniform(0.5f, true);
  const std::vector<Texel> current_texels = checker(0.2f, 0.8f);
  const auto current = texture_of(*gpu, kHalf, kSize, kSize, current_texels);
  const auto motion = texture_of(*gpu, kHalf, kSize, kSize, effects_filled(kSize * kSize, {0, 0, 0, 0}));
  const auto depth = texture_of(*gpu, kHalf, kSize, kSize, effects_filled(kSize * kSize, {0.5f, 0, 0, 1}));
  const auto ids = gpu->device.create_texture({.label = "layer-ids",
                                               .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                               .width = kSize,
                                               .height = kSize,
                                               .format = c::WGPUTextureFormat::R32Uint});
  // The current pixels all carry id 1. The rows are tightly packed with 4 bytes per texel, which
  // gives the row pitch of kSize * 4 below.
  const std::vector<std::uint32_t> one(kSize * kSize, 1u);
  gpu->device.write_texture(ids, std::as_bytes(std::span(one)), kSize * 4, kSize, kSize);
  // The previous history stores its id in alpha as id / 255. Id 2 is a stranger to these pixels
  // and id 1 their own; everything else is equal in both rounds, so a difference between them
  // comes from the id alone.
  for (const std::uint32_t history_id : {2u, 1u}) {
    const auto previous =
        texture_of(*gpu, kHalf, kSize, kSize, effects_filled(kSize * kSize, {0.5f, 0.5f, 0.5f, history_id / 255.0f}));
    const auto image = post_target(*gpu, kSize, kSize);
    const auto history = post_target(*gpu, kSize, kSize);
    run([&](vesk_render::RenderGraph& graph) {
      const auto cur = import(graph, current, "scene");
      const auto prev = import(graph, previous, "taa-history-previous");
      const auto mot = import(graph, motion, "motion");
      const auto dep = import(graph, depth, "depth");
      const auto lid = import(graph, ids, "layer-ids");
      const auto img = import(graph, image, "taa-image");
      const auto hist = import(graph, history, "taa-history");
      const std::uint32_t pass = graph.add_pass("taa");
      for (const auto h : {cur, prev, mot, dep, lid}) graph.read(pass, h);
      graph.set_body(pass, vesk_render::taa_body(*stack, {.current = cur.resource,
                                                          .history_previous = prev.resource,
                                                          .history = hist.resource,
                                                          .motion = mot.resource,
                                                          .depth = dep.resource,
                                                          .layer_ids = lid.resource,
                                                          .image = img.resource}));
      graph.write(pass, hist);
      graph.write(pass, img);
    });
    const std::vector<Texel> got = texels_of(*gpu, image, kHalf, kSize, kSize);
    const std::vector<Texel> kept = texels_of(*gpu, history, kHalf, kSize, kSize);
    for (std::size_t i = 0; i < got.size(); ++i) {
      const float c = current_texels[i][0];
      // Another camera's history is rejected: the current colour exactly. The own camera's
      // history (inside the box) blends in with the luminance weights.
      const float wc = 0.5f / (1 + c), wh = 0.5f / 1.5f;
      const float want = history_id == 1 ? (c * wc + 0.5f * wh) / (wc + wh) : c;
      expect_texel_near(got[i], {want, want, want, 1}, 2e-3f, "image, history id " + std::to_string(history_id));
      // This holds in both rounds: even when the old history carried id 2, the new one must carry
      // the current pixel's id, or the next frame would compare against the wrong camera. The
      // tolerance is far below 1/255, the distance to a neighbouring id.
      EXPECT_NEAR(kept[i][3], 1.0f / 255, 1e-5f) << "the centre's id survives in the history alpha";
    }
  }
}

}  // namespace
}  // namespace vesk_render_testing
