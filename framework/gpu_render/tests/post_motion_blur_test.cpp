// Motion blur on lavapipe: the four passes over a 32 × 32 frame (2 × 2 tiles) with constant motion
// fields; and when the per-frame side runs it (a resize or camera layers turn it off).
#include <gtest/gtest.h>

#include "framework/gpu_render/post_motion_blur/motion_blur_passes.h"
#include "framework/gpu_render/post_stack/prepare.h"
#include "framework/gpu_render/tests/post_effects_rig.h"

namespace vesk_render_testing {
namespace post_motion_blur_test_file {

using vesk_render::MotionBlurStep;

// Blurs a 32 × 32 frame that has one motion vector and one depth everywhere, so the velocity of
// each tile can be worked out by hand. uniform() sets the matrices, shutter and cap and has to
// come before blur(), which runs row max, tile max, neighbour max and reconstruct in one graph and
// returns the tile maxima and the final image. At depth 0.5 the velocity comes from the motion
// texture; depth 1 counts as sky and takes it from the sky matrix instead. The last test runs no
// pass and looks only at the per-frame decision.
constexpr std::uint32_t kSize = 32;
// A tile is 16 pixels wide, so 32 / 16 = 2 per side; a new kSize needs a new kTiles.
constexpr std::uint32_t kTiles = 2;

// Indices 0, 5, 10 and 15 are the diagonal, so the result is the same whether it is read by rows
// or by columns.
std::vector<float> identity_rows() {
  std::vector<float> m(16, 0.0f);
  for (int i = 0; i < 4; ++i) m[i * 5] = 1.0f;
  return m;
}

class MotionBlurGpu : public PostEffectsGpu {
 protected:
  // sky reprojection (column-major), identity inverse projection (eye depth = depth), shutter, cap.
  void uniform(const std::vector<float>& sky, float shutter, float cap) {
    std::vector<float> u = sky;
    const std::vector<float> inverse = identity_rows();
    u.insert(u.end(), inverse.begin(), inverse.end());
    // The order is fixed by the buffer: 16 floats of sky matrix, 16 of inverse projection, then
    // these 8, which makes 40.
    for (const float v : {float(kSize), float(kSize), shutter, cap, 0.0f, 0.0f, 0.0f, 0.0f}) u.push_back(v);
    write_uniform(stack->objects.motion_blur->buffer, u);
  }
  struct Result {
    std::vector<Texel> tiles;
    std::vector<Texel> output;
  };
  Result blur(const std::vector<Texel>& scene, Texel motion, float depth) {
    const auto s = image(kSize, kSize, scene);
    const auto m = image(kSize, kSize, effects_filled(kSize * kSize, motion));
    const auto d = image(kSize, kSize, effects_filled(kSize * kSize, {depth, 0, 0, 1}));
    // The maximum is taken in two steps: first along x, from 32 × 32 to 2 × 32, then along y, to 2
    // × 2.
    const auto rows = post_target(*gpu, kTiles, kSize);
    const auto tiles = post_target(*gpu, kTiles, kTiles);
    const auto neighbors = post_target(*gpu, kTiles, kTiles);
    const auto out = post_target(*gpu, kSize, kSize);
    run([&](vesk_render::RenderGraph& graph) {
      const auto sh = import(graph, s, "scene");
      const auto mh = import(graph, m, "motion");
      const auto dh = import(graph, d, "depth");
      const auto rh = import(graph, rows, "motion-row-max");
      const auto th = import(graph, tiles, "motion-tile-max");
      const auto nh = import(graph, neighbors, "motion-neighbor-max");
      const auto oh = import(graph, out, "motion-reconstruct");
      const auto step = [&](MotionBlurStep which, vesk_render::GraphHandle input, vesk_render::GraphHandle output,
                            std::optional<vesk_render::GraphHandle> neighbor) {
        const vesk_render::MotionBlurStepInputs in{
            .input = input.resource,
            .motion = mh.resource,
            .depth = dh.resource,
            .neighbors = neighbor ? std::optional(neighbor->resource) : std::nullopt,
            .output = output.resource};
        const std::uint32_t pass = graph.add_pass(std::string(vesk_render::motion_blur_step_label(which)));
        // Motion and depth are named in the inputs of each step, so each pass declares them as
        // reads; the neighbours are added only for the reconstruct step.
        for (const auto h : {input, mh, dh}) graph.read(pass, h);
        if (neighbor) graph.read(pass, *neighbor);
        graph.set_body(pass, vesk_render::motion_blur_step_body(*stack, which, in));
        return graph.write(pass, output);
      };
      const auto row_max = step(MotionBlurStep::row_max, sh, rh, std::nullopt);
      const auto tile_max = step(MotionBlurStep::tile_max, row_max, th, std::nullopt);
      const auto neighbor_max = step(MotionBlurStep::neighbor_max, tile_max, nh, std::nullopt);
      // The reconstruct step goes back to the full scene as its input and takes the reduced
      // velocities from neighbor_max.
      step(MotionBlurStep::reconstruct, sh, oh, neighbor_max);
    });
    return {read(tiles, kTiles, kTiles), read(out, kSize, kSize)};
  }
};

// Red and blue alternate every 2 pixels along x, green is constant and alpha varies by (x + y) %
// 5. Rounding to half-float lets an unblurred result be compared for equality.
std::vector<Texel> stripes() {
  std::vector<Texel> t;
  for (std::uint32_t y = 0; y < kSize; ++y) {
    for (std::uint32_t x = 0; x < kSize; ++x) {
      const float v = x % 4 < 2 ? 0.9f : 0.1f;
      t.push_back({v, 0.5f, 1.0f - v, 0.2f + 0.1f * static_cast<float>((x + y) % 5)});
    }
  }
  return effects_halved(t);
}

TEST_F(MotionBlurGpu, AStillFrameIsUnchanged) {
  uniform(identity_rows(), 1.0f, 16.0f);
  const std::vector<Texel> scene = stripes();
  EXPECT_EQ(blur(scene, {0, 0, 0, 0}, 0.5f).output, scene) << "no motion";
  // Sky everywhere: the far plane reprojects onto itself, whatever the motion texture says.
  const Result sky = blur(scene, {0.3f, 0.1f, 0, 0}, 1.0f);
  EXPECT_EQ(sky.output, scene);
  for (const Texel& t : sky.tiles) expect_texel_near(t, {0, 0, 0, 1}, 1e-6f, "sky tile");
}

TEST_F(MotionBlurGpu, VelocityIsCappedAndALostSkyDoesNotMove) {
  // 1 uv per frame is 16 pixels of half displacement at full shutter; 2 uv is capped to 16.
  uniform(identity_rows(), 1.0f, 16.0f);
  // 2 uv · 32 pixels · shutter 1 / 2 = 32, cut to 16. The loop keeps the temporary Result alive
  // because tiles is a data member of it.
  for (const Texel& t : blur(stripes(), {2.0f, 0, 0, 0}, 0.5f).tiles) expect_texel_near(t, {16, 0, 0, 1}, 1e-2f, "cap 16");
  uniform(identity_rows(), 1.0f, 8.0f);
  // The cap shortens the vector but keeps its direction: −32 along y becomes −8.
  for (const Texel& t : blur(stripes(), {0, -2.0f, 0, 0}, 0.5f).tiles) expect_texel_near(t, {0, -8, 0, 1}, 1e-2f, "cap 8");
  // Last frame's clip w of the sky is 0: velocity 0.
  std::vector<float> lost = identity_rows();
  // Element 15 is the only one that feeds w in the identity matrix, so w becomes 0 for the whole
  // sky and there is no position to divide out.
  lost[15] = 0.0f;
  uniform(lost, 1.0f, 16.0f);
  const std::vector<Texel> scene = stripes();
  const Result sky = blur(scene, {0.5f, 0, 0, 0}, 1.0f);
  for (const Texel& t : sky.tiles) expect_texel_near(t, {0, 0, 0, 1}, 1e-6f, "lost sky");
  EXPECT_EQ(sky.output, scene);
}

TEST_F(MotionBlurGpu, AMovingFrameBlursAndKeepsItsAlpha) {
  uniform(identity_rows(), 1.0f, 16.0f);
  const std::vector<Texel> scene = stripes();
  // 0.25 uv: 4 pixels of half displacement along x; the stripes are 2 pixels wide.
  const Result moved = blur(scene, {0.25f, 0, 0, 0}, 0.5f);
  // 0.25 · 32 · 1 / 2 = 4, below the cap of 16.
  for (const Texel& t : moved.tiles) expect_texel_near(t, {4, 0, 0, 1}, 1e-2f, "tile");
  std::size_t blurred = 0;
  for (std::size_t i = 0; i < scene.size(); ++i) {
    EXPECT_EQ(moved.output[i][3], scene[i][3]) << i;
    // Green is 0.5 everywhere, so a weighted average has to give 0.5 again. Weights that did not
    // add up to one, for example where samples fall outside the frame, would show here.
    EXPECT_NEAR(moved.output[i][1], 0.5f, 2e-3f) << "a constant channel stays constant, also at the edges " << i;
    // The stripes swing by 0.8, so a change of 0.05 is well above rounding; more than 512 of the
    // 1024 pixels have to pass it.
    if (std::fabs(moved.output[i][0] - scene[i][0]) > 0.05f) ++blurred;
  }
  EXPECT_GT(blurred, scene.size() / 2);
}

TEST_F(MotionBlurGpu, ThePerFrameSideSkipsTheFirstFrameAfterAResizeAndCameraLayers) {
  vesk_render::PostSettings settings;
  settings.motion_blur_shutter = 0.5f;
  // Each call counts as one frame on the same stack, so the expectations below depend on their
  // order. The width goes in as both render and display size, which changes them together.
  const auto frame = [&](std::uint32_t w, bool layers) {
    return vesk_render::post_stack_prepare(*stack, *gpu, settings, true, 1.0f / 60, {}, w, 32, layers, w, 32)
        .motion_blur;
  };
  EXPECT_EQ(frame(32, false), 0) << "no previous frame";
  EXPECT_EQ(frame(32, false), 1);
  EXPECT_EQ(frame(48, false), 0) << "resized";
  EXPECT_EQ(frame(48, false), 1);
  // The size is unchanged and a previous frame exists, so the layers alone turn motion blur off.
  EXPECT_EQ(frame(48, true), 0) << "camera layers";
}

}  // namespace post_motion_blur_test_file
}  // namespace vesk_render_testing
