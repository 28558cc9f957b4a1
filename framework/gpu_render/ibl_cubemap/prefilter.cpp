/*
 * Turns an environment into the mip chain of a specular cube and a single-mip irradiance cube, by
 * compute kernels or on the CPU. A PrefilterPlan fixes the size, roughness and sample count of
 * each mip, and both routes read it through the same helpers, so they agree on what a mip means.
 * The device route gives each face and mip its own buffers, a dispatch and a pack-and-copy, all
 * recorded in one encoder and submitted at the end. The CPU route computes the faces, packs them
 * by the same region layout and uploads them. The support checks are separate functions that
 * callers run before a device fill.
 */
#include "framework/gpu_render/ibl_cubemap/prefilter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <limits>

#include "framework/gpu_render/ibl_cubemap/ibl_kernels.h"
#include "framework/gpu_render/sky/sky_cube.h"

namespace vesk_render {

namespace prefilter_detail {

constexpr float prefilter_two_pi = 6.28318530718f;

// Converting a float outside the range of the integer type is undefined, so the edges are handled
// first: NaN, zero and negatives give 0, and anything from 2^32 up gives the maximum. In between
// the fraction is dropped, so 80.9 becomes 80.
std::uint32_t truncate_saturating(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

// Swaps neighbouring bits, then pairs, nibbles, bytes and halves, so bit 0 ends up as bit 31: 1
// becomes 0x80000000 and 3 becomes 0xC0000000.
std::uint32_t reverse_bits(std::uint32_t v) {
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
  v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
  return (v >> 16) | (v << 16);
}

using V3 = std::array<float, 3>;
V3 cross3(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The length is the divisor, so the vector must not be zero; prefilter_face_cpu picks its up axis
// with that in mind.
V3 normalize3(const V3& a) {
  const float l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  return {a[0] / l, a[1] / l, a[2] / l};
}

RenderError backend_error(std::string_view operation, std::string message) {
  return Backend{operation, std::move(message)};
}

// Uniform and storage buffers of one dispatch; the storage one is read back by nothing but the
// pack kernel.
struct DispatchBuffers {
  vesk_gpu::BufferHandle params;
  vesk_gpu::BufferHandle out;
};

// Makes a fresh pair for each dispatch. The parameter write is not recorded in the encoder, so a
// single uniform buffer rewritten per region would leave all passes of the one submit reading the
// last region's values.
std::expected<DispatchBuffers, RenderError> dispatch_buffers(const GpuContext& gpu, const char* params_label,
                                                             const char* out_label, std::span<const std::byte> params,
                                                             std::uint32_t size) {
  namespace c = vesk_gpu::c;
  auto uniform = gpu.device.create_buffer({params_label, c::buffer_usage::Uniform | c::buffer_usage::CopyDst,
                                           std::max<std::uint64_t>(params.size(), 16)});
  if (!uniform) return std::unexpected(backend_error("create_buffer", uniform.error()));
  gpu.device.write_buffer(*uniform, 0, params);
  // Sixteen bytes per texel, room for four 32-bit values: a 128-texel face takes 262144 bytes. The
  // 16ull factor makes the product 64-bit.
  auto out = gpu.device.create_buffer({out_label, c::buffer_usage::Storage | c::buffer_usage::CopySrc,
                                       std::max<std::uint64_t>(16, 16ull * size * size)});
  if (!out) return std::unexpected(backend_error("create_buffer", out.error()));
  return DispatchBuffers{*uniform, *out};
}

}  // namespace prefilter_detail

// For a face_size of 16 the plan has 5 mips (16, 8, 4, 2, 1) with roughness 0, 0.25, 0.5, 0.75, 1
// and 128, 104, 80, 56, 32 samples. Sizes 0 and 1 both give one mip of roughness 0.
PrefilterPlan plan_prefilter(std::uint32_t face_size) {
  PrefilterPlan plan{.samples = {}, .face_size = face_size, .mip_count = 1};
  // Must be set before the loop, because prefilter_mip_roughness divides by mip_count - 1. The bit
  // width equals ⌊log2 size⌋ + 1, so 24 gives 5 just as 16 does.
  if (face_size > 1) plan.mip_count = static_cast<std::uint32_t>(std::bit_width(face_size));
  for (std::uint32_t mip = 0; mip < plan.mip_count; ++mip) {
    const float r = prefilter_mip_roughness(plan, mip);
    plan.samples.push_back(prefilter_detail::truncate_saturating((1.0f - std::min(1.0f, r)) * 96.0f + 32.0f));
  }
  return plan;
}

float prefilter_mip_roughness(const PrefilterPlan& plan, std::uint32_t mip) {
  // A single mip would divide by zero, so it counts as a perfect mirror. A mip past the end gives
  // a value above 1, which the sample formula clamps.
  return plan.mip_count <= 1 ? 0.0f : float(mip) / float(plan.mip_count - 1);
}

// In a 5-mip plan, mip 6 lies past the list: its roughness 1.5 is clamped to 1 and gives 32
// samples. The floor of 1 matters for a listed count of 0.
std::uint32_t prefilter_mip_samples(const PrefilterPlan& plan, std::uint32_t mip) {
  if (mip < plan.samples.size()) return std::max<std::uint32_t>(plan.samples[mip], 1);
  const float r = prefilter_mip_roughness(plan, mip);
  return std::max<std::uint32_t>(prefilter_detail::truncate_saturating((1.0f - std::min(1.0f, r)) * 96.0f + 32.0f), 1);
}

// Takes the view direction equal to the normal. For each texel it spreads half vectors around the
// normal by the GGX distribution, reflects the normal about each, and averages the environment
// along the results, weighted by the cosine to the normal.
CpuFace prefilter_face_cpu(std::uint8_t face, std::uint32_t size, float roughness, std::uint32_t samples,
                           const EnvFunction& env) {
  using prefilter_detail::V3;
  CpuFace out(std::size_t{size} * size * 4, 0.0f);
  const std::uint32_t count = std::max<std::uint32_t>(samples, 1);
  // The GGX alpha is roughness squared, and the formula needs alpha squared, hence the fourth
  // power. At roughness 0 cos_theta is 1 for every sample, so each one looks along the normal and
  // the mip is a plain copy of the environment.
  const float a2 = roughness * roughness * roughness * roughness;
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      // The half-texel offset aims at texel centres, so the one texel of a 1x1 mip looks through
      // the middle of its face.
      const V3 n = cubemap_face_direction(face, (float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
      // Near the poles the normal is almost parallel to Y and their cross product almost zero,
      // which normalize3 cannot handle, so X takes over as the helper axis.
      const V3 up = std::fabs(n[1]) < 0.999f ? V3{0, 1, 0} : V3{1, 0, 0};
      const V3 t = prefilter_detail::normalize3(prefilter_detail::cross3(up, n));
      const V3 b = prefilter_detail::cross3(n, t);
      float sum[3] = {0, 0, 0};
      float weights = 0.0f;
      for (std::uint32_t i = 0; i < count; ++i) {
        // The midpoint of each stratum keeps ti off 0 and 1: four samples use 0.125, 0.375, 0.625
        // and 0.875. The divisor of cos_theta thus stays positive even when a2 is 0.
        const float ti = (float(i) + 0.5f) / float(count);
        // The constant is 2^-32, turning the reversed index into a fraction of a turn: samples 0,
        // 1, 2, 3 land at 0, 0.5, 0.25 and 0.75. The angles are well spread and the same on every
        // run.
        const float phi = float(prefilter_detail::reverse_bits(i)) * 2.3283064365386963e-10f * prefilter_detail::prefilter_two_pi;
        const float cos_theta = std::sqrt((1.0f - ti) / (1.0f + (a2 - 1.0f) * ti));
        // Rounding can push cos_theta squared slightly above 1; the clamp keeps the square root
        // from returning NaN.
        const float sin_theta = std::sqrt(std::max(1.0f - cos_theta * cos_theta, 0.0f));
        const float cp = std::cos(phi) * sin_theta, sp = std::sin(phi) * sin_theta;
        const V3 h = prefilter_detail::normalize3({cp * t[0] + sp * b[0] + cos_theta * n[0],
                                                   cp * t[1] + sp * b[1] + cos_theta * n[1],
                                                   cp * t[2] + sp * b[2] + cos_theta * n[2]});
        const float d = std::clamp(n[0] * h[0] + n[1] * h[1] + n[2] * h[2], 0.0f, 1.0f);
        const V3 l{2.0f * d * h[0] - n[0], 2.0f * d * h[1] - n[1], 2.0f * d * h[2] - n[2]};
        // Since l mirrors n about h, its cosine to n is 2d² - 1, so l needs no further dot
        // product. With d = 0.8 the weight is 0.28; with d = 0.6 it would be -0.28, below the
        // horizon, and the sample is skipped without evaluating the environment.
        const float w = std::max(2.0f * d * d - 1.0f, 0.0f);
        if (w <= 0.0f) continue;
        const Rgb c = env(l);
        for (int k = 0; k < 3; ++k) sum[k] += c[k] * w;
        weights += w;
      }
      float* texel = out.data() + (std::size_t{y} * size + x) * 4;
      // Dividing by the summed weights rather than the count keeps a constant environment at its
      // own colour. The buffer starts at zero, so a texel without weight needs no branch of its
      // own.
      if (weights > 1e-8f) {
        for (int k = 0; k < 3; ++k) texel[k] = sum[k] / weights;
      }
      texel[3] = 1.0f;
    }
  }
  return out;
}

// A literal substring search: even a change of spacing in the shader text can make a check in
// check_prefilter_device fail.
bool prefilter_source_contains(std::string_view text) {
  return ibl_prefilter_wgsl().find(text) != std::string_view::npos;
}

std::expected<void, RenderError> check_compute_support(std::uint32_t storage_buffer_limit, bool compute,
                                                       std::string_view label, std::uint32_t storage_buffers) {
  if (!compute) {
    return std::unexpected(Unavailable{std::string(label) + " needs compute shaders, which this device does not run"});
  }
  // A limit equal to the need passes. Compute support is tested first, so that is the reason
  // reported when both are lacking.
  if (storage_buffer_limit < storage_buffers) {
    return std::unexpected(Unavailable{std::string(label) + " binds " + std::to_string(storage_buffers) +
                                                   " storage buffers per stage; this device allows " +
                                                   std::to_string(storage_buffer_limit)});
  }
  return {};
}

std::expected<void, RenderError> check_prefilter_device(std::uint32_t storage_buffer_limit, bool compute,
                                                        std::uint32_t plan_face_size, std::uint32_t plan_mip_count) {
  // The workgroup size is part of the contract because the dispatch counts below are worked out
  // for 8x8 groups. A missing text sends the fills in ibl_sky_fill.cpp to their CPU twins.
  for (const std::string_view text : {"@compute", "fn prefilter_face", "fn ggx_ndf", "fn env_sample", "texture_cube",
                                      "textureSampleLevel", "@workgroup_size(8, 8, 1)"}) {
    if (!prefilter_source_contains(text)) {
      return std::unexpected(
          Unavailable{"ibl_env_cube_prefilter_device: ibl_prefilter.wgsl missing env_sample/texture_cube contract"});
    }
  }
  if (plan_face_size == 0 || plan_mip_count == 0) {
    return std::unexpected(prefilter_detail::backend_error(
        "check_plan", "ibl_env_cube_prefilter_device: plan face_size/mip_count must be non-zero"));
  }
  return check_compute_support(storage_buffer_limit, compute, "the environment-cube prefilter", 2);
}

std::expected<void, RenderError> ibl_env_cube_prefilter_device(const GpuContext& gpu,
                                                               const vesk_gpu::TextureViewHandle& environment,
                                                               const vesk_gpu::SamplerHandle& sampler,
                                                               const PrefilterPlan& plan, const IblCubeTarget& target) {
  // Extra layers or mips are accepted; the fill touches only what the plan covers.
  if (target.layers < 6 || target.mips < plan.mip_count) {
    return std::unexpected(prefilter_detail::backend_error(
        "encode_regions", "ibl_env_cube_prefilter_device: target cube has " + std::to_string(target.layers) + " layers / " +
                            std::to_string(target.mips) + " mips; the plan needs 6 / " + std::to_string(plan.mip_count)));
  }
  const ComputeKernel kernel = ibl_kernel(gpu, IblKernelKind::prefilter);
  auto encoder = gpu.device.create_command_encoder("ibl-env-cube-prefilter-fill");
  const CubeMipLayout regions = cube_mip_layout(plan.face_size, plan.mip_count, cube_layout_format(target.format));
  for (const FaceMipEntry& region : regions.entries) {
    // Halves once per mip, down to 1. The shift is capped at 31 because shifting a 32-bit value by
    // 32 or more is undefined.
    const std::uint32_t size = std::max<std::uint32_t>(1, plan.face_size >> std::min<std::uint32_t>(region.mip, 31));
    struct {
      std::array<std::uint32_t, 4> face_size_samples;
      std::array<float, 4> roughness_pad, sky, ground;
    } params{{std::uint32_t(region.face % 6), size, prefilter_mip_samples(plan, region.mip), 0},
             {prefilter_mip_roughness(plan, region.mip), 1.0f, 0, 0},
             {0, 0, 0, 1},
             {0, 0, 0, 1}};
    // The struct is uploaded as raw bytes, so its four 16-byte rows must match the uniform block
    // the kernel declares; this catches padding or a field added on this side.
    static_assert(sizeof params == 64);
    auto buffers = prefilter_detail::dispatch_buffers(gpu, "ibl-env-cube-prefilter-params", "ibl-env-cube-prefilter-out",
                                                      std::as_bytes(std::span(&params, 1)), size);
    // Leaving here abandons the encoder, so none of the passes recorded in it reach the queue.
    if (!buffers) return std::unexpected(buffers.error());
    const vesk_gpu::BindEntry entries[] = {{0, vesk_gpu::BufferRange{buffers->params}},
                                           {1, vesk_gpu::BufferRange{buffers->out}},
                                           {2, environment},
                                           {3, sampler}};
    // Rounds up so that a partial group still covers the edge: 20 texels need 3 groups, 4 texels
    // need 1.
    const std::uint32_t groups = (size + 7) / 8;
    dispatch_compute_kernel(*kernel, gpu.device, encoder, entries, groups, groups, 1);
    pack_and_copy_face(gpu, encoder, buffers->out, region.face, region.mip, size, target.texture, target.format);
  }
  gpu.device.submit_one(encoder.finish("ibl-env-cube-prefilter-fill"));
  return {};
}

// Checks only the layer count; compute support has to be tested by the caller, as sky_irradiance
// does.
std::expected<void, RenderError> fill_irradiance_cube(const GpuContext& gpu,
                                                      const vesk_gpu::TextureViewHandle& environment,
                                                      const IblCubeTarget& irradiance) {
  if (irradiance.layers <= 5) {
    return std::unexpected(prefilter_detail::backend_error(
        "fill_irradiance_cube",
        "sky_ibl_fill_device: the irradiance target has " + std::to_string(irradiance.layers) + " layers; a cube needs 6"));
  }
  const ComputeKernel kernel = ibl_kernel(gpu, IblKernelKind::irradiance);
  const vesk_gpu::SamplerHandle sampler = create_prefilter_sampler(gpu.device);
  const std::uint32_t size = std::max<std::uint32_t>(1, irradiance.size);
  const CubeMipLayout regions = plan_face_regions_single_mip(size, cube_layout_format(irradiance.format) == cube_format_rgba8);
  auto encoder = gpu.device.create_command_encoder("sky-irradiance-fill");
  for (const FaceMipEntry& region : regions.entries) {
    // Four 32-bit values, exactly the 16-byte minimum dispatch_buffers allocates. The sample count
    // is the constant irradiance_cube_cpu uses, so both routes take equally many samples.
    const std::array<std::uint32_t, 4> params{region.face, size, irradiance_fill_samples, 0};
    auto buffers = prefilter_detail::dispatch_buffers(gpu, "ibl-irradiance-params", "ibl-irradiance-out",
                                                      std::as_bytes(std::span(params)), size);
    if (!buffers) return std::unexpected(buffers.error());
    const vesk_gpu::BindEntry entries[] = {{0, vesk_gpu::BufferRange{buffers->params}},
                                           {1, vesk_gpu::BufferRange{buffers->out}},
                                           {2, environment},
                                           {3, sampler}};
    const std::uint32_t groups = (size + 7) / 8;
    dispatch_compute_kernel(*kernel, gpu.device, encoder, entries, groups, groups, 1);
    pack_and_copy_face(gpu, encoder, buffers->out, region.face, 0, size, irradiance.texture, irradiance.format);
  }
  // One submit covers all six faces, so an error on a later face submits nothing from this
  // encoder.
  gpu.device.submit_one(encoder.finish("sky-irradiance-fill"));
  return {};
}

// Uses the same layout call as the device path, so the same faces and mips are written. It returns
// no status, and the target must have the layers and mips the plan covers, since they are not
// checked here.
void prefilter_cube_cpu(const vesk_gpu::Device& device, const PrefilterPlan& plan, const IblCubeTarget& target,
                        const EnvFunction& env) {
  const CubeMipLayout regions = cube_mip_layout(plan.face_size, plan.mip_count, cube_layout_format(target.format));
  const auto bytes = pack_cube_regions(regions, [&](std::uint8_t face, std::uint32_t mip, std::uint32_t size) {
    return prefilter_face_cpu(face, size, prefilter_mip_roughness(plan, mip), prefilter_mip_samples(plan, mip), env);
  });
  write_face_regions(device, target.texture, regions, bytes);
}

void irradiance_cube_cpu(const vesk_gpu::Device& device, const IblCubeTarget& irradiance, const EnvFunction& env) {
  const std::uint32_t size = std::max<std::uint32_t>(1, irradiance.size);
  const CubeMipLayout regions =
      plan_face_regions_single_mip(size, cube_layout_format(irradiance.format) == cube_format_rgba8);
  // The layout has a single mip, so the mip argument is left unnamed.
  const auto bytes = pack_cube_regions(regions, [&](std::uint8_t face, std::uint32_t, std::uint32_t face_size) {
    return ibl_irradiance_face_cpu(face, face_size, irradiance_fill_samples, env);
  });
  write_face_regions(device, irradiance.texture, regions, bytes);
}

}  // namespace vesk_render
