#pragma once
// Baked reflection probes: each probe is captured as six cube faces around its position, then
// every mip of its octahedral map is prefiltered with a GGX lobe whose roughness rises with the
// mip. This makes the map array, the capture target and the prefilter pipeline with its
// uniforms; capturing and prefiltering are per-frame work.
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
#include "framework/gpu_render/sky/fullscreen_pipeline.h"

namespace vesk_render {

inline constexpr std::uint32_t reflection_probe_max = 16;
inline constexpr std::uint32_t reflection_probe_size = 128;
inline constexpr std::uint32_t reflection_probe_mips = 6;
inline constexpr std::uint32_t reflection_capture_mips = 7;
inline constexpr std::uint64_t prefilter_block_size = 400;
inline constexpr std::uint32_t prefilter_slots = 6;

// Fragment `fs_main` over `vs_fullscreen`: group 0 `capture` (the six faces as a 2D array),
// `linear_clamp`, `pf` (the six face cameras and roughness, face size, mip count, samples).
std::string_view probe_prefilter_shader_source();

// The uniform buffer's size: six slots of the 400-byte block, each rounded up to the alignment.
std::uint64_t prefilter_slot_size(std::uint32_t uniform_offset_alignment);
std::uint64_t prefilter_buffer_size(std::uint32_t uniform_offset_alignment);

LayoutEntries probe_prefilter_layout_entries();

struct ReflectionProbes {
  vesk_gpu::TextureHandle maps;  // "reflection-probes": one octahedral map per layer
  vesk_gpu::TextureViewHandle maps_view;
  vesk_gpu::TextureHandle capture;  // "reflection-probe-capture": +X, −X, +Y, −Y, +Z, −Z
  vesk_gpu::TextureViewHandle capture_view;
  BindLayout layout;  // "probe-prefilter"
  vesk_gpu::PipelineLayoutHandle pipeline_layout;
  vesk_gpu::RenderPipelineHandle pipeline;
  vesk_gpu::BufferHandle uniform;  // "probe-prefilter": slot m at m × slot_size
  std::uint64_t slot_size = 0;
  vesk_gpu::SamplerHandle sampler;  // "probe-prefilter"
};

// The device and cache outlive the future.
class ReflectionProbesBuild {
 public:
  ReflectionProbesBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                        std::uint32_t uniform_offset_alignment);
  std::optional<std::expected<ReflectionProbes, PipelineError>> poll(const vesk::Waker& waker);

 private:
  const vesk_gpu::Device* device_;
  std::uint32_t alignment_;
  ReflectionProbes probes_;
  std::optional<FullscreenPipelineBuild> build_;
};
ReflectionProbesBuild build_reflection_probes(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                              std::uint32_t uniform_offset_alignment);

}  // namespace vesk_render
