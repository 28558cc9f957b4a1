#pragma once
// The vector layer's GPU programs: "vector-path" shades tessellated path triangles with the
// vector paint model (solid, linear, two-point conical and sweep gradients read from 256-texel
// ramps) and writes premultiplied colour; four pipelines of it differ only in blending and
// stencil operation (paint, erase, clip push, clip pop). "vector-composite" lays the finished
// layer over a target with straight alpha.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/gpu/format_capabilities.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/render/error.h"

namespace vesk_render {

std::string_view vector_path_wgsl();
std::string_view vector_composite_wgsl();

// 4 when both the colour and the stencil format multisample 4×, else 1.
std::uint32_t vector_sample_count(const vesk_gpu::FormatCapabilities& colour,
                                  const vesk_gpu::FormatCapabilities& stencil);
std::uint32_t vector_sample_count(const vesk_gpu::Adapter& adapter);

enum class VectorPathVariant : std::uint32_t { paint = 0, erase = 1, clip_push = 2, clip_pop = 3 };

struct VectorPipelines {
  vesk_gpu::BindGroupLayoutHandle paint_layout;      // "vector-paint"
  vesk_gpu::BindGroupLayoutHandle composite_layout;  // "vector-composite"
  std::array<vesk_gpu::RenderPipelineHandle, 4> paths;  // in variant order
  vesk_gpu::RenderPipelineHandle composite;
  vesk_gpu::SamplerHandle sampler;  // "vector-ramps"
  std::uint32_t sample_count = 1;
};

// The pipeline requests of the set-up, in order: the four path variants, then the composite for
// `composite_format`. The layouts must outlive the requests.
std::array<RenderPipelineRequest, 5> vector_pipeline_requests(const vesk_gpu::PipelineLayoutHandle& paint,
                                                              const vesk_gpu::PipelineLayoutHandle& composite,
                                                              vesk_gpu::TextureFormat composite_format,
                                                              std::uint32_t sample_count);

// The set-up: layouts, the sampler, then each pipeline awaited in turn from the device's cache.
// A failed pipeline fails the set-up with its error.
class VectorPipelinesBuild {
 public:
  VectorPipelinesBuild(const GpuContext& context, vesk_gpu::TextureFormat composite_format,
                       std::uint32_t sample_count);
  VectorPipelinesBuild(VectorPipelinesBuild&&) noexcept;
  VectorPipelinesBuild& operator=(VectorPipelinesBuild&&) noexcept;
  ~VectorPipelinesBuild();
  std::optional<std::expected<VectorPipelines, RenderError>> poll(const vesk::Waker& waker);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Probes the sample count on the context's adapter.
VectorPipelinesBuild build_vector_pipelines(const GpuContext& context, vesk_gpu::TextureFormat composite_format);

// "vector-paint": the frame uniform, the ramp texture's default view and the ramp sampler.
vesk_gpu::BindGroupHandle vector_paint_bind_group(const vesk_gpu::Device& device, const VectorPipelines& pipelines,
                                                  const vesk_gpu::BufferHandle& frame_uniform,
                                                  const vesk_gpu::TextureHandle& ramps);

}  // namespace vesk_render
