#pragma once
// The long-lived GPU objects of a compositor's 2D layers, made once per compositor: the UI
// renderer's pipelines, the vector layer's pipelines and sampler, the layer composite, three
// blurs, and the UI renderer's resident resources (gradient ramps, the white placeholder, the
// frame uniform, the main layer's instances, the three glyph atlases, empty caches and an empty
// font stack).
//
// Pipelines come from the device's pipeline cache one at a time in a fixed order (UI replace, the
// four blend modes, the four vector paths, the vector composite, the layer composite, the three
// blurs), so that order is also the order in which a pipeline error is reported. The first error
// ends the set-up and releases everything it made; nothing is made after it.
//
// Format capabilities. The vector sample count and the blurs' work format follow what the adapter
// can do with Rgba8Unorm, Depth24PlusStencil8 and Rgba16Float. WebGPU guarantees all three
// (4× multisampling, Rgba16Float rendering), so a device never reports less; the set-up still
// takes them as a record, read from the adapter unless the caller hands its own, so that the
// reduced paths are built exactly as they would be on such an adapter.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/format_capabilities.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/compositor_targets.h"
#include "framework/gpu_render/frame_uploads.h"
#include "framework/gpu_render/gaussian_blur.h"
#include "framework/gpu_render/glyph_atlas.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/image_atlas.h"
#include "framework/gpu_render/layer_composite.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/retained_surface.h"
#include "framework/gpu_render/side_layer.h"
#include "framework/gpu_render/ui_damage_diff.h"
#include "framework/gpu_render/ui_pipelines.h"
#include "framework/gpu_render/ui_text_encoding.h"
#include "framework/gpu_render/vector_pipelines.h"
#include "framework/paint/software/glyph_caches.h"
#include "framework/render/error.h"
#include "framework/text/fonts/font_stack.h"

namespace vesk_render {

inline constexpr std::uint64_t kMainLayerInstanceBytes = 65'536;
inline constexpr std::uint32_t kInitialRampRows = 16;
inline constexpr std::uint32_t kBlurCount = 3;

// What the set-up asks of the adapter's format table.
struct LayerCapabilities {
  vesk_gpu::FormatCapabilities rgba8;          // the vector layer's colour
  vesk_gpu::FormatCapabilities depth_stencil;  // the vector layer's stencil, Depth24PlusStencil8
  vesk_gpu::FormatCapabilities rgba16_float;   // the blurs' preferred work format
};
LayerCapabilities layer_capabilities(const vesk_gpu::Adapter& adapter);

// The 2D layer record a compositor keeps for its whole life.
struct CompositorLayers {
  std::shared_ptr<PipelineCache> pipeline_cache;  // the device's, carried by every request
  UiPipelines ui;
  VectorPipelines vector;
  LayerComposite layer_composite;  // Rgba8Unorm, no sRGB encoding
  std::vector<GaussianBlur> blurs;  // three: 0 and 1 the blur jobs' result slots, 2 the effect groups

  // The UI renderer's shared stores.
  std::shared_ptr<GpuContext> gpu;
  bool compute = false;
  BackendKind backend = BackendKind::noop;
  SkinPaletteSource skin_palette_source = SkinPaletteSource::automatic;
  UiRampStore ramps;            // "ui-ramps", 256 × 16 to begin with
  ImageTexture empty_texture;   // "ui-empty", 1 × 1 opaque white: the built-in white texture
  vesk_gpu::BufferHandle frame_uniform;  // "ui-frame", 16 bytes
  // Instance resources by layer name; the main layer's under the empty name.
  std::map<std::string, UiLayerResources, std::less<>> layer_resources;
  UiGlyphAtlases atlases;  // glyphs, colors, fields
  ImageStores images;
  TextRunCache text_runs;
  vesk_paint::software::GlyphCaches glyph_caches;
  vesk_text::FontStack font_stack;

  // The renderer's state between frames.
  SideLayerSlots side_layers;
  EffectTextures effects;            // "ui-effect", in blur 2's work format
  RetainedSurfaces retained_surfaces;  // filled by the surface encode
  std::uint8_t ui_render_mode = 1;
  // Whether the root op list differed from the remembered one last frame; the side layers read it.
  bool root_changed = true;
  UiDamageStats damage_stats;  // of the root surface

  UiLayerResources& main_layer() { return layer_resources.at(""); }
  const UiLayerResources& main_layer() const { return layer_resources.at(""); }
};

// The set-up as a poll-and-wake future over the shared context.
class CompositorLayersBuild {
 public:
  CompositorLayersBuild(std::shared_ptr<GpuContext> gpu, LayerCapabilities capabilities);
  CompositorLayersBuild(CompositorLayersBuild&&) noexcept;
  CompositorLayersBuild& operator=(CompositorLayersBuild&&) noexcept;
  ~CompositorLayersBuild();
  std::optional<std::expected<CompositorLayers, RenderError>> poll(const vesk::Waker& waker);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// With the adapter's capabilities unless `capabilities` is given.
CompositorLayersBuild build_compositor_layers(std::shared_ptr<GpuContext> gpu,
                                              std::optional<LayerCapabilities> capabilities = std::nullopt);

}  // namespace vesk_render
