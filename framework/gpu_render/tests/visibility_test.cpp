// Ambient occlusion with indirect diffuse on lavapipe: an orthographic 32 × 32 view (one view unit
// per pixel across, view z = −10 · depth) of a wall at depth 0.5 with a block in front of it, last
// frame's image lit in one colour; then the denoise's depth weights.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/gpu_render/screen_space/visibility_passes.h"
#include "framework/gpu_render/tests/post_effects_rig.h"

namespace vesk_render_testing {
namespace visibility_test_file {

constexpr std::uint32_t kSize = 32;

struct VisibilitySetup {
  float occlusion_radius = 12.0f;
  float search_radius = 12.0f;
  float thickness = 0.5f;
  bool occlusion = true;
  bool gather = true;
  float reproject_shift = 0.0f;  // added to last frame's clip x: 3 moves every sample out of the image
};

std::vector<float> visibility_uniform(const VisibilitySetup& s) {
  std::vector<float> u = {16, 0, 0, 0, 0, 16, 0, 0, 0, 0, -10, 0, 0, 0, 0, 1};
  const std::vector<float> reproject = {1.0f / 16, 0, 0, 0, 0, 1.0f / 16, 0, 0, 0, 0, -0.1f, 0,
                                        s.reproject_shift, 0, 0, 1};
  u.insert(u.end(), reproject.begin(), reproject.end());
  const float rest[] = {s.occlusion_radius, 1.0f, 1.0f, 1.0f,  // orthographic, 1 pixel per view unit
                        s.search_radius, 1.0f, s.thickness, s.gather ? 1.0f : 0.0f,
                        float(kSize), float(kSize), 0.0f, 6.0f,  // frame 0, 6 steps per side
                        4.0f, s.occlusion ? 1.0f : 0.0f, 0.0f, 0.0f};
  u.insert(u.end(), std::begin(rest), std::end(rest));
  return u;
}

class VisibilityGpu : public PostEffectsGpu {
 protected:
  // Columns [block_from, block_to) of every row are at depth 0.1, the rest at 0.5.
  std::vector<Texel> visibility(const VisibilitySetup& s, std::uint32_t block_from, std::uint32_t block_to) {
    write_uniform(stack->objects.visibility->buffer, visibility_uniform(s));
    std::vector<Texel> depth;
    for (std::uint32_t y = 0; y < kSize; ++y) {
      for (std::uint32_t x = 0; x < kSize; ++x) depth.push_back({x >= block_from && x < block_to ? 0.1f : 0.5f, 0, 0, 1});
    }
    const auto d = image(kSize, kSize, depth);
    const auto h = image(kSize, kSize, effects_filled(kSize * kSize, {1.0f, 0.5f, 0.25f, 1}));
    const auto out = post_target(*gpu, kSize, kSize);
    run([&](vesk_render::RenderGraph& graph) {
      const auto dh = import(graph, d, "depth");
      const auto hh = import(graph, h, "scene-history");
      const auto oh = import(graph, out, "visibility");
      add_pass(graph, "visibility", {dh, hh}, {oh},
               vesk_render::visibility_body(*stack, dh.resource, hh.resource, oh.resource));
    });
    return read(out, kSize, kSize);
  }
  static const Texel& at(const std::vector<Texel>& t, std::uint32_t x, std::uint32_t y) { return t[y * kSize + x]; }
};

TEST_F(VisibilityGpu, ASearchRadiusUnderOnePixelGivesNoLightAndFullVisibility) {
  for (const Texel& t : visibility({.search_radius = 0.9f}, 16, 32)) expect_texel_near(t, {0, 0, 0, 1}, 0, "radius");
}

TEST_F(VisibilityGpu, TermsSwitchedOffAreExact) {
  const std::vector<Texel> no_occlusion = visibility({.occlusion = false}, 16, 32);
  const std::vector<Texel> no_gather = visibility({.gather = false}, 16, 32);
  for (std::size_t i = 0; i < no_occlusion.size(); ++i) {
    EXPECT_EQ(no_occlusion[i][3], 1.0f) << i;
    EXPECT_EQ(no_gather[i][0], 0.0f) << i;
    EXPECT_EQ(no_gather[i][1], 0.0f) << i;
    EXPECT_EQ(no_gather[i][2], 0.0f) << i;
  }
  // Beside the block both terms are live.
  EXPECT_GT(at(no_occlusion, 14, 16)[0], 0.0f);
  EXPECT_LT(at(no_gather, 14, 16)[3], 1.0f);
}

// The wall pixel two columns left of the block: the block's samples are at least √(2² + 4²) view
// units away. A flat wall's own samples cover no sector (seen edge-on).
TEST_F(VisibilityGpu, SamplesCountByTheirDistance) {
  const Texel near_search = at(visibility({.search_radius = 3.0f}, 16, 32), 14, 16);
  expect_texel_near(near_search, {0, 0, 0, 1}, 0, "beyond the search radius: nothing");
  const Texel light_only = at(visibility({.occlusion_radius = 0.5f}, 16, 32), 14, 16);
  EXPECT_EQ(light_only[3], 1.0f) << "beyond the occlusion radius: no occlusion";
  EXPECT_GT(light_only[0], 0.0f) << "but light";
  EXPECT_NEAR(light_only[1], light_only[0] * 0.5f, 1e-3f) << "last frame's colour";
  const Texel both = at(visibility({}, 16, 32), 14, 16);
  EXPECT_LT(both[3], 1.0f);
  EXPECT_NEAR(both[0], light_only[0], 1e-3f) << "the occlusion radius leaves the light alone";
  // Reprojected outside last frame's image: no light, the same occlusion.
  const Texel outside = at(visibility({.reproject_shift = 3.0f}, 16, 32), 14, 16);
  EXPECT_EQ(outside[0], 0.0f);
  EXPECT_NEAR(outside[3], both[3], 1e-3f);
}

TEST_F(VisibilityGpu, AThinOccluderCoversOnlyTheSectorsBetweenItsFaces) {
  // A 2-column slab in front of the wall; a thick one hides everything behind its front face.
  const Texel thin = at(visibility({.thickness = 0.5f}, 16, 18), 14, 16);
  const Texel thick = at(visibility({.thickness = 50.0f}, 16, 18), 14, 16);
  EXPECT_LT(thin[3], 1.0f);
  EXPECT_GT(thin[3], thick[3] + 0.02f);
}

TEST_F(VisibilityGpu, TheDenoiseWeighsADeeperNeighbourDown) {
  constexpr std::uint32_t n = 5;
  // A 5 × 5 frame: the 5 × 5 neighbourhood of the centre covers it without clamping.
  std::vector<float> u = visibility_uniform({});
  u[40] = n;
  u[41] = n;
  write_uniform(stack->objects.visibility->buffer, u);
  std::vector<Texel> depth(n * n, {0.5f, 0, 0, 1});
  std::vector<Texel> raw(n * n, {0, 0, 0, 0});
  depth[2 * n + 3] = {0.55f, 0, 0, 1};  // 10 % deeper
  raw[2 * n + 3] = {1, 1, 1, 1};
  const auto d = image(n, n, depth);
  const auto r = image(n, n, raw);
  const auto out = post_target(*gpu, n, n);
  run([&](vesk_render::RenderGraph& graph) {
    const auto dh = import(graph, d, "depth");
    const auto rh = import(graph, r, "visibility");
    const auto oh = import(graph, out, "visibility-denoised");
    add_pass(graph, "visibility-denoise", {dh, rh}, {oh},
             vesk_render::visibility_denoise_body(*stack, dh.resource, rh.resource, oh.resource));
  });
  const Texel got = read(out, n, n)[2 * n + 2];
  const float deeper = binary16_value(vesk_math::f32_to_binary16(0.55f));
  const float dz = std::fabs(deeper * 10 - 5.0f) / 5.0f;
  EXPECT_NEAR(std::exp(-40 * 0.1f), 0.018f, 5e-4f);
  double weights = 0;
  for (int y = -2; y <= 2; ++y) {
    for (int x = -2; x <= 2; ++x) weights += std::exp(-(x * x + y * y) / 4.5) * (x == 1 && y == 0 ? std::exp(-40 * dz) : 1.0);
  }
  const double want = std::exp(-1 / 4.5) * std::exp(-40 * dz) / weights;
  EXPECT_NEAR(got[0], want, want * 0.01 + 1e-5) << "against an equal-depth neighbour's " << std::exp(-1 / 4.5) / weights;
}

}  // namespace visibility_test_file
}  // namespace vesk_render_testing
