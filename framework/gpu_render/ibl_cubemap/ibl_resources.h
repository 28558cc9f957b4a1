#pragma once
// The image-based lighting objects of the lit shader's group 3: the specular and irradiance
// environment cubes, their sampler, the light-probe grid (header and texel rows) and the
// split-sum BRDF table. The cubes and the grid start empty for the per-frame fills; the BRDF
// table is computed once on the CPU and uploaded at creation.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/scene_pass/scene_shader_config.h"

namespace vesk_render {

inline constexpr std::uint32_t ibl_cube_size = 64;
inline constexpr std::uint32_t ibl_cube_mips = 7;
inline constexpr std::uint32_t ibl_irradiance_size = 16;
inline constexpr std::uint32_t brdf_lut_size = 32;
inline constexpr std::uint32_t probe_grid_columns = 512;
inline constexpr std::uint32_t probe_grid_rows = 2048;

// One texel per (view cosine column, roughness row), row-major: split-sum scale, split-sum bias,
// Charlie sheen albedo, and the row's average directional albedo; each in [0, 1].
std::vector<std::array<float, 4>> brdf_lut_texels();
// The texels as little-endian half floats: 32 rows of 256 bytes.
std::vector<std::byte> brdf_lut_bytes(const std::vector<std::array<float, 4>>& texels);

struct IblResources {
  vesk_gpu::TextureHandle cube;  // "instance-ibl-cube"
  vesk_gpu::TextureViewHandle cube_view;
  vesk_gpu::TextureHandle irradiance;  // "instance-ibl-irradiance-cube"
  vesk_gpu::TextureViewHandle irradiance_view;
  vesk_gpu::TextureHandle brdf_lut;  // "ibl-brdf-lut"
  vesk_gpu::TextureViewHandle brdf_lut_view;
  vesk_gpu::BufferHandle probe_grid_header;  // "instance-probe-grid-header": zero means no grid
  vesk_gpu::TextureHandle probe_grid_row;    // "instance-probe-grid-row"
  vesk_gpu::TextureViewHandle probe_grid_row_view;
  vesk_gpu::SamplerHandle sampler;  // "instance-ibl-samp"
  vesk_gpu::c::WGPUTextureFormat cube_format = vesk_gpu::c::WGPUTextureFormat::RGBA16Float;
  float max_mip = float(ibl_cube_mips - 1);  // the frame block's ibl_params.x
};

// 8-bit cubes under `hdr_restricted`; the BRDF table is half float in every configuration.
std::expected<IblResources, std::string> create_ibl_resources(const vesk_gpu::Device& device,
                                                              const SceneShaderConfig& config);

}  // namespace vesk_render
