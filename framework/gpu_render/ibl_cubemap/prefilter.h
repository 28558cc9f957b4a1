#pragma once
// The GGX specular prefilter and the irradiance convolution on the device, with the plan of the
// specular cube's mips and the CPU twin of the prefilter. The device paths record every face and
// mip into one encoder and submit it before they return, so the passes encoded after a fill read
// the filled cube.
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/ibl_cubemap/cubemap_gen.h"
#include "framework/render/error.h"

namespace vesk_render {

struct PrefilterPlan {
  std::vector<std::uint32_t> samples;  // one count per mip, mip 0 first
  std::uint32_t face_size = 0;
  std::uint32_t mip_count = 0;
};

// ⌊log2 size⌋ + 1 mips; roughness i / (mips − 1); samples falling linearly from 128 to 32.
PrefilterPlan plan_prefilter(std::uint32_t face_size);
float prefilter_mip_roughness(const PrefilterPlan& plan, std::uint32_t mip);
// The plan's count for `mip` (the formula past the list), never below 1.
std::uint32_t prefilter_mip_samples(const PrefilterPlan& plan, std::uint32_t mip);

// One face of one mip, the rule the kernel runs (a zero weight sum gives black here).
CpuFace prefilter_face_cpu(std::uint8_t face, std::uint32_t size, float roughness, std::uint32_t samples,
                           const EnvFunction& env);

// Whether the prefilter kernel's source holds `text` (the contract check reads the same text the
// kernel is built from).
bool prefilter_source_contains(std::string_view text);

std::expected<void, RenderError> check_compute_support(std::uint32_t storage_buffer_limit, bool compute,
                                                       std::string_view label, std::uint32_t storage_buffers);
std::expected<void, RenderError> check_prefilter_device(std::uint32_t storage_buffer_limit, bool compute,
                                                        std::uint32_t plan_face_size, std::uint32_t plan_mip_count);

// A cube texture with what the fills need to know of it (a texture handle does not say).
struct IblCubeTarget {
  vesk_gpu::TextureHandle texture;
  std::uint32_t size = 0;
  std::uint32_t layers = 6;
  std::uint32_t mips = 1;
  vesk_gpu::c::WGPUTextureFormat format = vesk_gpu::c::WGPUTextureFormat::RGBA16Float;
};

// Prefilters the cube behind `environment` (sampled at mip 0 through `sampler`) into every face
// and mip of `target`; fails before any GPU work when the target lacks layers or mips.
std::expected<void, RenderError> ibl_env_cube_prefilter_device(const GpuContext& gpu,
                                                               const vesk_gpu::TextureViewHandle& environment,
                                                               const vesk_gpu::SamplerHandle& sampler,
                                                               const PrefilterPlan& plan, const IblCubeTarget& target);
// Convolves the cube behind `environment` into the six faces of `irradiance` (64 samples).
std::expected<void, RenderError> fill_irradiance_cube(const GpuContext& gpu,
                                                      const vesk_gpu::TextureViewHandle& environment,
                                                      const IblCubeTarget& irradiance);

// The CPU twins' uploads: every face and mip of `target` from `env`.
void prefilter_cube_cpu(const vesk_gpu::Device& device, const PrefilterPlan& plan, const IblCubeTarget& target,
                        const EnvFunction& env);
void irradiance_cube_cpu(const vesk_gpu::Device& device, const IblCubeTarget& irradiance, const EnvFunction& env);

inline constexpr std::uint32_t irradiance_fill_samples = 64;

}  // namespace vesk_render
