/*
 * Checks that the sky cube's shader and its CPU counterpart agree, from face directions to
 * finished texels. The direction tests fix the convention for faces and coordinates on the CPU,
 * then run the shader's own direction function on the same inputs. The pass tests pack a style
 * block, draw six faces into a layered half-float texture, read it back, and compare texels with
 * known colours or with the CPU sky. Tests that run shaders use the Vulkan backend; the rest need
 * no device.
 */
#include "framework/gpu_render/sky/sky_cube.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_utilities.h"
#include "framework/gpu_render/tests/compute_kernel.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"
#include "framework/render/sky/stylised_sky.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::shared_context;
using vesk_render_testing::Texel;
using vesk_render_testing::Vec4;
namespace c = vesk_gpu::c;

void expect_direction(std::array<float, 3> got, std::array<float, 3> want, const std::string& where) {
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-6f) << where << ", component " << k;
}

TEST(CubemapFaceDirection, FacesCentresAndCorners) {
  const float third = 1.0f / std::sqrt(3.0f);
  struct Case {
    std::uint8_t face;
    float u, v;
    std::array<float, 3> want;
  };
  // Faces run +x, -x, +y, -y, +z, -z, with u and v from 0 to 1 and v growing downward on the side
  // faces. Results are unit length: the corner of face 0 is (1, 1, 1) scaled by 1/√3, about 0.577
  // per component.
  const Case cases[] = {
      {2, 0.5f, 0.5f, {0, 1, 0}},           // straight up
      {4, 0.5f, 0.5f, {0, 0, 1}},           // along +z
      {0, 0.0f, 0.0f, {third, third, third}},  // top-left of +x
      {0, 0.5f, 0.5f, {1, 0, 0}},
      {1, 0.5f, 0.5f, {-1, 0, 0}},
      {3, 0.5f, 0.5f, {0, -1, 0}},
      {5, 0.5f, 0.5f, {0, 0, -1}},
      {3, 1.0f, 1.0f, {third, -third, -third}},
  };
  for (const Case& test : cases) {
    expect_direction(cubemap_face_direction(test.face, test.u, test.v), test.want,
                     "face " + std::to_string(test.face) + " at " + std::to_string(test.u) + ", " +
                         std::to_string(test.v));
  }
  // The face is taken modulo 6.
  for (const auto& [wrapped, face] : {std::pair<std::uint8_t, std::uint8_t>{6, 0}, {11, 5}, {255, 3}}) {
    for (const auto& [u, v] : {std::pair{0.1f, 0.8f}, {0.7f, 0.25f}}) {
      expect_direction(cubemap_face_direction(wrapped, u, v), cubemap_face_direction(face, u, v),
                       "face " + std::to_string(wrapped));
    }
  }
}

TEST(SkyCubeSource, ComposesOnceWithItsEntryPoints) {
  const std::string& text = sky_cube_source();
  // Equal addresses show that the text is composed once and kept, and that both functions return
  // the same object. The checks after it make sure that imports were resolved and that the
  // expected functions are present.
  EXPECT_EQ(&text, &sky_cube_source());
  EXPECT_EQ(&text, &sky_cube_shader_source());
  EXPECT_EQ(text.find("#import"), std::string::npos);
  EXPECT_NE(text.find("fn vesk_sky_stylised("), std::string::npos);
  EXPECT_NE(text.find("fn vs_sky_cube("), std::string::npos);
  EXPECT_NE(text.find("fn fs_sky_cube("), std::string::npos);
}

TEST(SkyCubeSource, ShaderDirectionsMatchTheCpuTwin) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const std::string program = sky_cube_source() + R"wgsl(
fn run(i: u32) {
  let p = vesk_test_in[i];
  vesk_test_out[i] = vec4<f32>(vesk_sky_cube_direction(u32(p.x), p.y, p.z), 0.0);
}
)wgsl";
  std::vector<Vec4> inputs;
  // Faces 6 to 11 are included so that the shader's wrapping is held to the CPU's. Twelve faces
  // with four points each make 48 inputs.
  for (int face = 0; face < 12; ++face) {
    for (const auto& [u, v] : {std::pair{0.0f, 0.0f}, {0.5f, 0.5f}, {0.125f, 0.875f}, {1.0f, 0.3f}}) {
      inputs.push_back({float(face), u, v, 0});
    }
  }
  auto out = vesk_render_testing::run_kernel(gpu, program, ShaderDefs(), inputs, 1);
  ASSERT_TRUE(out) << out.error();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto want = cubemap_face_direction(static_cast<std::uint8_t>(inputs[i][0]), inputs[i][1], inputs[i][2]);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR((*out)[i][k], want[k], 1e-6f) << "input " << i;
  }
}

// Zenith above 0.65 rad, the horizon colour below the horizon, no clouds and no disc.
std::vector<std::byte> sky_cube_test_style() {
  // The 416 bytes are six colours (96), four parameter vectors (64) and sixteen cloud slots (256).
  // What is not written stays zero, which gives no disc radius, no clouds and no cloud opacity.
  std::vector<std::byte> bytes(416);
  const std::array<float, 12> colours{0.1f, 0.2f, 0.9f, 0, 0.3f, 0.4f, 0.8f, 0, 0.8f, 0.7f, 0.6f, 0};
  std::memcpy(bytes.data(), colours.data(), sizeof colours);
  const std::array<float, 8> params_bands{0.3f, 0.0f, 0.05f, 1.0f, 0.1f, 0.6f, 0, 0};
  // Byte 96 follows the six colours. The values are haze height, haze strength 0, band softness,
  // the flag that turns the sky on, and the two band limits.
  std::memcpy(bytes.data() + 96, params_bands.data(), sizeof params_bands);
  return bytes;
}

// Draws the six faces of a size × size cube, one pass each, and reads them back (face-major).
std::vector<Texel> render_sky_cube(const GpuContext& gpu, const std::vector<std::byte>& style_block,
                                   std::uint32_t size) {
  const auto& device = gpu.device;
  const vesk_gpu::BindGroupLayoutEntry entries[] = {
      {.binding = 0, .visibility = c::shader_stage::Fragment, .kind = vesk_gpu::BindingKind::uniform_buffer,
       .min_binding_size = sky_cube_params_size},
      {.binding = 1, .visibility = c::shader_stage::Fragment, .kind = vesk_gpu::BindingKind::uniform_buffer,
       .min_binding_size = 416},
  };
  const auto layout = device.create_bind_group_layout({"sky-cube", {std::begin(entries), std::end(entries)}});
  const vesk_gpu::BindGroupLayoutHandle groups[] = {layout};
  RenderPipelineRequest request;
  request.key.color_formats = {vesk_render_testing::rgba16f};
  request.key.label = "sky-cube";
  request.wgsl = sky_cube_source();
  request.layout = create_pipeline_layout_for(device, "sky-cube", groups);
  request.vertex_entry = "vs_sky_cube";
  request.fragment_entry = "fs_sky_cube";
  request.targets = {vesk_gpu::ColorTargetState{vesk_render_testing::rgba16f}};
  auto pipeline = vesk_gpu::block_on(create_pipeline_checked(device_pipeline_cache(gpu), device, request));
  // This function returns a value, so a fatal gtest assertion cannot be used here. Failures return
  // an empty vector, which the callers' size assertion then catches.
  EXPECT_TRUE(pipeline) << to_string(pipeline.error());
  if (!pipeline) return {};
  const auto cube = device.create_texture({.label = "sky-cube-test",
                                           .usage = c::texture_usage::RenderAttachment | c::texture_usage::CopySrc,
                                           .width = size,
                                           .height = size,
                                           .format = c::WGPUTextureFormat::RGBA16Float,
                                           .depth_or_array_layers = 6});
  auto style = create_buffer_with_data(device, "sky-stylised", c::buffer_usage::Uniform, style_block);
  EXPECT_TRUE(style);
  if (!style) return {};
  auto encoder = device.create_command_encoder("sky-cube-test");
  for (std::uint32_t face = 0; face < 6; ++face) {
    // Each face gets its own uniform buffer. The passes are recorded first and submitted together,
    // so one buffer rewritten per face would hold the last face's number by the time any of them
    // ran.
    const std::array<std::uint32_t, 4> params{face, size, 0, 0};
    auto params_buffer = create_buffer_with_data(device, "sky-cube", c::buffer_usage::Uniform,
                                                 std::as_bytes(std::span(params)));
    EXPECT_TRUE(params_buffer);
    if (!params_buffer) return {};
    const vesk_gpu::BindEntry bind[] = {{0, vesk_gpu::BufferRange{*params_buffer}}, {1, vesk_gpu::BufferRange{*style}}};
    const auto group = create_bind_group_from_entries(device, "sky-cube", layout, bind);
    // A view of one layer makes the pass draw into this face and leave the other five alone.
    const auto target = vesk_gpu::create_view(cube, {.base_array_layer = face, .array_layer_count = 1});
    auto pass = encoder.begin_render_pass("sky-cube", target, {});
    pass.set_pipeline(*pipeline);
    pass.set_bind_group(0, group);
    // Three vertices without a vertex buffer: the vertex shader has to make the covering triangle
    // from the vertex index.
    pass.draw(3);
  }
  device.submit_one(encoder.finish("sky-cube-test"));
  return vesk_render_testing::texels_of(gpu, cube, c::WGPUTextureFormat::RGBA16Float, size, size, 6);
}

TEST(SkyCubePass, FacesShowTheSkyInTheirOwnDirections) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  constexpr std::uint32_t size = 4;
  const auto texels = render_sky_cube(gpu, sky_cube_test_style(), size);
  ASSERT_EQ(texels.size(), std::size_t{6 * size * size});
  auto at = [&](std::uint32_t face, std::uint32_t row, std::uint32_t column) {
    // Texels are face-major, then by row: with size 4, face 2, row 1, column 3 is at (2 × 4 + 1) ×
    // 4 + 3 = 39.
    return texels[(face * size + row) * size + column];
  };
  const Texel zenith{0.1f, 0.2f, 0.9f, 1}, horizon{0.8f, 0.7f, 0.6f, 1};
  // Even a corner texel of the upward face qualifies: its centre looks along (0.75, 1, 0.75),
  // about 0.76 rad above the horizon and so past the 0.65 rad where the plain zenith colour
  // begins. A coarser cube could fall below that limit.
  for (std::uint32_t row = 0; row < size; ++row) {
    for (std::uint32_t column = 0; column < size; ++column) {
      vesk_render_testing::expect_texel_near(at(2, row, column), zenith, 1e-3f, "the upward face");
      vesk_render_testing::expect_texel_near(at(3, row, column), horizon, 1e-3f, "the downward face");
    }
  }
  // Rows grow downward on the side faces: the last row looks below the horizon, the first above.
  for (const std::uint32_t face : {0u, 1u, 4u, 5u}) {
    vesk_render_testing::expect_texel_near(at(face, size - 1, 1), horizon, 1e-3f, "bottom row of a side face");
    // The top row looks about 0.63 rad up, where the bands may still blend, so no exact colour is
    // expected. Red is 0.8 at the horizon and lower in the other two colours, which makes a value
    // under 0.75 enough to tell them apart.
    EXPECT_LT(at(face, 0, 1)[0], 0.75f) << "top row of face " << face << " is above the horizon";
  }
}

// The block the sky shaders read, from the resolved sky: colours, then (haze height, haze
// strength, band softness, on), (bands, cloud softness, cloud opacity), the disc (radius 0 here:
// the cube is lit without it), (disc softness, cloud count) and the clouds.
std::vector<std::byte> sky_cube_block_of(const vesk_render::sky::StylisedSkyFrame& sky) {
  std::vector<float> f;
  for (const auto& c : {sky.zenith, sky.middle, sky.horizon, sky.haze, sky.cloud, sky.disc}) {
    f.insert(f.end(), {c.r, c.g, c.b, c.a});
  }
  f.insert(f.end(), {sky.haze_height, sky.haze_strength, sky.band_softness, 1.0f});
  f.insert(f.end(), {sky.bands[0], sky.bands[1], sky.cloud_softness, sky.cloud_opacity});
  // The fourth value is the disc radius. It is written as 0 whatever the frame holds, so that the
  // shader's result can be compared with radiance_without_disc.
  f.insert(f.end(), {sky.disc_dir.x, sky.disc_dir.y, sky.disc_dir.z, 0.0f});
  f.insert(f.end(), {sky.disc_softness, float(sky.clouds.size()), 0.0f, 0.0f});
  // Sixteen slots are written however many clouds there are, which keeps the block at the 416
  // bytes the layout declares. The count written above tells how many of them hold a cloud.
  for (std::size_t i = 0; i < 16; ++i) {
    const auto cloud = i < sky.clouds.size() ? sky.clouds[i] : vesk_render::sky::CloudPlacement{};
    f.insert(f.end(), {cloud[0], cloud[1], cloud[2], 0.0f});
  }
  std::vector<std::byte> bytes(f.size() * sizeof(float));
  std::memcpy(bytes.data(), f.data(), bytes.size());
  return bytes;
}

TEST(SkyCubePass, EveryTexelIsTheCpuSkyWithoutTheDiscInTheTexelsDirection) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  vesk_render::sky::StylisedSkyFrame sky;
  sky.zenith = {0.1f, 0.2f, 0.9f, 1};
  sky.middle = {0.3f, 0.5f, 0.8f, 1};
  sky.horizon = {0.9f, 0.7f, 0.5f, 1};
  sky.haze = {0.95f, 0.9f, 0.85f, 1};
  sky.cloud = {1.0f, 1.0f, 1.0f, 1};
  // Far brighter than the other colours and given a wide radius, so a disc that leaked into the
  // cube would exceed the tolerance by a large margin.
  sky.disc = {5.0f, 5.0f, 4.0f, 1};
  sky.disc_visible = true;  // the cube never shows it
  sky.disc_dir = {0.0f, 0.6f, 0.8f};
  sky.disc_radius = 0.3f;
  sky.bands = {0.15f, 0.7f};
  sky.band_softness = 0.2f;
  sky.haze_height = 0.35f;
  sky.haze_strength = 0.4f;
  // One cloud in front of +x, one in front of +z, both low.
  sky.clouds = {{0.0f, 0.3f, 0.25f}, {1.5707964f, 0.2f, 0.3f}};
  sky.cloud_softness = 0.1f;
  sky.cloud_opacity = 0.8f;
  constexpr std::uint32_t size = 8;
  const auto texels = render_sky_cube(gpu, sky_cube_block_of(sky), size);
  ASSERT_EQ(texels.size(), std::size_t{6 * size * size});
  for (std::uint8_t face = 0; face < 6; ++face) {
    for (std::uint32_t row = 0; row < size; ++row) {
      for (std::uint32_t column = 0; column < size; ++column) {
        // The half moves the sample to the texel's centre, where the rasteriser evaluates the
        // fragment: column 0 of 8 is u = 0.0625, not 0. Without it the two skies would be compared
        // in slightly different directions.
        const auto d = cubemap_face_direction(face, (column + 0.5f) / size, (row + 0.5f) / size);
        const auto want = sky.radiance_without_disc({d[0], d[1], d[2]});
        // The tolerance leaves room for half-float storage and for differences between shader and
        // CPU arithmetic.
        vesk_render_testing::expect_texel_near(texels[(face * size + row) * size + column],
                                               {want.r, want.g, want.b, 1.0f}, 4e-3f,
                                               "face " + std::to_string(face) + " row " + std::to_string(row) +
                                                   " column " + std::to_string(column));
      }
    }
  }
}

}  // namespace
