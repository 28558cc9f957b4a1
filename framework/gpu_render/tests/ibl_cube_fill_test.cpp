// The image-based-lighting cube fills: face mapping and region plans, the irradiance convolution
// and the GGX prefilter on lavapipe against their CPU twins, and the rendered sky cube.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/gpu_render/ibl_cubemap/cubemap_gen.h"
#include "framework/gpu_render/ibl_cubemap/ibl_kernels.h"
#include "framework/gpu_render/ibl_cubemap/prefilter.h"
#include "framework/gpu_render/ibl_cubemap/sky_env_cube.h"
#include "framework/gpu_render/sky/sky_cube.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"
#include "framework/math/binary16.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::shared_context;
using vesk_render_testing::Texel;
namespace c = vesk_gpu::c;

std::string where_of(int face, std::uint32_t mip, std::uint32_t row, std::uint32_t column) {
  return "face " + std::to_string(face) + " mip " + std::to_string(mip) + " row " + std::to_string(row) +
         " column " + std::to_string(column);
}

// Rounded through binary16, so that the CPU cube holds what the device cube does.
float half_rounded(float v) { return vesk_render_testing::binary16_value(vesk_math::f32_to_binary16(v)); }

// A smooth, direction-dependent environment: what a sky looks like to the samplers.
Rgb smooth_env(const std::array<float, 3>& d) {
  // For unit directions each channel stays between 0 and 1, so clamping to 8 bits cuts nothing off
  // and half floats hold the values with a fine step. The product term keeps blue from being
  // linear in the direction. Example: (1, 0, 0) gives (0.7, 0.5, 0.6).
  return {0.4f + 0.3f * d[0], 0.5f + 0.25f * d[1], 0.6f - 0.2f * d[2] + 0.1f * d[0] * d[1]};
}

// Builds the environment that the CPU twins sample and that upload_env_cube sends to the device.
// Each face is row-major RGBA floats, and faces are pushed in index order 0 to 5, so the position
// in `faces` is the cube layer.
EnvironmentCube cube_of(std::uint32_t size, const EnvFunction& env) {
  EnvironmentCube cube{.faces = {}, .face_size = size};
  for (std::uint8_t face = 0; face < 6; ++face) {
    CpuFace texels(std::size_t{size} * size * 4);
    for (std::uint32_t row = 0; row < size; ++row) {
      for (std::uint32_t column = 0; column < size; ++column) {
        // The half-texel offset evaluates the environment at texel centres, where a nearest lookup
        // for the same direction lands back on this texel. With size 16, column 0 gives u =
        // 0.03125.
        const Rgb c = env(cubemap_face_direction(face, (column + 0.5f) / size, (row + 0.5f) / size));
        float* t = texels.data() + (std::size_t{row} * size + column) * 4;
        // Rounding here rather than at upload lets the twins read the very values the device
        // reads, so a comparison measures the convolution and not the storage format. Alpha 1 is
        // exact in binary16 and needs no rounding.
        t[0] = half_rounded(c[0]), t[1] = half_rounded(c[1]), t[2] = half_rounded(c[2]), t[3] = 1.0f;
      }
    }
    cube.faces.push_back(std::move(texels));
  }
  return cube;
}

// The CPU cube as a half-float cube texture on the device, and its cube view.
struct DeviceEnvCube {
  vesk_gpu::TextureHandle texture;
  vesk_gpu::TextureViewHandle view;
};
// Takes the already rounded cube, packs its six faces one after another and writes them as six
// layers in one call. The bytes go to a plain layered texture; the cube view made from it
// afterwards is what lets a shader sample by direction.
DeviceEnvCube upload_env_cube(const GpuContext& gpu, const EnvironmentCube& cube) {
  const std::uint32_t size = cube.face_size;
  DeviceEnvCube out;
  out.texture = gpu.device.create_texture({.label = "test-env-cube",
                                           .usage = c::texture_usage::TextureBinding | c::texture_usage::CopyDst,
                                           .width = size,
                                           .height = size,
                                           .format = c::WGPUTextureFormat::RGBA16Float,
                                           .depth_or_array_layers = 6});
  const std::vector<std::uint8_t> bytes = cube_face_bytes(cube.faces, 0, size);
  // A half-float RGBA texel takes 8 bytes, so size * 8 is one tightly packed row: 128 bytes for a
  // 16-texel face.
  gpu.device.write_texture(out.texture, std::as_bytes(std::span(bytes)), size * 8, size, size, 6);
  out.view = vesk_gpu::create_view(out.texture, {.label = "test-env-cube-view", .dimension = vesk_gpu::ViewDimension::cube});
  return out;
}

// Creates the texture together with the description the fills check, so that size, layers, mips
// and format agree with it. The usage has neither storage nor render attachment, so contents
// arrive by copy or write, and CopySrc is what allows mip_texels to read them back. `layers` can
// be set to something other than 6 to provoke the layer check.
IblCubeTarget target_cube(const GpuContext& gpu, std::uint32_t size, std::uint32_t mips, c::WGPUTextureFormat format,
                          std::uint32_t layers = 6) {
  return {.texture = gpu.device.create_texture(
              {.label = "test-ibl-target",
               .usage = c::texture_usage::TextureBinding | c::texture_usage::CopyDst | c::texture_usage::CopySrc,
               .width = size,
               .height = size,
               .format = format,
               .mip_level_count = mips,
               .depth_or_array_layers = layers}),
          .size = size,
          .layers = layers,
          .mips = mips,
          .format = format};
}

// Every layer of one mip, face-major.
std::vector<Texel> mip_texels(const GpuContext& gpu, const IblCubeTarget& cube, std::uint32_t mip) {
  // Halves per mip and stops at 1, because a shift past the last bit would give 0: a 16-texel cube
  // has 1 at mip 4 and would have 0 at mip 5.
  const std::uint32_t size = std::max<std::uint32_t>(1, cube.size >> mip);
  // Two formats are told apart: half-float RGBA at 8 bytes per texel, and everything else read as
  // four 8-bit channels at 4 bytes.
  const bool half = cube.format == c::WGPUTextureFormat::RGBA16Float;
  auto pending = gpu_readback_copy(gpu, {.texture = cube.texture, .mip_level = mip, .layers = cube.layers,
                                         .width = size, .height = size, .bytes_per_texel = half ? 8u : 4u});
  // EXPECT with an explicit return, because ASSERT cannot be used in a function that returns a
  // value. The empty vector then fails the size checks in callers that make one.
  EXPECT_TRUE(pending);
  if (!pending) return {};
  auto bytes = vesk_render_testing::wait_for_readback(*pending);
  EXPECT_TRUE(bytes);
  if (!bytes) return {};
  std::vector<Texel> texels(bytes->size() / (half ? 8 : 4));
  for (std::size_t i = 0; i < texels.size(); ++i) {
    for (std::size_t k = 0; k < 4; ++k) {
      if (half) {
        std::uint16_t bits = 0;
        // Copies the two bytes out instead of casting the pointer, which avoids alignment and
        // aliasing trouble. Channel 1 of texel 3 starts at byte 3 * 8 + 2 = 26.
        std::memcpy(&bits, bytes->data() + i * 8 + k * 2, 2);
        texels[i][k] = vesk_render_testing::binary16_value(bits);
      } else {
        texels[i][k] = float(std::to_integer<int>((*bytes)[i * 4 + k])) / 255.0f;
      }
    }
  }
  return texels;
}

// Compares a flat, face-major read-back with one CPU vector per face. `want` must hold six faces
// of size * size * 4 floats, since its lengths are not checked here.
void expect_faces_near(const std::vector<Texel>& got, const std::vector<CpuFace>& want, std::uint32_t size,
                       std::uint32_t mip, float tolerance) {
  // Guards the indexing below and turns a failed read-back, which arrives as an empty vector, into
  // a test failure. A failed ASSERT leaves this function alone; the calling test goes on.
  ASSERT_EQ(got.size(), std::size_t{6} * size * size);
  for (int face = 0; face < 6; ++face) {
    for (std::uint32_t row = 0; row < size; ++row) {
      for (std::uint32_t column = 0; column < size; ++column) {
        const std::size_t i = std::size_t{row} * size + column;
        const float* w = want[face].data() + i * 4;
        vesk_render_testing::expect_texel_near(got[face * size * size + i], {w[0], w[1], w[2], w[3]}, tolerance,
                                               where_of(face, mip, row, column));
      }
    }
  }
}

TEST(IblCubeFaces, DirectionsSelectTheirFaceAndTexel) {
  struct Case {
    std::array<float, 3> d;
    std::uint8_t face;
    float u, v;
  };
  // The directions need not have unit length: (0, 0, -2) lands in the middle of face 5. For (1, 1,
  // 0) x is the major axis; z = 0 puts u at 0.5, and y equal to x pushes v to the top edge, 0.
  const Case cases[] = {
      {{1, 1, 0}, 0, 0.5f, 0.0f},  // x and y tie: x wins
      {{1, 1, 1}, 0, 0.0f, 0.0f},  // all three tie
      {{0, 1, 1}, 2, 0.5f, 1.0f},  // y and z tie: y wins
      {{0, 0, 0}, 0, 0.5f, 0.5f},  // the zero vector
      {{0, 0, -2}, 5, 0.5f, 0.5f},
  };
  for (const Case& test : cases) {
    const FaceUv got = dir_to_cubemap_face_uv(test.d);
    EXPECT_EQ(got.face, test.face) << test.d[0] << ", " << test.d[1] << ", " << test.d[2];
    EXPECT_NEAR(got.u, test.u, 1e-6f);
    EXPECT_NEAR(got.v, test.v, 1e-6f);
  }
  // Every texel centre maps back to its own face and texel.
  for (const std::uint32_t size : {1u, 2u, 5u, 16u, 64u}) {
    EnvironmentCube cube{.faces = {}, .face_size = size};
    for (std::uint8_t face = 0; face < 6; ++face) {
      CpuFace texels(std::size_t{size} * size * 4);
      // Red carries a distinct id per texel. The largest face has 4096 texels, fewer than the
      // 10000 between faces, so ids do not collide, and the largest, 54095, is a whole number a
      // float holds exactly.
      for (std::size_t i = 0; i < std::size_t{size} * size; ++i) texels[i * 4] = float(face * 10000 + i);
      cube.faces.push_back(std::move(texels));
    }
    for (std::uint8_t face = 0; face < 6; ++face) {
      for (std::uint32_t row = 0; row < size; ++row) {
        for (std::uint32_t column = 0; column < size; ++column) {
          const auto d = cubemap_face_direction(face, (column + 0.5f) / size, (row + 0.5f) / size);
          // Exact equality works because the ids are whole numbers. At size 16, face 3, row 2,
          // column 5 must return 30000 + 2 * 16 + 5 = 30037; a swapped axis or a wrong face would
          // return another id.
          ASSERT_EQ(sample_env_cube_cpu(cube, d)[0], float(face * 10000 + row * size + column))
              << "size " << size << " " << where_of(face, 0, row, column);
        }
      }
    }
  }
}

TEST(IblCubeFaces, PlansAndPackShapes) {
  for (const bool rgba8 : {true, false}) {
    // A single-mip plan for one texel per face shows the texel size directly: 4 bytes for RGBA8, 8
    // for half floats, with one region per face.
    const CubeMipLayout plan = plan_face_regions_single_mip(1, rgba8);
    ASSERT_EQ(plan.entries.size(), 6u);
    for (const FaceMipEntry& region : plan.entries) EXPECT_EQ(region.bytes, rgba8 ? 4u : 8u);
    EXPECT_EQ(plan.mip_count, 1u);
  }
  // Face size 1 over a full plan: every mip is 1 × 1.
  for (const FaceMipEntry& region : cube_mip_layout(1, 3, cube_format_rgba8).entries) EXPECT_EQ(region.bytes, 4u);
  // Buffer-to-texture copies need rows aligned to 256 bytes. One RGBA8 texel is 4 bytes and pads
  // to 256; 65 texels are 260 bytes and pad to 512. Groups cover 8 texels per axis, rounded up, so
  // 65 texels need 9.
  EXPECT_EQ(face_pack_shape(1, true).pitch, 256u);
  EXPECT_EQ(face_pack_shape(1, true).groups, 1u);
  EXPECT_EQ(face_pack_shape(65, true).pitch, 512u);
  EXPECT_EQ(face_pack_shape(65, true).groups, 9u);
}

TEST(IblCubeFaces, RegionsPastTheBufferAreSkippedOnly) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const IblCubeTarget cube = target_cube(gpu, 2, 1, c::WGPUTextureFormat::RGBA8Unorm);
  const CubeMipLayout plan = plan_face_regions_single_mip(2, true);
  // All bytes are 255, so a texel that was written reads back as 1 and can be told from one that
  // was left alone.
  std::vector<std::uint8_t> bytes(plan.total_bytes, 255);
  bytes.resize(plan.total_bytes - 1);  // the last face's region now ends past the buffer
  write_face_regions(gpu.device, cube.texture, plan, bytes);
  const auto texels = mip_texels(gpu, cube, 0);
  ASSERT_EQ(texels.size(), 24u);
  for (std::size_t i = 0; i < 24; ++i) {
    // A 2 × 2 face has 4 texels, so indices 0 to 19 are the five faces whose regions fit. The last
    // face is skipped whole, not cut short, and reads the zeros that WebGPU gives texture contents
    // nobody has written.
    const float want = i < 20 ? 1.0f : 0.0f;
    EXPECT_EQ(texels[i][0], want) << "texel " << i;
  }
}

TEST(IblIrradiance, CpuTwinRules) {
  // A uniform environment gives its colour everywhere: the weights are normalised.
  const EnvFunction uniform = [](const std::array<float, 3>&) { return Rgb{0.25f, 0.5f, 2.0f}; };
  for (std::uint8_t face = 0; face < 6; ++face) {
    const CpuFace texels = ibl_irradiance_face_cpu(face, 4, 64, uniform);
    for (std::size_t i = 0; i < 16; ++i) {
      EXPECT_NEAR(texels[i * 4], 0.25f, 1e-5f);
      EXPECT_NEAR(texels[i * 4 + 1], 0.5f, 1e-5f);
      // Blue lies above 1 to show that the convolution keeps HDR values instead of clamping them.
      EXPECT_NEAR(texels[i * 4 + 2], 2.0f, 1e-5f);
      EXPECT_EQ(texels[i * 4 + 3], 1.0f);
    }
  }
  // Fewer than 16 samples are raised to 16.
  EXPECT_EQ(ibl_irradiance_face_cpu(2, 3, 3, smooth_env), ibl_irradiance_face_cpu(2, 3, 16, smooth_env));
  // One sample more than the minimum must change the result, which shows that 16 is a lower bound
  // and not a fixed count.
  EXPECT_NE(ibl_irradiance_face_cpu(2, 3, 17, smooth_env), ibl_irradiance_face_cpu(2, 3, 16, smooth_env));
  // Face size 1: one texel, the convolution around the face's centre.
  EXPECT_EQ(ibl_irradiance_face_cpu(0, 1, 64, smooth_env).size(), 4u);
}

TEST(IblIrradiance, KernelAndTwinAgreeOnA16TexelCube) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const EnvironmentCube env = cube_of(16, smooth_env);
  const DeviceEnvCube device_env = upload_env_cube(gpu, env);
  // Size 1 covers the smallest dispatch, where one texel per face stands for the whole face and
  // most of the workgroup falls outside it.
  for (const std::uint32_t size : {16u, 1u}) {
    const IblCubeTarget irradiance = target_cube(gpu, size, 1, c::WGPUTextureFormat::RGBA16Float);
    ASSERT_TRUE(fill_irradiance_cube(gpu, device_env.view, irradiance));
    std::vector<CpuFace> want;
    for (std::uint8_t face = 0; face < 6; ++face) {
      // The twin samples the CPU copy of the same rounded texels. Its sample count has to match
      // the kernel's, or the two sums would differ by more than rounding.
      want.push_back(ibl_irradiance_face_cpu(face, size, irradiance_fill_samples,
                                             [&](const auto& d) { return sample_env_cube_cpu(env, d); }));
    }
    // Half floats between 0.5 and 1 are about 0.0005 apart, so this tolerance is roughly four
    // steps: room for rounding and shader arithmetic, but not for a different sample set.
    expect_faces_near(mip_texels(gpu, irradiance, 0), want, size, 0, 2e-3f);
  }
}

TEST(IblIrradiance, FiveLayersFailBeforeAnyWorkAndTheTwinFills) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const IblCubeTarget five = target_cube(gpu, 4, 1, c::WGPUTextureFormat::RGBA16Float, 5);
  // The environment view is an empty handle, so this expects the layer check to come before
  // anything uses the view.
  const auto failed = fill_irradiance_cube(gpu, {}, five);
  ASSERT_FALSE(failed);
  EXPECT_EQ(to_string(failed.error()),
            "render backend: sky_ibl_fill_device: the irradiance target has 5 layers; a cube needs 6");
  const IblCubeTarget cube = target_cube(gpu, 4, 1, c::WGPUTextureFormat::RGBA16Float);
  irradiance_cube_cpu(gpu.device, cube, [](const auto&) { return Rgb{0.5f, 0.25f, 0.125f}; });
  for (const Texel& texel : mip_texels(gpu, cube, 0)) {
    vesk_render_testing::expect_texel_near(texel, {0.5f, 0.25f, 0.125f, 1.0f}, 1e-3f, "the twin's fill");
  }
}

TEST(IblPrefilter, Plans) {
  struct Case {
    std::uint32_t size;
    std::vector<std::uint32_t> samples;
  };
  // Counts fall linearly from 128 at mip 0 to 32 at the last mip, with fractions dropped. Size 32
  // has 6 mips and a step of 96 / 5 = 19.2, so mip 1 gets 108.8, kept as 108. A single mip keeps
  // 128.
  const Case cases[] = {
      {1, {128}},
      {2, {128, 32}},
      {32, {128, 108, 89, 70, 51, 32}},
      {64, {128, 112, 96, 80, 64, 48, 32}},
      {256, {128, 116, 104, 92, 80, 68, 56, 44, 32}},
  };
  for (const Case& test : cases) {
    const PrefilterPlan plan = plan_prefilter(test.size);
    EXPECT_EQ(plan.samples, test.samples) << "size " << test.size;
    EXPECT_EQ(plan.mip_count, test.samples.size());
  }
  // A size that is no power of two halves with truncation: 48, 24, 12, 6, 3, 1 makes six mips.
  EXPECT_EQ(plan_prefilter(48).mip_count, 6u);
  // With one mip, a ratio of mip to last mip would be 0 / 0; the roughness has to come out as 0,
  // not NaN.
  EXPECT_EQ(prefilter_mip_roughness(plan_prefilter(1), 0), 0.0f);
}

TEST(IblPrefilter, MipZeroIsTheEnvironmentAlongEachTexel) {
  for (std::uint8_t face = 0; face < 6; ++face) {
    // At roughness 0 the GGX half vector coincides with the normal, so all 128 samples look along
    // the texel's own direction and their average is the environment there. The tolerance covers
    // the rounding of the sum.
    const CpuFace texels = prefilter_face_cpu(face, 8, 0.0f, 128, smooth_env);
    for (std::uint32_t row = 0; row < 8; ++row) {
      for (std::uint32_t column = 0; column < 8; ++column) {
        const Rgb want = smooth_env(cubemap_face_direction(face, (column + 0.5f) / 8, (row + 0.5f) / 8));
        const float* got = texels.data() + (row * 8 + column) * 4;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-5f) << where_of(face, 0, row, column);
      }
    }
  }
}

TEST(IblPrefilter, DeviceChecksAndTargetShape) {
  // The arguments are the storage buffers allowed per stage, whether compute runs, the face size
  // and the mip count. The calls below spoil one argument at a time, so each failure has one
  // cause.
  EXPECT_TRUE(check_prefilter_device(8, true, 64, 7));
  const auto no_compute = check_prefilter_device(8, false, 64, 7);
  ASSERT_FALSE(no_compute);
  EXPECT_EQ(to_string(no_compute.error()),
            "render unavailable: the environment-cube prefilter needs compute shaders, which this device does not run");
  const auto few_buffers = check_prefilter_device(1, true, 64, 7);
  ASSERT_FALSE(few_buffers);
  EXPECT_EQ(to_string(few_buffers.error()),
            "render unavailable: the environment-cube prefilter binds 2 storage buffers per stage; this device allows 1");
  EXPECT_FALSE(check_prefilter_device(8, true, 0, 7));
  for (const char* text : {"@compute", "fn prefilter_face", "fn ggx_ndf", "fn env_sample", "texture_cube",
                           "textureSampleLevel", "@workgroup_size(8, 8, 1)"}) {
    EXPECT_TRUE(prefilter_source_contains(text)) << text;
  }

  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  struct Case {
    std::uint32_t layers, mips;
    const char* text;
  };
  const Case cases[] = {
      {4, 7, "render backend: ibl_env_cube_prefilter_device: target cube has 4 layers / 7 mips; the plan needs 6 / 7"},
      {6, 6, "render backend: ibl_env_cube_prefilter_device: target cube has 6 layers / 6 mips; the plan needs 6 / 7"},
  };
  for (const Case& test : cases) {
    // The size is right and the texture is empty, as are the view and sampler passed below. The
    // shape check therefore has to reject the target before any handle is touched.
    const IblCubeTarget target{.texture = {}, .size = 64, .layers = test.layers, .mips = test.mips};
    const auto failed = ibl_env_cube_prefilter_device(gpu, {}, {}, plan_prefilter(64), target);
    ASSERT_FALSE(failed);
    EXPECT_EQ(to_string(failed.error()), test.text);
  }
}

TEST(IblPrefilter, KernelAndTwinGiveTheSameTexels) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const EnvironmentCube env = cube_of(16, smooth_env);
  const DeviceEnvCube device_env = upload_env_cube(gpu, env);
  // Size 16 plans five mips of 16, 8, 4, 2 and 1 texels with 128, 104, 80, 56 and 32 samples, so
  // the loop below covers mirror-like to fully rough texels and faces smaller than a workgroup.
  const PrefilterPlan plan = plan_prefilter(16);
  const auto cpu_env = [&](const std::array<float, 3>& d) { return sample_env_cube_cpu(env, d); };
  for (const c::WGPUTextureFormat format : {c::WGPUTextureFormat::RGBA16Float, c::WGPUTextureFormat::RGBA8Unorm}) {
    const IblCubeTarget target = target_cube(gpu, 16, plan.mip_count, format);
    ASSERT_TRUE(ibl_env_cube_prefilter_device(gpu, device_env.view, create_prefilter_sampler(gpu.device), plan, target));
    for (std::uint32_t mip = 0; mip < plan.mip_count; ++mip) {
      const std::uint32_t size = std::max<std::uint32_t>(1, 16u >> mip);
      std::vector<CpuFace> want;
      for (std::uint8_t face = 0; face < 6; ++face) {
        CpuFace texels = prefilter_face_cpu(face, size, prefilter_mip_roughness(plan, mip),
                                            prefilter_mip_samples(plan, mip), cpu_env);
        // An 8-bit target holds the CPU packer's truncated bytes.
        if (format == c::WGPUTextureFormat::RGBA8Unorm) {
          // Truncates rather than rounds: 0.5 * 255 = 127.5 becomes 127. Rounding here would shift
          // about half the expected values by one level.
          for (float& v : texels) v = std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f;
        }
        want.push_back(std::move(texels));
      }
      // Two nearly equal values on either side of a level boundary truncate to neighbouring bytes,
      // so 8-bit texels may differ by one level; the extra hundredth absorbs float error in the
      // division.
      const float tolerance = format == c::WGPUTextureFormat::RGBA8Unorm ? 1.01f / 255.0f : 2e-3f;
      expect_faces_near(mip_texels(gpu, target, mip), want, size, mip, tolerance);
    }
  }
  // A lower bound, because the context is shared between tests and may already hold kernels that
  // others built.
  EXPECT_GE(ibl_kernels_cached(gpu), 3u);
}

TEST(IblPrefilter, TwinPacksEightBitsClamped) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const PrefilterPlan plan = plan_prefilter(4);
  const IblCubeTarget target = target_cube(gpu, 4, plan.mip_count, c::WGPUTextureFormat::RGBA8Unorm);
  // The constant colour keeps its value at every roughness, so each mip must show the packing
  // alone: 3 clamps to 1, -1 clamps to 0, and 0.5 truncates to 127 / 255.
  prefilter_cube_cpu(gpu.device, plan, target, [](const auto&) { return Rgb{3.0f, 0.5f, -1.0f}; });
  for (std::uint32_t mip = 0; mip < plan.mip_count; ++mip) {
    for (const Texel& texel : mip_texels(gpu, target, mip)) {
      // The tolerance is far below one 8-bit level, about 0.0039, so a byte of 128 in green would
      // fail.
      vesk_render_testing::expect_texel_near(texel, {1.0f, 127.0f / 255.0f, 0.0f, 1.0f}, 1e-6f, "mip " + std::to_string(mip));
    }
  }
}

sky::StylisedSkyFrame test_sky() {
  sky::StylisedSkyFrame sky;
  sky.zenith = {0.1f, 0.2f, 0.9f, 1};
  sky.middle = {0.3f, 0.5f, 0.8f, 1};
  sky.horizon = {0.9f, 0.7f, 0.5f, 1};
  sky.haze = {0.95f, 0.9f, 0.85f, 1};
  sky.cloud = {1.0f, 1.0f, 1.0f, 1};
  // Much brighter than the other colours, so a disc that leaked into the cube would miss the
  // expected radiance by far more than the tolerance.
  sky.disc = {5.0f, 5.0f, 4.0f, 1};
  sky.disc_visible = true;  // the cube never shows it
  sky.disc_dir = {0.0f, 0.6f, 0.8f};
  sky.disc_radius = 0.3f;
  sky.bands = {0.15f, 0.7f};
  sky.band_softness = 0.2f;
  sky.haze_height = 0.35f;
  sky.haze_strength = 0.4f;
  sky.clouds = {{0.0f, 0.3f, 0.25f}, {1.5707964f, 0.2f, 0.3f}};
  sky.cloud_softness = 0.1f;
  sky.cloud_opacity = 0.8f;
  return sky;
}

// The rendered cube is only sampled (no copy source), so it is read through the prefilter at
// roughness 0, whose every sample is the texel's own direction: a copy through the nearest sampler.
std::vector<Texel> sky_cube_texels(const GpuContext& gpu, const SkyEnvCube& cube) {
  const IblCubeTarget copy = target_cube(gpu, cube.size, 1, c::WGPUTextureFormat::RGBA16Float);
  // Written by hand because plan_prefilter would ask for a full chain, four mips at size 8, and
  // the one-mip target would be refused. One sample is enough, since at roughness 0 further
  // samples repeat the same direction.
  const PrefilterPlan sharp{.samples = {1}, .face_size = cube.size, .mip_count = 1};
  EXPECT_TRUE(ibl_env_cube_prefilter_device(gpu, sky_env_cube_view(cube, "test-sky-cube-view"),
                                            create_prefilter_sampler(gpu.device), sharp, copy));
  return mip_texels(gpu, copy, 0);
}

TEST(IblSkyEnvCube, TexelsAreTheSkyWithoutTheDisc) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const sky::StylisedSkyFrame sky = test_sky();
  for (const std::uint32_t size : {8u, 1u}) {
    const SkyEnvCube cube = render_sky_env_cube(gpu, size, sky);
    std::vector<CpuFace> want;
    for (std::uint8_t face = 0; face < 6; ++face) {
      CpuFace texels;
      for (std::uint32_t row = 0; row < size; ++row) {
        for (std::uint32_t column = 0; column < size; ++column) {
          const auto d = cubemap_face_direction(face, (column + 0.5f) / size, (row + 0.5f) / size);
          // The expected colour comes from the CPU sky evaluated at the same texel centres, with
          // the disc left out although the frame marks it visible.
          const auto c = sky.radiance_without_disc({d[0], d[1], d[2]});
          texels.insert(texels.end(), {c.r, c.g, c.b, 1.0f});
        }
      }
      want.push_back(std::move(texels));
    }
    expect_faces_near(sky_cube_texels(gpu, cube), want, size, 0, 4e-3f);
  }
  // The same sky and size twice: the same cube.
  const SkyEnvCube first = render_sky_env_cube(gpu, 4, sky), second = render_sky_env_cube(gpu, 4, sky);
  // Both cubes are read through the same copy path, so exact equality is expected; a tolerance
  // would hide a render that depends on earlier state.
  EXPECT_EQ(sky_cube_texels(gpu, first), sky_cube_texels(gpu, second));
}

}  // namespace
