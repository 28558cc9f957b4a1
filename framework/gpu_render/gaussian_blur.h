#pragma once
// The GPU twin of the software blur (vesk_ui::blur_premul): three box passes per axis, each a
// straight average of 2 × reach + 1 texels with the edge texels extended, on premultiplied colour.
// Both take their box widths from vesk_ui::gaussian_box_sizes, so they agree up to rounding.
//
// A blur gathers a region of a source texture into work texture A, downsampled by an integer
// factor, then runs its box passes between A and B; the result stays in A, texels (0, 0)..(W, H),
// where a reader maps pixel c to A's texel (c - region origin) / factor. The same program copies a
// region, or reconstructs it at full resolution from a downsampled result.
//
// Work textures are absent until first needed and then only grow, per axis: the regions of a
// frame change every frame and reallocating for each would churn GPU memory.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/base/waker.h"
#include "framework/gpu/format_capabilities.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/pipeline_sequence.h"
#include "framework/gpu_render/pixel_rect.h"
#include "framework/render/error.h"

namespace vesk_render {

inline constexpr std::string_view gaussian_blur_label = "gaussian-blur";

// The program's pass modes (`b.x` of the pass uniform).
inline constexpr std::int32_t MODE_GATHER = 0;
inline constexpr std::int32_t MODE_BOX = 1;
inline constexpr std::int32_t MODE_COPY = 2;

// The 32-byte uniform of one pass (WGSL `Pass`): a = origin and size (gather, copy) or axis and
// work size (box); b = mode, factor or reach, 0, 0.
struct BlurPassUniform {
  std::array<std::int32_t, 4> a{};
  std::array<std::int32_t, 4> b{};
  bool operator==(const BlurPassUniform&) const = default;
};
static_assert(sizeof(BlurPassUniform) == 32);

// The program "gaussian-blur".
std::string_view gaussian_blur_wgsl();

// Rgba16Float when its capabilities allow texture binding and render attachment, else `requested`.
vesk_gpu::TextureFormat gaussian_blur_work_format(const vesk_gpu::FormatCapabilities& rgba16_float,
                                                  vesk_gpu::TextureFormat requested);

// The cache request of the pipeline for `work_format`.
RenderPipelineRequest gaussian_blur_request(vesk_gpu::TextureFormat work_format,
                                            vesk_gpu::PipelineLayoutHandle layout);

// The size of a region's blur result: max(ceil(max(x1 - x0, 0) / f), 1) per axis, f = factor or 1
// (held to 2^31 - 1, the largest the program reads).
std::pair<std::uint32_t, std::uint32_t> gaussian_blur_work_size(const PixelRect& region, std::uint32_t factor);

class GaussianBlur {
 public:
  struct WorkPair {
    vesk_gpu::TextureHandle a, b;
    vesk_gpu::TextureViewHandle a_view, b_view;
  };

  GaussianBlur(vesk_gpu::RenderPipelineHandle pipeline, vesk_gpu::BindGroupLayoutHandle layout,
               vesk_gpu::TextureFormat work_format);

  // View A, the pair created or grown to at least width × height; the new pair is made before the
  // old one goes, and an axis already large enough keeps its size.
  const vesk_gpu::TextureViewHandle& ensure_work_textures(const vesk_gpu::Device& device, std::uint32_t width,
                                                          std::uint32_t height);
  // Records the blur of `region` of `source` into A at 1 / factor resolution; the passes recorded
  // (1 + 2 per box of width 3 or more), 0 without work textures or for an empty region.
  std::uint32_t run(const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder,
                    const vesk_gpu::TextureViewHandle& source, const PixelRect& region, std::uint32_t factor,
                    float sigma) const;
  // One MODE_COPY pass writing the region at full resolution into `target`: a plain copy at factor
  // 1 (transparent black outside the source), else the bilinear reconstruction of a result
  // downsampled by the factor.
  void copy_region(const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder,
                   const vesk_gpu::TextureViewHandle& source, const vesk_gpu::TextureViewHandle& target,
                   const PixelRect& region, std::uint32_t factor) const;
  // One pass with its own uniform buffer and bind group, drawn over (0, 0, width, height).
  void record_pass(const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder,
                   const vesk_gpu::TextureViewHandle& source, const vesk_gpu::TextureViewHandle& target,
                   std::uint32_t width, std::uint32_t height, const BlurPassUniform& pass) const;
  static std::pair<std::uint32_t, std::uint32_t> work_size(const PixelRect& region, std::uint32_t factor) {
    return gaussian_blur_work_size(region, factor);
  }

  vesk_gpu::TextureFormat work_format() const { return work_format_; }
  const std::optional<WorkPair>& work() const { return work_; }
  std::pair<std::uint32_t, std::uint32_t> allocated() const { return {allocated_width_, allocated_height_}; }

 private:
  std::optional<WorkPair> work_;
  std::uint32_t allocated_width_ = 0;
  std::uint32_t allocated_height_ = 0;
  vesk_gpu::RenderPipelineHandle pipeline_;
  vesk_gpu::BindGroupLayoutHandle layout_;
  vesk_gpu::TextureFormat work_format_;
};

// The construction as a poll-and-wake future; the caller keeps the device alive until it completes.
class GaussianBlurBuild {
 public:
  GaussianBlurBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                    vesk_gpu::TextureFormat work_format);
  std::optional<std::expected<GaussianBlur, RenderError>> poll(const vesk::Waker& waker);

 private:
  vesk_gpu::BindGroupLayoutHandle layout_;
  vesk_gpu::TextureFormat work_format_;
  PipelineSequenceBuild pipeline_;
};

// The work format from the adapter's Rgba16Float capabilities, then the build.
GaussianBlurBuild gaussian_blur_new(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                    const vesk_gpu::Adapter& adapter, vesk_gpu::TextureFormat requested);
// The same with the capabilities given, for callers (and tests) that decide them.
GaussianBlurBuild gaussian_blur_new(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                    const vesk_gpu::FormatCapabilities& rgba16_float,
                                    vesk_gpu::TextureFormat requested);

}  // namespace vesk_render
