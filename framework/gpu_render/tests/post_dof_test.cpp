// Depth of field on lavapipe: the prefilter's signed radius (largest magnitude, far wins a tie),
// the ring gather's centre tap and near-texel fallback, the composite at the focus distance, and
// which views the passes bind at 4 and 5. Depth maps to view distance as 10 · d.
#include <gtest/gtest.h>

#include "framework/gpu_render/post_dof/dof_passes.h"
#include "framework/gpu_render/tests/post_effects_rig.h"

namespace vesk_render_testing {
namespace post_dof_test_file {

// Runs the depth-of-field passes on tiny textures whose depths give blur radii that can be worked
// out by hand, then compares the pixels read back. A test that runs passes first writes the lens
// and sizes with uniform(), then calls prefilter(), gather() or depth_of_field(), which upload the
// inputs, build and run one graph and read its targets. The uniform buffer belongs to the stack
// and keeps its values, so another lens or size needs another write before the run. In the
// prefiltered texture alpha is a signed radius in gather pixels: negative in front of the focus,
// positive behind it.
struct DofLens {
  float k = 0.5f;
  float focus = 5.0f;
  float largest = 0.1f;
  float rings = 2.0f;
};

class DofGpu : public PostEffectsGpu {
 protected:
  // The sizes must match the textures of the next run: sw × sh is the scene, gw × gh the target of
  // the prefilter and the gather. A radius is k · (1 − focus / distance), clamped to ±largest and
  // then multiplied by gh. With the defaults, depth 0.1 is distance 1 and gives 0.5 · (1 − 5) =
  // −2, clamped to −0.1; at a gather height of 8 that is −0.8 pixels.
  void uniform(const DofLens& lens, float sw, float sh, float gw, float gh) {
    write_uniform(stack->objects.depth_of_field->buffer,
                  {-10, 0, 0, 1, lens.k, lens.focus, lens.largest, lens.rings, sw, sh, gw, gh});
  }
  // Prefilter (half or full) into `prefiltered`.
  std::vector<Texel> prefilter(bool half, std::uint32_t w, std::uint32_t h, const std::vector<Texel>& scene,
                               const std::vector<float>& depths) {
    // The stack is built without depth texel fetch, so depth travels in the red channel of an
    // ordinary colour texture.
    std::vector<Texel> depth;
    for (const float d : depths) depth.push_back({d, 0, 0, 1});
    // A 2 × 2 scene gives a 1 × 1 target when halved. The caller has to pass the same gw and gh to
    // uniform().
    const std::uint32_t gw = half ? w / 2 : w, gh = half ? h / 2 : h;
    const auto s = image(w, h, scene);
    const auto d = image(w, h, depth);
    const auto out = post_target(*gpu, gw, gh);
    run([&](vesk_render::RenderGraph& graph) {
      const auto sh = import(graph, s, "scene");
      const auto dh = import(graph, d, "depth");
      const auto oh = import(graph, out, "dof-prefiltered");
      add_pass(graph, "dof-prefilter", {sh, dh}, {oh},
               vesk_render::dof_prefilter_body(
                   *stack, half, {.scene = sh.resource, .depth = dh.resource, .prefiltered = oh.resource}));
    });
    return read(out, gw, gh);
  }
  struct Fields {
    std::vector<Texel> far;
    std::vector<Texel> near;
  };
  // Runs the gather alone on a field made by the test, which sets the colour and signed radius of
  // each texel directly. Scene and depth are inputs of the pass all the same, so they get constant
  // values: black, and depth 0.5, which is distance 5.
  Fields gather(std::uint32_t w, std::uint32_t h, const std::vector<Texel>& field) {
    const auto s = image(w, h, effects_filled(w * h, {0, 0, 0, 1}));
    const auto d = image(w, h, effects_filled(w * h, {0.5f, 0, 0, 1}));
    const auto f = image(w, h, field);
    const auto far = post_target(*gpu, w, h);
    const auto near = post_target(*gpu, w, h);
    run([&](vesk_render::RenderGraph& graph) {
      const auto sh = import(graph, s, "scene");
      const auto dh = import(graph, d, "depth");
      const auto fh = import(graph, f, "dof-prefiltered");
      const auto farh = import(graph, far, "dof-far");
      const auto nearh = import(graph, near, "dof-near");
      add_pass(graph, "dof-gather", {sh, dh, fh}, {farh, nearh},
               vesk_render::dof_gather_body(*stack, {.scene = sh.resource,
                                                     .depth = dh.resource,
                                                     .prefiltered = fh.resource,
                                                     .far_field = farh.resource,
                                                     .near_field = nearh.resource}));
    });
    return {read(far, w, h), read(near, w, h)};
  }
  // The three passes at full resolution.
  std::vector<Texel> depth_of_field(std::uint32_t w, std::uint32_t h, const std::vector<Texel>& scene,
                                    const std::vector<float>& depths) {
    std::vector<Texel> depth;
    for (const float d : depths) depth.push_back({d, 0, 0, 1});
    const auto s = image(w, h, scene);
    const auto d = image(w, h, depth);
    // All targets have the scene's size and the prefilter runs with half = false, so uniform()
    // needs w × h for the gather size too.
    const auto pre = post_target(*gpu, w, h);
    const auto far = post_target(*gpu, w, h);
    const auto near = post_target(*gpu, w, h);
    const auto out = post_target(*gpu, w, h);
    run([&](vesk_render::RenderGraph& graph) {
      const auto sh = import(graph, s, "scene");
      const auto dh = import(graph, d, "depth");
      const auto ph = import(graph, pre, "dof-prefiltered");
      const auto farh = import(graph, far, "dof-far");
      const auto nearh = import(graph, near, "dof-near");
      const auto oh = import(graph, out, "dof-scene-color");
      const vesk_render::DofPassInputs in{.scene = sh.resource,
                                          .depth = dh.resource,
                                          .prefiltered = ph.resource,
                                          .far_field = farh.resource,
                                          .near_field = nearh.resource,
                                          .output = oh.resource};
      // add_pass returns the versions a pass wrote. Reading pre_v[0] instead of ph ties the gather
      // to the prefilter's result, and fields follows the order of the output list: far first,
      // then near.
      const auto pre_v = add_pass(graph, "dof-prefilter", {sh, dh}, {ph}, vesk_render::dof_prefilter_body(*stack, false, in));
      const auto fields =
          add_pass(graph, "dof-gather", {sh, dh, pre_v[0]}, {farh, nearh}, vesk_render::dof_gather_body(*stack, in));
      add_pass(graph, "dof-composite", {sh, dh, fields[0], fields[1]}, {oh},
               vesk_render::dof_composite_body(*stack, in));
    });
    return read(out, w, h);
  }
};

// Red takes five levels from 0.1 to 0.9, green mirrors it and alpha cycles from 0.3 to 0.6, so
// neighbours differ and a blur shows. The values are rounded to half-float, which lets a texel
// that passes through unchanged be compared exactly.
std::vector<Texel> dof_pattern(std::uint32_t w, std::uint32_t h) {
  std::vector<Texel> t;
  for (std::uint32_t i = 0; i < w * h; ++i) {
    const float v = 0.1f + 0.8f * static_cast<float>((i * 7) % 5) / 4.0f;
    t.push_back({v, 1.0f - v, 0.5f, 0.3f + 0.1f * static_cast<float>(i % 4)});
  }
  return effects_halved(t);
}

TEST_F(DofGpu, HalfPrefilterKeepsTheLargestMagnitudeAndFarWinsATie) {
  // coc = 4 · (1 − 1 / (10 d)) with focus 1: d 0.025/1.75 ≈ 0.0571 gives −3, 0.1 gives 0, 0.2 gives
  // 2 and 1/15 gives −2; the gather height is 1 pixel.
  const DofLens lens{.k = 4, .focus = 1, .largest = 10, .rings = 2};
  // With a gather height of 1 the radius in pixels equals the value of the formula.
  uniform(lens, 2, 2, 1, 1);
  const std::vector<Texel> colours = {{0.8f, 0.1f, 0.1f, 1}, {0.1f, 0.8f, 0.1f, 1}, {0.1f, 0.1f, 0.8f, 1},
                                      {0.5f, 0.5f, 0.5f, 1}};
  const std::vector<Texel> near_wins = prefilter(true, 2, 2, colours, {1.0f / 17.5f, 0.1f, 0.1f, 0.2f});
  ASSERT_EQ(near_wins.size(), 1u);
  EXPECT_NEAR(near_wins[0][3], -3.0f, 2e-2f);
  // Only the −3 texel is within one pixel of −3: its colour alone.
  expect_texel_near(near_wins[0], {0.8f, 0.1f, 0.1f, near_wins[0][3]}, 2e-3f, "near");
  // Radii ±5 clamped to a largest radius of 2: an exact tie.
  uniform({.k = 10, .focus = 1, .largest = 2, .rings = 2}, 2, 2, 1, 1);
  // Texel 0 is at distance 2: 10 · (1 − 0.5) = 5. Texel 1 is at distance 2/3: 10 · (1 − 1.5) = −5.
  // Both clamp to a magnitude of 2, so only the tie rule decides. The other radii, −2, 0 and 0,
  // are more than one pixel from +2, which leaves the colour of texel 0 alone.
  const std::vector<Texel> tie = prefilter(true, 2, 2, colours, {0.2f, 1.0f / 15.0f, 0.1f, 0.1f});
  EXPECT_NEAR(tie[0][3], 2.0f, 2e-2f);
  expect_texel_near(tie[0], {0.8f, 0.1f, 0.1f, tie[0][3]}, 2e-3f, "tie");
  // Full resolution: the scene and each pixel's own radius, at a gather height of 2 pixels.
  uniform(lens, 2, 2, 2, 2);
  const std::vector<Texel> full = prefilter(false, 2, 2, colours, {1.0f / 17.5f, 0.1f, 0.1f, 0.2f});
  // Radii at a gather height of 1; the comparison doubles them for 2 rows, giving −6, 0, 0 and 4.
  const float radii[] = {-3, 0, 0, 2};
  for (std::size_t i = 0; i < 4; ++i) {
    expect_texel_near(full[i], {colours[i][0], colours[i][1], colours[i][2], radii[i] * 2}, 4e-2f,
                      "full " + std::to_string(i));
  }
}

TEST_F(DofGpu, ZeroRingsTakeTheCentreAndANearTexelKeepsItsColourInTheFarField) {
  constexpr std::uint32_t n = 8;
  std::vector<Texel> field = dof_pattern(n, n);
  for (Texel& t : field) t[3] = 3.0f;
  // A largest radius of 0.5 over 8 rows is 4 pixels, so the field's radius of 3 is within the
  // limit.
  uniform({.k = 0.5f, .focus = 5, .largest = 0.5f, .rings = 0}, n, n, n, n);
  const Fields centre_only = gather(n, n, field);
  for (std::size_t i = 0; i < field.size(); ++i) {
    expect_texel_near(centre_only.far[i], field[i], 2e-3f, "far " + std::to_string(i));
    expect_texel_near(centre_only.near[i], {0, 0, 0, 0}, 0, "near " + std::to_string(i));
  }
  // Everything in front of the focus: no far sample anywhere, so each far texel is its own colour.
  for (Texel& t : field) t[3] = -3.0f;
  uniform({.k = 0.5f, .focus = 5, .largest = 0.5f, .rings = 2}, n, n, n, n);
  const Fields near = gather(n, n, field);
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The far field stores the magnitude of the radius: −3 in the input comes back as 3.
    expect_texel_near(near.far[i], {field[i][0], field[i][1], field[i][2], 3.0f}, 2e-3f, "far " + std::to_string(i));
    EXPECT_GT(near.near[i][3], 0.5f) << "the foreground covers " << i;
  }
}

TEST_F(DofGpu, AtTheFocusDistanceTheSceneReturnsUnlessTheNearFieldCoversIt) {
  constexpr std::uint32_t n = 8;
  const std::vector<Texel> scene = dof_pattern(n, n);
  uniform({.k = 0.5f, .focus = 5, .largest = 0.5f, .rings = 2}, n, n, n, n);
  // Depth 0.5 is distance 5, exactly the focus, so the radius is 0 and the composite has to return
  // the scene bit for bit.
  EXPECT_EQ(depth_of_field(n, n, scene, std::vector<float>(n * n, 0.5f)), scene) << "all in focus";
  // Column 0 close to the camera (distance 1: radius −4 pixels); column 7 is out of its reach.
  std::vector<float> depths(n * n, 0.5f);
  for (std::uint32_t y = 0; y < n; ++y) depths[y * n] = 0.1f;
  // Column 0 has 0.5 · (1 − 5 / 1) = −2, clamped to −0.5, times 8 rows = −4 pixels. Column 1 is
  // one pixel away and gets covered, while column 7 is seven away and has to stay exact.
  const std::vector<Texel> got = depth_of_field(n, n, scene, depths);
  for (std::uint32_t y = 0; y < n; ++y) {
    EXPECT_EQ(got[y * n + 7], scene[y * n + 7]) << "far from the foreground, row " << y;
    EXPECT_NE(got[y * n + 1], scene[y * n + 1]) << "next to the foreground, row " << y;
    EXPECT_EQ(got[y * n + 1][3], scene[y * n + 1][3]) << "alpha is the scene's";
  }
}

TEST_F(DofGpu, PlaceholderBindings) {
  // The two views are distinct so that a mix-up of the field and the near field shows in the
  // pointer comparison. Pass 0, the prefilter, gets the placeholder in both slots even though real
  // views are handed in; pass 1, the gather, gets only the field; pass 2, the composite, gets
  // both.
  const auto some = vesk_gpu::create_view(post_target(*gpu, 2, 2));
  const auto other = vesk_gpu::create_view(post_target(*gpu, 2, 2));
  const auto placeholder = stack->objects.bloom_off.view.get();
  const auto pre = vesk_render::dof_field_bindings(*stack, 0, some, some, other);
  EXPECT_EQ(pre.field.get(), placeholder);
  EXPECT_EQ(pre.near_field.get(), placeholder);
  const auto gather = vesk_render::dof_field_bindings(*stack, 1, some, other, other);
  EXPECT_EQ(gather.field.get(), some.get());
  EXPECT_EQ(gather.near_field.get(), placeholder);
  const auto composite = vesk_render::dof_field_bindings(*stack, 2, some, some, other);
  EXPECT_EQ(composite.field.get(), some.get());
  EXPECT_EQ(composite.near_field.get(), other.get());
}

}  // namespace post_dof_test_file
}  // namespace vesk_render_testing
