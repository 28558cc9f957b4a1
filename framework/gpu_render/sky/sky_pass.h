#pragma once
// The sky background: one triangle at the far plane after the opaque scene, drawn wherever no
// surface is nearer. It shows the physically based sky (the sky-view table and a limb-darkened
// sun disc) or the frame's stylised sky, with the froxel volume's last slice of fog over it.
// Pipelines are kept per sample count, because a quality change may change the scene's.
#include <cstdint>
#include <expected>
#include <map>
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

inline constexpr std::uint64_t atmosphere_block_size = 112;
inline constexpr std::uint64_t stylised_sky_block_size = 416;

// The sky program's text: entry points `vs_sky` and `fs_sky`; group 0 the frame block, group 1
// the bindings of `sky_layout_entries`.
std::string_view sky_shader_source();

// Group 1 of the sky, fragment-visible: 0 the atmosphere block, 1 the transmittance table, 2 the
// sky-view table, 3 their filtering sampler, 4 the froxel volume (a 2D array), 5 the stylised-sky
// block.
LayoutEntries sky_layout_entries();

struct SkyLayouts {
  BindLayout sky;                            // "sky"
  vesk_gpu::PipelineLayoutHandle pipeline;   // "sky": the frame's group 0, then "sky"
};
SkyLayouts create_sky_layouts(const vesk_gpu::Device& device, const vesk_gpu::BindGroupLayoutHandle& group0);

struct SkyPipelines {
  std::shared_ptr<PipelineCache> cache;
  vesk_gpu::PipelineLayoutHandle layout;
  vesk_gpu::TextureFormat color_format{vesk_gpu::FormatKind::rgba16_float};
  vesk_gpu::TextureFormat depth_format{vesk_gpu::FormatKind::depth32_float};
  bool float_targets = true;  // without: the tables are stored encoded (ENCODED_LUTS)
  std::map<std::uint32_t, vesk_gpu::RenderPipelineHandle> by_sample_count;
};

// "sky" for `sample_count`: ENCODED_LUTS without float targets; colour + background × source
// alpha for colour, premultiplied over for alpha; the depth tested LessEqual, never written.
FullscreenPipelineDesc sky_pipeline_desc(const SkyPipelines& sky, std::uint32_t sample_count);

// Ready at once when the sample count has a pipeline; otherwise builds it and stores it (over
// any previous entry). A failed build stores nothing. `sky` and the device outlive the future.
class SkyPipelineEnsure {
 public:
  SkyPipelineEnsure(SkyPipelines& sky, const vesk_gpu::Device& device, std::uint32_t sample_count);
  std::optional<std::expected<void, PipelineError>> poll(const vesk::Waker& waker);

 private:
  SkyPipelines* sky_;
  std::uint32_t sample_count_;
  std::optional<FullscreenPipelineBuild> build_;
};
SkyPipelineEnsure ensure_sky_pipeline(SkyPipelines& sky, const vesk_gpu::Device& device, std::uint32_t sample_count);

}  // namespace vesk_render
