/*
 * Checks the prefiltering of reflection probe captures, from the uniform slot sizes through the
 * shader's choice of cube face to the filtered map. The face choice is tested first by running the
 * shader's own function in a compute kernel. The final test then fills the six capture faces with
 * flat colours, draws the octahedral map with the real pipeline and predicts each texel with a CPU
 * copy of the decoding. It relies on the same face order and tie rule as the kernel test.
 */
#include "framework/gpu_render/ibl_cubemap/reflection_probes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_utilities.h"
#include "framework/gpu_render/tests/compute_kernel.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/scene_formula_twins.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::shared_context;
using vesk_render_testing::Texel;
using vesk_render_testing::Vec4;
namespace c = vesk_gpu::c;

// A block is 400 bytes and each slot is rounded up to the alignment. For 256 that gives 512, for
// 64 it gives 448, and for 16 it stays 400 because 400 is already 25 × 16. The buffer holds six
// slots, so 6 × 512 = 3072.
TEST(PrefilterUniforms, SixSlotsRoundedUpToTheAlignment) {
  struct Case {
    std::uint32_t alignment;
    std::uint64_t slot, buffer;
  };
  for (const Case& test : {Case{256, 512, 3072}, Case{16, 400, 2400}, Case{64, 448, 2688}}) {
    EXPECT_EQ(prefilter_slot_size(test.alignment), test.slot) << "alignment " << test.alignment;
    EXPECT_EQ(prefilter_buffer_size(test.alignment), test.buffer) << "alignment " << test.alignment;
  }
}

TEST(ProbePrefilter, CaptureFaceOfTheLargestComponentPrefersXThenY) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  // The kernel is appended to the shader's own source, so it calls the very function the prefilter
  // uses and not a copy that could drift from it.
  const std::string program = std::string(probe_prefilter_shader_source()) + R"wgsl(
fn run(i: u32) {
  vesk_test_out[i] = vec4<f32>(f32(capture_face(vesk_test_in[i].xyz)), 0.0, 0.0, 0.0);
}
)wgsl";
  // Faces are numbered +x, -x, +y, -y, +z, -z from 0 to 5. The ties matter most: (1, 1, 0) must
  // give 0 because x wins over y, and (0, 1, 1) must give 2 because y wins over z. The fourth
  // component is not used.
  const std::vector<std::pair<Vec4, float>> cases = {
      {{1, 1, 0, 0}, 0},  {{-1, 1, 0, 0}, 1}, {{1, -1, 0, 0}, 0},  {{-1, 0, -1, 0}, 1}, {{0, 1, 1, 0}, 2},
      {{0, -1, 1, 0}, 3}, {{0, 0, 1, 0}, 4},  {{0.2f, 0.1f, -0.9f, 0}, 5}, {{1, 1, 1, 0}, 0},
  };
  std::vector<Vec4> inputs;
  for (const auto& [direction, face] : cases) inputs.push_back(direction);
  auto out = vesk_render_testing::run_kernel(gpu, program, ShaderDefs(), inputs, 1);
  ASSERT_TRUE(out) << out.error();
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ((*out)[i][0], cases[i].second) << "case " << i;
}

std::vector<std::byte> prefilter_test_block(float roughness) {
  std::vector<std::byte> bytes(prefilter_block_size);  // zero face cameras: every face read at its centre
  const std::array<float, 4> params{roughness, 128.0f, 7.0f, 32.0f};
  // The four parameters follow 384 bytes that stay zero, or 64 for each of the six faces, and end
  // the block at byte 400. Only the first of them, the roughness, varies between the draws.
  std::memcpy(bytes.data() + 384, params.data(), sizeof params);
  return bytes;
}

TEST(ProbePrefilter, ASmoothMipCopiesTheCaptureAndARoughOneBlendsFaces) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const auto& device = gpu.device;
  auto probes = vesk_gpu::block_on(build_reflection_probes(device_pipeline_cache(gpu), device, 256));
  ASSERT_TRUE(probes) << to_string(probes.error());
  EXPECT_EQ(probes->slot_size, 512u);
  // Each capture face one flat colour.
  const std::array<Texel, 6> face_colours = {Texel{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},
                                             {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
  auto encoder = device.create_command_encoder("probe-test-capture");
  for (std::uint32_t face = 0; face < 6; ++face) {
    const auto& colour = face_colours[face];
    // A render attachment must be a view of a single mip and a single layer, so each face gets its
    // own view and its own clearing pass.
    const auto view = vesk_gpu::create_view(probes->capture,
                                            {.mip_level_count = 1, .base_array_layer = face, .array_layer_count = 1});
    (void)encoder.begin_render_pass("probe-test-capture", view, {colour[0], colour[1], colour[2], colour[3]});
  }
  device.submit_one(encoder.finish("probe-test-capture"));
  constexpr std::uint32_t size = 8;
  for (const float roughness : {0.0f, 0.6f}) {
    SCOPED_TRACE(roughness);
    auto uniform = create_buffer_with_data(device, "probe-prefilter", c::buffer_usage::Uniform,
                                           prefilter_test_block(roughness));
    ASSERT_TRUE(uniform);
    const vesk_gpu::BindEntry entries[] = {
        {0, probes->capture_view}, {1, probes->sampler}, {2, vesk_gpu::BufferRange{*uniform}}};
    const auto group = create_bind_group_from_entries(device, "probe-prefilter", probes->layout.handle, entries);
    const auto target = device.create_texture({.label = "probe-test-map",
                                               .usage = c::texture_usage::RenderAttachment | c::texture_usage::CopySrc,
                                               .width = size,
                                               .height = size,
                                               .format = c::WGPUTextureFormat::RGBA16Float});
    auto draw = device.create_command_encoder("probe-test-prefilter");
    {
      // The inner scope ends the pass before the encoder is finished, which may not happen while a
      // pass is still open.
      auto pass = draw.begin_render_pass("probe-test-prefilter", vesk_gpu::create_view(target), {});
      pass.set_pipeline(probes->pipeline);
      pass.set_bind_group(0, group);
      pass.draw(3);
    }
    device.submit_one(draw.finish("probe-test-prefilter"));
    const auto texels = vesk_render_testing::texels_of(gpu, target, c::WGPUTextureFormat::RGBA16Float, size, size);
    ASSERT_EQ(texels.size(), std::size_t{size * size});
    std::size_t single_face = 0;
    for (std::uint32_t y = 0; y < size; ++y) {
      for (std::uint32_t x = 0; x < size; ++x) {
        // Half a texel is added to sample at the centre, as the rasteriser does: column 0 of 8
        // reads at 0.0625.
        const auto n = vesk_render_testing::twins::oct_decode((x + 0.5f) / size, (y + 0.5f) / size);
        const float ax = std::abs(n[0]), ay = std::abs(n[1]), az = std::abs(n[2]);
        // The >= comparisons repeat the tie rule of capture_face. With > instead, texels on the
        // border between two faces would expect the wrong colour.
        const std::size_t face = ax >= ay && ax >= az ? (n[0] >= 0 ? 0 : 1)
                                 : ay >= az           ? (n[1] >= 0 ? 2 : 3)
                                                      : (n[2] >= 0 ? 4 : 5);
        const Texel& got = texels[y * size + x];
        if (roughness == 0.0f) {
          vesk_render_testing::expect_texel_near(got, face_colours[face], 1e-3f,
                                                 "texel " + std::to_string(x) + ", " + std::to_string(y));
        } else {
          bool same = true;
          // Alpha is left out because it is 1 on every face and could not tell a blend from a flat
          // colour.
          for (std::size_t k = 0; k < 3; ++k) same = same && std::abs(got[k] - face_colours[face][k]) < 1e-3f;
          single_face += same ? 1 : 0;
        }
      }
    }
    if (roughness > 0.0f) {
      // One blended texel is enough to pass. Texels well inside a face may keep its pure colour,
      // so demanding a blend everywhere would be too strict.
      EXPECT_LT(single_face, std::size_t{size * size}) << "a rough lobe reaches other faces";
    }
  }
}

}  // namespace
