// Tilt-shift: the CPU reference's radius law, the per-frame uniform against the reference's, and
// the two GPU passes against the reference on a small patterned image.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/gpu_render/post_stack/prepare.h"
#include "framework/gpu_render/post_tilt_shift/tilt_shift.h"
#include "framework/gpu_render/post_tilt_shift/tilt_shift_passes.h"
#include "framework/gpu_render/tests/post_effects_rig.h"

namespace vesk_render_testing {
namespace post_tilt_shift_test_file {

using vesk_render::TiltShift;

TEST(TiltShiftReference, RadiusIsZeroInTheBandAndReachesTheLargestOneFalloffBeyond) {
  // In a view 100 pixels high the largest radius is 0.05 × 100 = 5 pixels. The point at y = 0.8
  // lies 0.3 view heights from the centre line; less the half width 0.1 that leaves 0.2, one whole
  // falloff, so the radius is full. At y = 0.7 half a falloff remains, the smooth step of 0.5 is
  // 0.5, and 2.5 pixels are due.
  const TiltShift t{.centre_x = 0.5f, .centre_y = 0.5f, .half_width = 0.1f, .falloff = 0.2f, .largest_radius = 0.05f};
  const std::uint32_t w = 200, h = 100;
  EXPECT_EQ(t.radius_at(0.5f, 0.5f, w, h), 0.0f);
  EXPECT_EQ(t.radius_at(0.1f, 0.55f, w, h), 0.0f) << "along the band";
  EXPECT_NEAR(t.radius_at(0.5f, 0.8f, w, h), 0.05f * h, 1e-4f) << "one falloff width beyond the band";
  EXPECT_NEAR(t.radius_at(0.5f, 1.0f, w, h), 0.05f * h, 1e-4f) << "and stays there";
  EXPECT_NEAR(t.radius_at(0.5f, 0.7f, w, h), 0.5f * 0.05f * h, 1e-4f) << "half way: the smooth step's middle";
  // Turned a quarter turn the band runs vertically; x distances count in view heights.
  const TiltShift turned{.centre_x = 0.5f, .centre_y = 0.5f, .angle = 1.5707963f, .half_width = 0.1f,
                         .falloff = 0.2f, .largest_radius = 0.05f};
  EXPECT_NEAR(turned.radius_at(0.5f, 0.0f, w, h), 0.0f, 1e-4f);
  // Less the half width 0.1, those 0.3 view heights leave one falloff again, so the full 5 pixels
  // are due.
  EXPECT_NEAR(turned.radius_at(0.5f + 0.15f, 0.5f, w, h), 0.05f * h, 1e-3f) << "0.15 wide = 0.3 view heights";
}

class TiltShiftGpu : public PostEffectsGpu {
 protected:
  static constexpr std::uint32_t kW = 16, kH = 16;
  static std::vector<Texel> pattern() {
    std::vector<Texel> t;
    for (std::uint32_t y = 0; y < kH; ++y) {
      for (std::uint32_t x = 0; x < kW; ++x) {
        // 3x + 5y modulo 4 equals y − x modulo 4, so bright and dark texels form diagonal stripes
        // that a blur along either axis changes. Alpha steps from 0.25 to 0.4 with the row, which
        // lets the comparison catch a wrongly handled alpha.
        const float v = (x * 3 + y * 5) % 4 < 2 ? 0.9f : 0.1f;
        t.push_back({v, v * 0.5f + 0.2f * (x % 3), 1.0f - v, 0.25f + 0.05f * (y % 4)});
      }
    }
    return t;
  }
  // Both passes share one uniform buffer, which has to be written before the graph runs. The bool
  // given to the body picks the direction: false blurs source into middle horizontally, true blurs
  // middle into out vertically.
  std::vector<Texel> tilt(const TiltShift& t, const std::vector<Texel>& texels) {
    const auto u = t.uniform(kW, kH);
    write_uniform(stack->objects.tilt_shift.buffer, {u.begin(), u.end()});
    const auto source = image(kW, kH, texels);
    const auto middle = post_target(*gpu, kW, kH);
    const auto out = post_target(*gpu, kW, kH);
    run([&](vesk_render::RenderGraph& graph) {
      const auto s = import(graph, source, "scene");
      const auto m = import(graph, middle, "tilt-shift-horizontal");
      const auto o = import(graph, out, "tilt-shift-vertical");
      const auto blurred = add_pass(graph, "tilt-shift-horizontal", {s}, {m},
                                    vesk_render::tilt_shift_body(*stack, false, s.resource, m.resource));
      // Reads the handle the first pass returned, not the imported one, so the graph sees that
      // this pass depends on the horizontal result.
      add_pass(graph, "tilt-shift-vertical", {blurred[0]}, {o},
               vesk_render::tilt_shift_body(*stack, true, m.resource, o.resource));
    });
    return read(out, kW, kH);
  }
};

TEST_F(TiltShiftGpu, PassesFollowTheReference) {
  const TiltShift t{.centre_x = 0.5f, .centre_y = 0.5f, .angle = 0.3f, .half_width = 0.125f, .falloff = 0.25f,
                    .largest_radius = 0.15f, .saturation = 0.4f};
  const std::vector<Texel> input = effects_halved(pattern());
  const std::vector<Texel> want = t.apply(input, kW, kH);
  const std::vector<Texel> got = tilt(t, input);
  for (std::size_t i = 0; i < got.size(); ++i) {
    expect_texel_near(got[i], want[i], 1.5e-2f, std::to_string(i % kW) + "," + std::to_string(i / kW));
  }
}

TEST_F(TiltShiftGpu, TheBandStaysSharpAndSaturationMinusOneIsGrey) {
  const TiltShift t{.centre_x = 0.5f, .centre_y = 0.5f, .half_width = 0.125f, .falloff = 0.25f,
                    .largest_radius = 0.15f};
  const std::vector<Texel> input = effects_halved(pattern());
  const std::vector<Texel> got = tilt(t, input);
  // Rows 6 … 9 have their centres within 0.125 view heights of the centre line.
  for (std::uint32_t y = 6; y <= 9; ++y) {
    // Row 6 has its centre at 6.5 / 16 = 0.406, which is 0.094 from the centre line, while row 5
    // is 0.156 away and already outside. A zero radius must hand back the source texel, hence
    // equality without a tolerance.
    for (std::uint32_t x = 0; x < kW; ++x) EXPECT_EQ(got[y * kW + x], input[y * kW + x]) << x << "," << y;
  }
  // Row 0 is 0.469 from the centre line, more than half width plus falloff (0.375), so the full
  // radius of 0.15 × 16 = 2.4 texels applies.
  EXPECT_NE(got[0], input[0]) << "outside the band the image blurs";
  TiltShift grey = t;
  grey.saturation = -1.0f;
  for (const Texel& texel : tilt(grey, input)) {
    EXPECT_NEAR(texel[0], texel[1], 2e-3f);
    EXPECT_NEAR(texel[1], texel[2], 2e-3f);
  }
}

// The per-frame side writes the reference's uniform.
TEST_F(TiltShiftGpu, PrepareWritesTheReferenceUniform) {
  vesk_render::PostSettings settings;
  settings.tilt_shift = {.on = 1, .centre_x = 0.4f, .centre_y = 0.6f, .band_width = 0.2f, .angle = 0.5f,
                         .falloff = 0.3f, .blur_radius = 0.02f, .saturation = 0.25f};
  // Width and height differ, so a swapped pair would not go unnoticed in the uniform.
  vesk_render::post_stack_prepare(*stack, *gpu, settings, true, 1.0f / 60, {}, 64, 32, false, 64, 32);
  EXPECT_TRUE(stack->state.tilt_shift_runs);
  EXPECT_EQ(stack->state.tilt_shift_uniform, TiltShift::of(settings.tilt_shift).uniform(64, 32));
}

}  // namespace post_tilt_shift_test_file
}  // namespace vesk_render_testing
