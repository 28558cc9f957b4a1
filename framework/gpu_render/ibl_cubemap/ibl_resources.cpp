/*
 * Creates the textures, views, buffer and sampler for image-based lighting and computes the BRDF
 * table on the CPU. The table is integrated numerically, one roughness row at a time, then
 * converted to half floats and uploaded while the objects are being made. The cubes are only
 * allocated, and the probe grid gets a zeroed header. A refused header buffer is the one failure
 * returned to the caller.
 */
#include "framework/gpu_render/ibl_cubemap/ibl_resources.h"

#include <algorithm>
#include <cmath>

#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"
#include "framework/gpu_render/scene_pass/scene_utilities.h"

namespace vesk_render {

namespace {

constexpr float ibl_tau = 6.28318530718f;
constexpr std::uint32_t brdf_split_sum_samples = 2048;

// The bits of k mirrored about the binary point (Van der Corput).
float brdf_radical_inverse(std::uint32_t k) {
  // Swaps ever smaller groups until all 32 bits are reversed, then scales by 2^-32: k = 1 gives
  // 0.5, 2 gives 0.25 and 3 gives 0.75. Successive samples therefore spread around the circle
  // instead of sweeping it in order.
  k = (k << 16) | (k >> 16);
  k = ((k & 0x55555555u) << 1) | ((k & 0xAAAAAAAAu) >> 1);
  k = ((k & 0x33333333u) << 2) | ((k & 0xCCCCCCCCu) >> 2);
  k = ((k & 0x0F0F0F0Fu) << 4) | ((k & 0xF0F0F0F0u) >> 4);
  k = ((k & 0x00FF00FFu) << 8) | ((k & 0xFF00FF00u) >> 8);
  return float(double(k) * 0x1p-32);
}

// Charlie sheen directional albedo by midpoint quadrature over the hemisphere.
float brdf_sheen_albedo(float nv, float inverse_alpha) {
  // The normal is z and the view vector lies in the xz plane, V = (sin_v, 0, nv). Isotropy makes
  // one view azimuth enough.
  const float sin_v = std::sqrt(std::max(1.0f - nv * nv, 0.0f));
  double sum = 0.0;
  for (int u = 0; u < 32; ++u) {
    const float nl = (float(u) + 0.5f) / 32.0f;
    const float sin_l = std::sqrt(std::max(1.0f - nl * nl, 0.0f));
    for (int w = 0; w < 16; ++w) {
      const float phi = (float(w) + 0.5f) / 16.0f * ibl_tau;
      const float hx = sin_v + sin_l * std::cos(phi), hy = sin_l * std::sin(phi), hz = nv + nl;
      const float nh = (nl + nv) / std::max(std::sqrt(hx * hx + hy * hy + hz * hz), 1e-6f);
      // Charlie's D uses the sine of the half angle; the base here is sine squared, hence the
      // halved exponent. The 1/128 floor keeps the base above zero when the half vector meets the
      // normal.
      const float d = (2.0f + inverse_alpha) * std::pow(std::max(1.0f - nh * nh, 1.0f / 128.0f), inverse_alpha / 2.0f) /
                      ibl_tau;
      const float vis = std::clamp(1.0f / (4.0f * (nl + nv - nl * nv) + 1e-5f), 0.0f, 1.0f);
      sum += double(vis * d * nl);
    }
  }
  // 512 is the 32 × 16 sample count. Steps uniform in cosine and azimuth cover equal solid angles,
  // so the mean times 2π is the hemisphere integral.
  return std::clamp(float(sum * double(ibl_tau) / 512.0), 0.0f, 1.0f);
}

// The two parts of the split sum: specular reflectance is F0 · scale + bias.
struct SplitSum {
  float scale = 0.0f;
  float bias = 0.0f;
};

// GGX importance sampling with the height-correlated Smith term, without a Fresnel tint.
SplitSum brdf_split_sum(float nv, float alpha2) {
  const float sin_v = std::sqrt(std::max(1.0f - nv * nv, 0.0f));
  SplitSum out;
  for (std::uint32_t k = 0; k < brdf_split_sum_samples; ++k) {
    const float xi = (float(k) + 0.5f) / float(brdf_split_sum_samples);
    const float azimuth = ibl_tau * brdf_radical_inverse(k);
    // Inverts the GGX distribution for the half vector's cosine. xi stays below 1 because samples
    // sit at midpoints, so cos_h is never zero when it divides below.
    const float cos_h = std::sqrt((1.0f - xi) / (xi * (alpha2 - 1.0f) + 1.0f));
    const float sin_h = std::sqrt(std::max(1.0f - cos_h * cos_h, 0.0f));
    const float vh = sin_v * sin_h * std::cos(azimuth) + nv * cos_h;
    // Skipped samples add nothing but still count in the divisor, so light lost below the horizon
    // lowers the result.
    if (vh <= 0.0f) continue;
    float nl = 2.0f * vh * cos_h - nv;
    if (nl <= 0.0f) continue;
    nl = std::min(nl, 1.0f);
    const float g = 2.0f * nl * nv /
                    (nl * std::sqrt(nv * nv * (1.0f - alpha2) + alpha2) + nv * std::sqrt(nl * nl * (1.0f - alpha2) + alpha2));
    // This is what remains of BRDF times cosine over the sampling density: D cancels, leaving G ·
    // VH / (NH · NV). nv must be above zero, which the caller's clamp ensures.
    const float gv = vh * g / (cos_h * nv);
    // Schlick's Fresnel weight, which divides each sample between scale and bias.
    const float fc = std::pow(std::clamp(1.0f - vh, 0.0f, 1.0f), 5.0f);
    out.scale += gv * (1.0f - fc) / float(brdf_split_sum_samples);
    out.bias += gv * fc / float(brdf_split_sum_samples);
  }
  return out;
}

}  // namespace

std::vector<std::array<float, 4>> brdf_lut_texels() {
  constexpr std::uint32_t n = brdf_lut_size;
  std::vector<std::array<float, 4>> texels(std::size_t{n} * n);
  for (std::uint32_t j = 0; j < n; ++j) {
    const float r = (float(j) + 0.5f) / float(n);
    // Sheen keeps the roughness as given, floored only against division by zero; the split sum
    // clamps it where GGX sampling degenerates.
    const float inverse_alpha = 1.0f / std::max(r * r, 1e-4f);
    // Only row 0 is affected at this table size: its roughness is 1/64 ≈ 0.016 and rises to 0.04,
    // while row 1 is already at 3/64 ≈ 0.047.
    const float rg = std::clamp(r, 0.04f, 1.0f);
    const float alpha = rg * rg, alpha2 = alpha * alpha;
    for (std::uint32_t i = 0; i < n; ++i) {
      const float nv = std::clamp((float(i) + 0.5f) / float(n), 0.001f, 1.0f);
      const SplitSum split = brdf_split_sum(nv, alpha2);
      texels[j * n + i] = {split.scale, split.bias, brdf_sheen_albedo(nv, inverse_alpha), 0.0f};
    }
    // Cosine-weighted mean of scale + bias over the row, 2∫E(μ)μdμ. The weights 2(i + 0.5)/n
    // average to 1, so a row of ones would give 1. It needs the whole row, hence the second pass,
    // and it reads values not yet clamped.
    double average = 0.0;
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto& t = texels[j * n + i];
      average += 2.0 * double(t[0] + t[1]) * (double(i) + 0.5) / double(n);
    }
    for (std::uint32_t i = 0; i < n; ++i) texels[j * n + i][3] = float(average / double(n));
  }
  for (auto& texel : texels) {
    for (float& x : texel) x = std::clamp(x, 0.0f, 1.0f);
  }
  return texels;
}

// Four channels of two bytes make 8 bytes per texel, so the 32 × 32 table takes 8192 bytes.
std::vector<std::byte> brdf_lut_bytes(const std::vector<std::array<float, 4>>& texels) {
  std::vector<std::byte> bytes;
  bytes.reserve(texels.size() * 8);
  for (const auto& texel : texels) {
    for (const float x : texel) push_unorm_half(bytes, x);
  }
  return bytes;
}

std::expected<IblResources, std::string> create_ibl_resources(const vesk_gpu::Device& device,
                                                              const SceneShaderConfig& config) {
  namespace c = vesk_gpu::c;
  IblResources ibl;
  ibl.cube_format = config.hdr_restricted ? c::WGPUTextureFormat::RGBA8Unorm : c::WGPUTextureFormat::RGBA16Float;
  // CopyDst is what permits the queue writes and buffer copies that fill these textures.
  constexpr c::WGPUFlags usage = c::texture_usage::CopySrc | c::texture_usage::CopyDst | c::texture_usage::TextureBinding;
  // Seven mips take the 64-texel edge down to 1.
  ibl.cube = device.create_texture({.label = "instance-ibl-cube",
                                    .usage = usage,
                                    .width = ibl_cube_size,
                                    .height = ibl_cube_size,
                                    .format = ibl.cube_format,
                                    .mip_level_count = ibl_cube_mips,
                                    .depth_or_array_layers = 6});
  ibl.cube_view = vesk_gpu::create_view(ibl.cube, {.label = "instance-ibl-cube-view", .dimension = vesk_gpu::ViewDimension::cube});
  ibl.irradiance = device.create_texture({.label = "instance-ibl-irradiance-cube",
                                          .usage = usage,
                                          .width = ibl_irradiance_size,
                                          .height = ibl_irradiance_size,
                                          .format = ibl.cube_format,
                                          .depth_or_array_layers = 6});
  ibl.irradiance_view =
      vesk_gpu::create_view(ibl.irradiance, {.label = "instance-ibl-irradiance-view", .dimension = vesk_gpu::ViewDimension::cube});
  ibl.brdf_lut = device.create_texture({.label = "ibl-brdf-lut",
                                        .usage = usage,
                                        .width = brdf_lut_size,
                                        .height = brdf_lut_size,
                                        .format = c::WGPUTextureFormat::RGBA16Float});
  // A row is 32 · 8 = 256 bytes with no padding, matching the tightly packed bytes.
  device.write_texture(ibl.brdf_lut, brdf_lut_bytes(brdf_lut_texels()), brdf_lut_size * 8, brdf_lut_size,
                       brdf_lut_size);
  ibl.brdf_lut_view = vesk_gpu::create_view(ibl.brdf_lut, {.label = "ibl-brdf-lut-view"});
  const std::vector<std::byte> zero_header(probe_grid_header_size);
  auto header = device.create_buffer({"instance-probe-grid-header",
                                      c::buffer_usage::Uniform | c::buffer_usage::CopyDst | c::buffer_usage::CopySrc,
                                      probe_grid_header_size});
  // Returning here drops the textures and views already created along with `ibl`.
  if (!header) return std::unexpected(header.error());
  ibl.probe_grid_header = *header;
  ibl.probe_grid_row = device.create_texture({.label = "instance-probe-grid-row",
                                              .usage = usage,
                                              .width = probe_grid_columns,
                                              .height = probe_grid_rows,
                                              .format = c::WGPUTextureFormat::RGBA32Float});
  ibl.probe_grid_row_view = vesk_gpu::create_view(ibl.probe_grid_row, {.label = "instance-probe-grid-row-view"});
  device.write_buffer(ibl.probe_grid_header, 0, zero_header);
  ibl.sampler = create_sampler_labeled(device, "instance-ibl-samp");
  return ibl;
}

}  // namespace vesk_render
