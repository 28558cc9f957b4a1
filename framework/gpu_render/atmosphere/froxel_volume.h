#pragma once
// The froxel volume: for 64 × 36 screen tiles and 64 exponential depth slices, the light
// scattered into the view ray and the transmittance along it (aerial perspective and height fog).
// Each slice is drawn in its own pass onto what the slice before it gathered, which the
// per-frame code copies into "froxel-previous" between passes. Also here: the sky's bind-group
// objects, made from the same tables and volume.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/atmosphere/atmosphere_luts.h"
#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/scene_pass/scene_shader_config.h"
#include "framework/gpu_render/sky/fullscreen_pipeline.h"
#include "framework/gpu_render/sky/sky_pass.h"

namespace vesk_render {

inline constexpr std::uint32_t froxel_width = 64;
inline constexpr std::uint32_t froxel_height = 36;
inline constexpr std::uint32_t froxel_slices = 64;
inline constexpr std::uint64_t froxel_volume_block_size = 80;

// Fragment `fs_main` over `vs_fullscreen`; group 0 the frame's, 1 `froxel_layout_entries`, 2 the
// scene's lights.
std::string_view froxel_shader_source();

// One slice's uniform rounded up to the device's uniform offset alignment (taken as at least 1).
std::uint64_t froxel_slot_size(std::uint32_t uniform_offset_alignment);

// Fragment-visible: 0 the atmosphere block, 1 transmittance, 2 multiple scattering, 3 their
// sampler, 4 the slice's uniform, 5 the previous slice (unfilterable).
LayoutEntries froxel_layout_entries();

struct FroxelVolume {
  vesk_gpu::TextureHandle volume;  // "froxel-volume", 64 layers
  vesk_gpu::TextureHandle previous;  // "froxel-previous"
  vesk_gpu::TextureViewHandle previous_view;
  vesk_gpu::TextureViewHandle array_view;  // read by the lit and sky shaders
  std::array<vesk_gpu::TextureViewHandle, froxel_slices> slice_views;  // "froxel-slice" j: layer j
  vesk_gpu::BufferHandle uniform;  // "froxel-volume": slot j at j × slot_size
  std::uint64_t slot_size = 0;
  BindLayout layout;  // "froxel-volume"
  // Slice 0 reads "atmosphere-stand-in" in place of the previous slice.
  std::array<vesk_gpu::BindGroupHandle, froxel_slices> groups;
  vesk_gpu::PipelineLayoutHandle pipeline_layout;
  vesk_gpu::RenderPipelineHandle pipeline;
};

struct FroxelLayouts {
  vesk_gpu::BindGroupLayoutHandle group0;  // the scene's frame group
  vesk_gpu::BindGroupLayoutHandle lights;  // the scene's lights group
};

// Makes the objects at once and builds the pipeline with the scene lighting defines; the
// device, cache and `luts` outlive the future.
class FroxelVolumeBuild {
 public:
  FroxelVolumeBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                    const SceneShaderConfig& config, const AtmosphereLuts& luts, const FroxelLayouts& layouts,
                    std::uint32_t uniform_offset_alignment);
  std::optional<std::expected<FroxelVolume, PipelineError>> poll(const vesk::Waker& waker);

 private:
  FroxelVolume volume_;
  std::optional<std::string> failure_;
  std::optional<FullscreenPipelineBuild> build_;
};
FroxelVolumeBuild build_froxel_volume(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                      const SceneShaderConfig& config, const AtmosphereLuts& luts,
                                      const FroxelLayouts& layouts, std::uint32_t uniform_offset_alignment);

struct SkyBindings {
  SkyLayouts layouts;                      // "sky" bind-group and pipeline layouts
  vesk_gpu::BufferHandle stylised;         // "sky-stylised", 416 bytes
  vesk_gpu::TextureHandle volume_stand_in;  // "sky-volume-stand-in": no fog, full transmittance
  vesk_gpu::TextureViewHandle volume_stand_in_view;
  // First with the stand-in volume (a stylised sky without fog), then with the froxel volume.
  std::array<vesk_gpu::BindGroupHandle, 2> groups;
};
std::expected<SkyBindings, std::string> create_sky_bindings(const vesk_gpu::Device& device,
                                                            const AtmosphereLuts& luts, const FroxelVolume& volume,
                                                            const vesk_gpu::BindGroupLayoutHandle& group0);

}  // namespace vesk_render
