#pragma once
// The GPU work of an encoded UI frame, recorded into the frame's command encoder: first the
// uploads (glyphs, ramps, instances, clip table, frame uniform), then the preparation (the
// passes' vector pages, the blur work textures, depth, hold and effect-group textures), then
// every pass in the order the encoder produced them: its render pass with the batches, its blur
// jobs, the effect result it produces and the transition it carries. The caller submits.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/compositor_targets.h"
#include "framework/gpu_render/frame_uploads.h"
#include "framework/gpu_render/gaussian_blur.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/gpu_util.h"
#include "framework/gpu_render/layer_composite.h"
#include "framework/gpu_render/ui_encoder.h"
#include "framework/gpu_render/ui_pipelines.h"
#include "framework/gpu_render/vector_layer.h"
#include "framework/render/error.h"

namespace vesk_render {

// The retained target of a transition's nested scene: side 0 the outgoing list, 1 the incoming;
// none while it has not been drawn yet. The renderer that draws nested surfaces answers it.
using FindNestedSurfaceTarget =
    std::function<std::optional<vesk_gpu::TextureViewHandle>(std::string_view transition_name, std::uint32_t side)>;

// The shared objects a UI frame reads and writes (one set per compositor).
struct UiFrameRenderer {
  const GpuContext& context;
  const UiPipelines& pipelines;
  const VectorPipelines& vector_pipelines;
  std::span<GaussianBlur> blurs;  // 0 and 1 the blur jobs' result slots, 2 the effect groups
  EffectTextures& effects;
  const LayerComposite* layer_composite = nullptr;  // without it transitions are not drawn
  const vesk_gpu::BufferHandle& frame_uniform;      // "ui-frame"
  const vesk_gpu::TextureViewHandle& fallback;      // "ui-empty": one white texel
  UiGlyphAtlases& atlases;
  const GlyphSources& glyph_sources;
  UiRampStore& ramps;
  ImageStores& images;
  FindNestedSurfaceTarget find_nested_surface_target = {};
};

// What one drawn target keeps from frame to frame besides its instance resources; textures are
// reused by size.
struct UiTargetTextures {
  std::optional<TextureWithView> depth;  // "ui-depth"
  TargetSize depth_size{0, 0};
  std::vector<TextureWithView> hold;  // "ui-hold", one per sharp-copy slot
  TargetSize hold_size{0, 0};
  std::optional<vesk_gpu::c::WGPUTextureFormat> hold_format;
  std::vector<TextureWithView> effect_groups;  // "ui-effect-group", one per nesting level
  TargetSize effect_group_size{0, 0};
  std::optional<vesk_gpu::c::WGPUTextureFormat> effect_group_format;
  std::vector<VectorLayer> page_layers;  // by pass index; passes without a page hold 1 x 1
};

struct UiFrameTarget {
  TextureWithView target;  // render attachment, copy source and texture binding (blurs read it)
  std::uint32_t width = 1, height = 1;
  vesk_gpu::c::WGPUTextureFormat format = vesk_gpu::c::WGPUTextureFormat::RGBA8Unorm;
  std::uint32_t page_width = 1;              // the encoder's vector page width
  std::optional<vesk_math::Srgba> clear;     // straight colour; none loads the target
  const vesk_gpu::RenderPipelineHandle* post_pipeline = nullptr;  // a side layer's
  std::uint32_t downsample = 1;              // as the encoder wrote it into the instances
  bool main_layer = true;                    // counts ops, clips and instances in the statistics
};

// Added to on every call.
struct UiFrameStats {
  std::uint64_t ops_drawn = 0, clip_records = 0, non_analytic_clips = 0, instances = 0;
  std::uint64_t bytes_uploaded = 0, draw_calls = 0, render_passes = 0;
};

// What each pass records, decided before anything is recorded.
struct UiPassPlan {
  bool render_pass = false;                  // a "ui" render pass is begun
  std::optional<vesk_gpu::ClearColor> clear;  // its colour load; none loads
  bool transition = false;                   // its transition is composited
};
// The first pass drawn into the target clears it when asked (premultiplied, clamped); group
// passes clear themselves with their K_CLEAR. A pass without batches begins no render pass unless
// it is that clearing pass; a transition that needs a clip mask without a vector page is dropped.
std::vector<UiPassPlan> plan_ui_passes(const EncodedUiFrame& frame, std::optional<vesk_math::Srgba> clear);

// The page height of a pass with `rows` in use: at least 1 row, rounded up to 256 rows, lowered
// to the device limit but never below the rows.
std::uint32_t vector_page_height(std::uint32_t rows, std::uint32_t device_limit);

// The views a "ui" bind group names besides the image and the page.
struct UiBindViews {
  const vesk_gpu::BufferHandle& frame_uniform;
  vesk_gpu::TextureViewHandle glyphs, ramps, fields, clip_table, colors;
};
// Bindings 0 to 7 of the UI layout: frame uniform, glyphs, image, page, ramps, fields, clip
// table, colours.
vesk_gpu::BindGroupHandle ui_bind_group(const vesk_gpu::Device& device, const vesk_gpu::BindGroupLayoutHandle& layout,
                                        const UiBindViews& views, std::string_view label,
                                        const vesk_gpu::TextureViewHandle& image,
                                        const vesk_gpu::TextureViewHandle& page);

// Uploads, preparation and passes. Fails only with the vector layer preparation's error.
std::expected<void, RenderError> ui_encode_frame(UiFrameRenderer& renderer, vesk_gpu::CommandEncoder& encoder,
                                                 UiLayerResources& layer, UiTargetTextures& textures,
                                                 EncodedUiFrame& frame, const UiFrameTarget& target,
                                                 UiFrameStats& stats);

}  // namespace vesk_render
