#pragma once
// The physically based sky's lookup tables over a spherical planet (Rayleigh, Mie and ozone
// media): transmittance to the top of the atmosphere, the multiple-scattering term and the
// per-frame sky-view table around the camera. This makes their GPU objects and pipelines; the
// per-frame code fills the "atmosphere" block and draws the tables. Devices without float render
// targets store the tables encoded in 10 bits (ENCODED_LUTS) and the froxel volume in 8.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"
#include "framework/gpu_render/scene_pass/scene_shader_config.h"
#include "framework/gpu_render/shader_defs.h"
#include "framework/gpu_render/sky/fullscreen_pipeline.h"

namespace vesk_render {

inline constexpr std::uint32_t transmittance_lut_width = 256;
inline constexpr std::uint32_t transmittance_lut_height = 64;
inline constexpr std::uint32_t multiscatter_lut_size = 32;
inline constexpr std::uint32_t skyview_lut_width = 192;
inline constexpr std::uint32_t skyview_lut_height = 108;

struct AtmosphereFormats {
  vesk_gpu::c::WGPUTextureFormat lut = vesk_gpu::c::WGPUTextureFormat::RGBA16Float;
  vesk_gpu::c::WGPUTextureFormat volume = vesk_gpu::c::WGPUTextureFormat::RGBA16Float;
  ShaderDefs defines = {};  // ENCODED_LUTS without float targets
};
AtmosphereFormats atmosphere_formats(bool float_targets);

// Entry points `fs_transmittance`, `fs_multiscatter` and `fs_skyview` over `vs_fullscreen`.
std::string_view atmosphere_lut_shader_source();

// Fragment-visible: 0 the atmosphere block, 1 and 2 the tables a pass reads, 3 their sampler.
LayoutEntries atmosphere_lut_layout_entries();

enum class AtmosphereLut : std::uint8_t { transmittance, multiscatter, skyview };
inline constexpr std::array<std::string_view, 3> atmosphere_lut_entry_points = {"fs_transmittance", "fs_multiscatter",
                                                                                "fs_skyview"};

struct AtmosphereLuts {
  AtmosphereFormats formats;
  BindLayout layout;  // "atmosphere-luts"
  vesk_gpu::PipelineLayoutHandle pipeline_layout;
  std::array<vesk_gpu::RenderPipelineHandle, 3> pipelines;  // by AtmosphereLut
  vesk_gpu::BufferHandle uniform;                          // "atmosphere", 112 bytes
  vesk_gpu::TextureViewHandle transmittance;               // "atmosphere-transmittance"
  vesk_gpu::TextureViewHandle multiscatter;                // "atmosphere-multiscatter"
  vesk_gpu::TextureViewHandle skyview;                     // "atmosphere-skyview"
  vesk_gpu::TextureViewHandle stand_in;                    // "atmosphere-stand-in", 1x1
  vesk_gpu::SamplerHandle sampler;                         // "atmosphere"
  // Per pass: transmittance reads only the stand-in, multiple scattering the transmittance,
  // the sky view both tables.
  std::array<vesk_gpu::BindGroupHandle, 3> groups;
};

// The three pipelines are built one after the other, then the buffer, the tables and the bind
// groups are made. The device and the cache outlive the future.
class AtmosphereLutsBuild {
 public:
  AtmosphereLutsBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                      const SceneShaderConfig& config);
  std::optional<std::expected<AtmosphereLuts, PipelineError>> poll(const vesk::Waker& waker);

 private:
  void start_next();

  std::shared_ptr<PipelineCache> cache_;
  const vesk_gpu::Device* device_;
  AtmosphereLuts luts_;
  std::size_t built_ = 0;
  std::optional<FullscreenPipelineBuild> build_;
};
AtmosphereLutsBuild build_atmosphere_luts(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                          const SceneShaderConfig& config);

}  // namespace vesk_render
