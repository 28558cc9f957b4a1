#pragma once
// The five pipelines of the UI program for one colour format: replace, and one per blend mode
// (normal, add, multiply, screen). They share the program, the "ui" bind group layout, the
// 116-byte instance layout and depth testing on Depth24Plus (LessEqual, writes on), so a batch
// changes only the pipeline its blend mode picks.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/shader_defs.h"
#include "framework/render/error.h"
#include "framework/ui/style/enums.h"

namespace vesk_render {

// Variant numbers in the pipeline key: assigned in build order, replace first.
inline constexpr std::uint32_t kUiReplaceVariant = 1;
inline constexpr std::array<std::uint32_t, 4> kUiBlendVariants{0, 2, 3, 4};  // normal, add, multiply, screen

// The instance buffer layout: stride 116, eight attributes, one step per instance.
vesk_gpu::VertexBufferLayout ui_instance_layout();

// The "ui" bind group layout: the frame uniform and seven non-filterable textures.
vesk_gpu::BindGroupLayoutHandle create_ui_bind_group_layout(const vesk_gpu::Device& device);

// Colour blending per mode; alpha is source-over for every mode.
vesk_gpu::BlendState ui_blend_state(vesk_ui::BlendMode mode);

// One pipeline of the UI program's family: label "ui", the instance layout, one colour target in
// `format` (no blending when `blend` is empty), Depth24Plus with LessEqual and writes on, one
// sample. The side layers build their own sets from it.
RenderPipelineRequest ui_pipeline_request(const vesk_gpu::PipelineLayoutHandle& layout, vesk_gpu::TextureFormat format,
                                          ShaderDefs defines, std::uint32_t variant,
                                          std::optional<vesk_gpu::BlendState> blend);

// The requests in build order: replace (with "REPLACE" added to `defines`), then the blend modes
// in order. `layout` must outlive the requests.
std::array<RenderPipelineRequest, 5> ui_pipeline_requests(const vesk_gpu::PipelineLayoutHandle& layout,
                                                          vesk_gpu::TextureFormat format, const ShaderDefs& defines);

struct UiPipelines {
  vesk_gpu::BindGroupLayoutHandle bind_group_layout;
  vesk_gpu::PipelineLayoutHandle pipeline_layout;
  vesk_gpu::RenderPipelineHandle replace;
  std::array<vesk_gpu::RenderPipelineHandle, 4> blend;  // in blend-mode order
  const vesk_gpu::RenderPipelineHandle& for_mode(vesk_ui::BlendMode mode) const {
    return blend[static_cast<std::size_t>(mode)];
  }
};

// The blend-mode pipelines as built, in blend-mode order; anything but exactly four fails with
// "one UI pipeline per blend mode".
std::expected<std::array<vesk_gpu::RenderPipelineHandle, 4>, RenderError> ui_blend_pipelines(
    std::vector<vesk_gpu::RenderPipelineHandle> built);

// Each pipeline awaited in turn from the device's cache; a failed one fails the build with its
// error.
class UiPipelinesBuild {
 public:
  UiPipelinesBuild(const GpuContext& context, vesk_gpu::TextureFormat format, ShaderDefs defines);
  UiPipelinesBuild(UiPipelinesBuild&&) noexcept;
  UiPipelinesBuild& operator=(UiPipelinesBuild&&) noexcept;
  ~UiPipelinesBuild();
  std::optional<std::expected<UiPipelines, RenderError>> poll(const vesk::Waker& waker);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vesk_render
