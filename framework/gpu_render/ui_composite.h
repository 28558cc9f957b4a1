#pragma once
// The UI paint composite: the pipelines that put a finished 2D paint layer (top-left origin) onto
// a frame target, drawn over what is there or copied onto it. A layer is either a straight-alpha
// image the application uploaded (bound through a view that already decodes it for the target) or
// the GPU UI renderer's premultiplied layer in stored sRGB values, which the premultiplied
// variants unpremultiply and, when asked, decode to linear for a linear target.
//
// Built once per owner (the presented frame, the post-processing intermediate) and kept; it holds
// no per-frame state. The pass that draws with it is ui_composite_pass.h.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/pipeline_sequence.h"
#include "framework/gpu_render/shader_defs.h"
#include "framework/render/error.h"

namespace vesk_render {

inline constexpr std::string_view ui_composite_label = "ui-composite";

// Pipelines by variant: premultiplied × 2 + copy.
enum UiCompositeVariant : std::uint32_t {
  ui_composite_over_straight = 0,
  ui_composite_copy_straight = 1,
  ui_composite_over_premultiplied = 2,
  ui_composite_copy_premultiplied = 3,
};

struct UiComposite {
  std::array<vesk_gpu::RenderPipelineHandle, 4> pipelines;  // by UiCompositeVariant
  vesk_gpu::BindGroupLayoutHandle layout;                    // "ui-composite": paint, paint_samp
  vesk_gpu::SamplerHandle sampler;                           // "ui-composite"
};

// The program "ui-composite", before preprocessing.
std::string_view ui_composite_wgsl();

// The defines of one variant: PREMULTIPLIED for 2 and 3, DECODE_SRGB only on those and only when
// asked, TARGET_PREMULTIPLIED when the target holds premultiplied alpha.
ShaderDefs ui_composite_defines(std::uint32_t variant, bool target_premultiplied, bool decode_srgb);
// Over: (src-alpha or, into a premultiplied target, one; one-minus-src-alpha) for colour and
// (one, one-minus-src-alpha) for alpha. Copy: (one, zero) for both.
vesk_gpu::BlendState ui_composite_blend(std::uint32_t variant, bool target_premultiplied);
// The cache request of one variant; the key carries the variant number.
RenderPipelineRequest ui_composite_request(std::uint32_t variant, vesk_gpu::TextureFormat target_format,
                                           bool target_premultiplied, bool decode_srgb,
                                           vesk_gpu::PipelineLayoutHandle layout);

// The construction as a poll-and-wake future: the four pipelines built in order 0..3, each
// awaited. The caller keeps the device alive until it completes.
class UiCompositeBuild {
 public:
  UiCompositeBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                   vesk_gpu::TextureFormat target_format, bool target_premultiplied, bool decode_srgb);
  std::optional<std::expected<UiComposite, RenderError>> poll(const vesk::Waker& waker);

 private:
  const vesk_gpu::Device* device_;
  vesk_gpu::BindGroupLayoutHandle layout_;
  PipelineSequenceBuild pipelines_;
};

// Dawn has no driver-level pipeline cache: `cache` is the device's pipeline cache
// (device_pipeline_cache), which stands in for it.
UiCompositeBuild ui_composite_new(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                  vesk_gpu::TextureFormat target_format, bool target_premultiplied,
                                  bool decode_srgb);

}  // namespace vesk_render
