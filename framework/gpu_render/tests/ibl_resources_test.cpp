#include "framework/gpu_render/ibl_cubemap/ibl_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/gpu/request.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/scene_formula_twins.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;
namespace twins = vesk_render_testing::twins;

const std::vector<std::array<float, 4>>& lut() {
  static const auto* texels = new std::vector<std::array<float, 4>>(brdf_lut_texels());
  return *texels;
}
const std::array<float, 4>& lut_at(std::uint32_t column, std::uint32_t row) { return lut()[row * brdf_lut_size + column]; }

TEST(BrdfLut, EveryTexelIsFiniteAndInsideTheUnitRange) {
  ASSERT_EQ(lut().size(), std::size_t{brdf_lut_size * brdf_lut_size});
  for (const auto& [column, row] : {std::pair{0u, 0u}, {31u, 31u}, {0u, 31u}, {31u, 0u}}) {
    for (std::size_t k = 0; k < 4; ++k) {
      const float x = lut_at(column, row)[k];
      EXPECT_TRUE(std::isfinite(x) && x >= 0.0f && x <= 1.0f)
          << "texel (" << column << ", " << row << ") channel " << k << " = " << x;
    }
  }
  for (const auto& texel : lut()) {
    for (const float x : texel) ASSERT_TRUE(std::isfinite(x) && x >= 0.0f && x <= 1.0f);
  }
}

TEST(BrdfLut, AlphaIsTheAverageAlbedoOfItsRow) {
  for (std::uint32_t row = 0; row < brdf_lut_size; ++row) {
    double average = 0.0;
    for (std::uint32_t column = 0; column < brdf_lut_size; ++column) {
      EXPECT_EQ(lut_at(column, row)[3], lut_at(0, row)[3]) << "row " << row << " column " << column;
      const auto& t = lut_at(column, row);
      average += 2.0 * (t[0] + t[1]) * (column + 0.5) / brdf_lut_size / brdf_lut_size;
    }
    // The average is taken before the channels are clamped to 1.
    EXPECT_NEAR(lut_at(0, row)[3], std::min(average, 1.0), 1e-4) << "row " << row;
  }
}

// The split sum against an independent estimate: the GGX lobe with F = 1 and with the Schlick
// weight, integrated over the light hemisphere on a fine grid (rough rows only, where a grid
// resolves the lobe).
TEST(BrdfLut, SplitSumMatchesAHemisphereQuadratureOfTheGgxLobe) {
  for (const std::uint32_t row : {12u, 20u, 31u}) {
    for (const std::uint32_t column : {4u, 16u, 28u}) {
      const float r = (row + 0.5f) / brdf_lut_size;
      const float nv = (column + 0.5f) / brdf_lut_size;
      const float sv = std::sqrt(1.0f - nv * nv);
      double scale = 0.0, bias = 0.0;
      constexpr int thetas = 512, phis = 256;
      for (int a = 0; a < thetas; ++a) {
        const float theta = (a + 0.5f) / thetas * twins::pi / 2;
        const float nl = std::cos(theta), sl = std::sin(theta);
        for (int b = 0; b < phis; ++b) {
          const float phi = (b + 0.5f) / phis * 2 * twins::pi;
          const float lx = sl * std::cos(phi), ly = sl * std::sin(phi);
          const float hx = sv + lx, hy = ly, hz = nv + nl;
          const float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
          const float nh = hz / hl, vh = (sv * hx + nv * hz) / hl;
          const float f = twins::d_ggx(nh, r) * twins::v_smith(nv, nl, r) * nl;
          const double weight = double(f) * sl * (twins::pi / 2 / thetas) * (2 * twins::pi / phis);
          const double fc = std::pow(std::clamp(1.0f - vh, 0.0f, 1.0f), 5.0f);
          scale += weight * (1.0 - fc);
          bias += weight * fc;
        }
      }
      const std::string where = "row " + std::to_string(row) + " column " + std::to_string(column);
      EXPECT_NEAR(lut_at(column, row)[0], scale, 0.02) << where;
      EXPECT_NEAR(lut_at(column, row)[1], bias, 0.01) << where;
    }
  }
}

TEST(BrdfLut, SheenUsesTheUnclampedRoughness) {
  // Row 0 is r = 1/64, below the split sum's 0.04 floor. At a view cosine of about 0.2 the
  // Charlie lobe of r = 1/64 reflects nothing in the quadrature, while r = 0.04 would already
  // give about 0.0047 and the next row (r = 3/64) more than that.
  EXPECT_LT(lut_at(6, 0)[2], 1e-3f);
  EXPECT_GT(lut_at(6, 1)[2], 2e-3f);
  // Rough sheen reflects a visible part of the light.
  EXPECT_GT(lut_at(16, 31)[2], 0.2f);
}

TEST(IblResources, CubesFollowTheHdrRestrictionAndTheLutIsUploadedAsHalves) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  for (const bool restricted : {false, true}) {
    SCOPED_TRACE(restricted ? "hdr restricted" : "hdr");
    SceneShaderConfig config;
    config.hdr_restricted = restricted;
    auto ibl = create_ibl_resources(gpu.device, config);
    ASSERT_TRUE(ibl) << ibl.error();
    EXPECT_EQ(ibl->cube_format, restricted ? c::WGPUTextureFormat::RGBA8Unorm : c::WGPUTextureFormat::RGBA16Float);
    EXPECT_EQ(ibl->max_mip, 6.0f);
    const c::WGPUExtent3D cube = vesk_gpu::texture_size(ibl->cube);
    EXPECT_EQ(cube.width, 64u);
    EXPECT_EQ(cube.depthOrArrayLayers, 6u);
    EXPECT_EQ(vesk_gpu::texture_size(ibl->irradiance).width, 16u);
    // The irradiance cube copies out in rows of the recorded format's texel size.
    gpu.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
    const auto irradiance = vesk_render_testing::texels_of(gpu, ibl->irradiance, ibl->cube_format, 16, 16, 6);
    auto popped = vesk_gpu::block_on(gpu.device.pop_error_scope());
    ASSERT_TRUE(popped) << popped.error();
    EXPECT_FALSE(popped->has_value()) << (*popped)->message;
    EXPECT_EQ(irradiance.size(), 16u * 16u * 6u);
    const auto texels = vesk_render_testing::texels_of(gpu, ibl->brdf_lut, c::WGPUTextureFormat::RGBA16Float,
                                                       brdf_lut_size, brdf_lut_size);
    ASSERT_EQ(texels.size(), lut().size());
    for (const std::size_t i : {std::size_t{0}, std::size_t{33}, lut().size() - 1}) {
      vesk_render_testing::expect_texel_near(texels[i], lut()[i], 1e-3f, "LUT texel " + std::to_string(i));
    }
  }
}

}  // namespace
