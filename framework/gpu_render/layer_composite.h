#pragma once
// The screen-transition composite on the GPU: two premultiplied layers (the outgoing and the
// incoming scene) combined pixel by pixel into a target by the rule of the software painter's
// vesk_paint::software::TransitionParams (crossfade, wipe, iris, mask wipe, push, pop), so both
// painters show the same transition. Layers are read with textureLoad and a bilinear filter written
// out in the program, never outside the transition's bounds, so it also runs where float textures
// cannot be filtered. Inside a rounded or path clip the result is multiplied by the clip's
// coverage page, so the composite takes the clip's shape rather than its rectangle.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/pipeline_sequence.h"
#include "framework/gpu_render/pixel_rect.h"
#include "framework/paint/software/transition_composite.h"
#include "framework/render/error.h"

namespace vesk_render {

inline constexpr std::string_view layer_composite_label = "layer-composite";

// The program's uniform (WGSL `Params`), 128 bytes. Placements are (scale, offset x, offset y, dim).
struct LayerCompositeParams {
  std::uint32_t mode = 0;  // the transition kind, above 5 taken as 5
  float progress = 0.0f;
  float softness = 0.0f;
  float pad = 0.0f;
  std::array<float, 4> ramp{};  // a, b, c, 0
  std::array<float, 4> iris{};  // centre x, y, radius, 0
  std::array<std::int32_t, 4> bounds{};
  std::array<float, 4> outgoing{};
  std::array<float, 4> incoming{};
  std::array<std::int32_t, 4> mask_rect{};  // origin x, y, size w, h
  std::array<std::int32_t, 4> clip{};       // 1 when a clip page is read, its texel offset x, y, 0
  bool operator==(const LayerCompositeParams&) const = default;
};
static_assert(sizeof(LayerCompositeParams) == 128);

// The open clip's coverage page and the texel offset at which a target pixel reads it.
struct ClipPage {
  vesk_gpu::TextureViewHandle view;
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
};

struct LayerSet {
  vesk_gpu::TextureViewHandle outgoing;
  vesk_gpu::TextureViewHandle incoming;
  vesk_gpu::TextureViewHandle mask;  // any texture when the transition is not a mask wipe
  std::array<std::int32_t, 4> mask_rect{};
  std::optional<ClipPage> clip;
};

struct LayerComposite {
  vesk_gpu::RenderPipelineHandle pipeline;
  vesk_gpu::BindGroupLayoutHandle layout;  // "layer-composite": params, outgoing, incoming, mask, clip_page
};

// The program "layer-composite", before preprocessing.
std::string_view layer_composite_wgsl();

// The uniform for one recording: the transition's fields, the layer set's mask rectangle and clip.
LayerCompositeParams layer_composite_params(const vesk_paint::software::TransitionParams& transition,
                                            const LayerSet& layers);

// The cache request for `target_format`, with ENCODE_SRGB when `encode_srgb` is set.
RenderPipelineRequest layer_composite_request(vesk_gpu::TextureFormat target_format, bool encode_srgb,
                                              vesk_gpu::PipelineLayoutHandle layout);

class LayerCompositeBuild {
 public:
  LayerCompositeBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                      vesk_gpu::TextureFormat target_format, bool encode_srgb);
  std::optional<std::expected<LayerComposite, RenderError>> poll(const vesk::Waker& waker);

 private:
  vesk_gpu::BindGroupLayoutHandle layout_;
  PipelineSequenceBuild pipeline_;
};

// The UI's composite is Rgba8Unorm without the encode; the caller keeps the device alive until
// the build completes.
LayerCompositeBuild layer_composite_new(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                        vesk_gpu::TextureFormat target_format, bool encode_srgb);

// One render pass that composites the layers into `target` within each non-empty rectangle, one
// three-vertex draw per rectangle; nothing at all when no rectangle is non-empty.
void layer_composite_pass(const LayerComposite& composite, const vesk_gpu::Device& device,
                          vesk_gpu::CommandEncoder& encoder, const vesk_gpu::TextureViewHandle& target,
                          const vesk_paint::software::TransitionParams& transition, const LayerSet& layers,
                          std::span<const PixelRect> rectangles);
// The same into a target of `target_width` x `target_height`: each rectangle is cut to the target,
// since a scissor past its right or bottom edge fails validation and with it the whole frame.
void layer_composite_pass(const LayerComposite& composite, const vesk_gpu::Device& device,
                          vesk_gpu::CommandEncoder& encoder, const vesk_gpu::TextureViewHandle& target,
                          const vesk_paint::software::TransitionParams& transition, const LayerSet& layers,
                          std::span<const PixelRect> rectangles, std::uint32_t target_width,
                          std::uint32_t target_height);

}  // namespace vesk_render
