/*
 * Brings a side layer's texture up to date for one frame and keeps its crop in step. The layer is
 * moved out of its slot, the op list is searched for the layer's marker, and the old picture is
 * kept if size and root list are unchanged. Otherwise the ops the walk accepts are encoded and
 * drawn by a temporary frame renderer that has the layer's own pipelines but the main renderer's
 * atlases, images and effects. Cropping works on the texture this leaves behind, so it belongs
 * after the encode.
 */
#include "framework/gpu_render/side_layer_encode.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/gpu_render/effect_extents.h"
#include "framework/gpu_render/op_pixel_bounds.h"
#include "framework/gpu_render/side_layer_walk.h"
#include "framework/gpu_render/ui_effect_encode.h"
#include "framework/gpu_render/ui_image_encoding.h"
#include "framework/gpu_render/ui_shape_encoding.h"
#include "framework/gpu_render/ui_text_bounds.h"

namespace vesk_render {

namespace {

namespace c = vesk_gpu::c;

c::WGPUTextureFormat layer_format(const SideLayer& layer) {
  return vesk_gpu::to_c(layer.format).value_or(c::WGPUTextureFormat::RGBA8Unorm);
}

// A copy of the root surface's bounds when they were measured for this very list, else its own.
std::vector<OpBounds> layer_bounds(const UiSurfaceRenderer& renderer, const UiFrameInput& input) {
  // Only the counts are compared here, so the root's stored frame has to come from the same op
  // list; the bounds are later matched to ops by index.
  const auto root = renderer.surfaces.find("");
  if (root != renderer.surfaces.end() && root->second.frame && root->second.frame->bounds.size() == input.ops.size()) {
    return root->second.frame->bounds;
  }
  std::optional<EncodedTextBoxes> text;
  if (renderer.text) text.emplace(*renderer.text);
  return op_pixel_bounds(text ? &*text : nullptr, input.ops, input.scale);
}

std::expected<void, RenderError> draw_layer(UiSurfaceRenderer& renderer, SideLayer& layer,
                                            vesk_gpu::CommandEncoder& encoder, const UiFrameInput& input,
                                            std::size_t start, TargetSize size) {
  const GpuContext& context = renderer.frame.context;
  const std::uint32_t limit = context.limits.device.max_texture_dimension_2d;
  // Mode 0 still gives a factor of 1, so the factor is never zero.
  const std::uint32_t downsample = std::max<std::uint32_t>(renderer.ui_render_mode, 1);
  const std::vector<OpBounds> bounds = layer_bounds(renderer, input);
  const std::vector<OpBounds> expanded = effect_expanded_bounds(input.ops, bounds, input.scale);
  const auto w = static_cast<std::int32_t>(size.width), h = static_cast<std::int32_t>(size.height);
  UiEncoder ui(UiEncoderSetup{
      .target_w = w,
      .target_h = h,
      .device_limit = static_cast<std::int32_t>(std::min<std::uint32_t>(limit, 0x7fffffff)),
      .regions = {PixelRect{0, 0, w, h}},
      .clear_color = std::nullopt,  // the whole texture is cleared by its first pass
      .emissive = !layer.post_bypass,
      // The post-bypass layer erases under what the post stack draws over its sections.
      .mode = static_cast<std::uint8_t>(layer.post_bypass ? 2 : 0),
      .downsample = downsample,
  });
  StoresImageResolver resolver(context.device, renderer.frame.images);
  UiOpSources sources{renderer.frame.ramps.rows, &resolver, renderer.text};
  const std::size_t count = std::min(input.ops.size(), bounds.size());
  for (std::size_t i = 0; i < count; ++i) {
    // The index is the op's place in the whole list, matching how start was counted; skipped ops
    // must not shift it.
    if (!side_layer_takes_op(input.ops[i], i, start, layer.post_bypass, bounds[i].valid())) continue;
    std::optional<vesk_ui::PaintOp> storage;
    encode_measured_op(ui, sources, op_at_scale(input.ops[i], input.scale, storage), expanded[i]);
  }
  EncodedUiFrame frame = ui.finish();

  const UiPipelines pipelines{.bind_group_layout = renderer.frame.pipelines.bind_group_layout,
                              .pipeline_layout = renderer.frame.pipelines.pipeline_layout,
                              .replace = layer.replace_pipeline,
                              .blend = layer.blend_pipelines};
  const UiFrameRenderer& main = renderer.frame;
  UiFrameRenderer side{.context = main.context,
                       .pipelines = pipelines,
                       .vector_pipelines = main.vector_pipelines,
                       .blurs = main.blurs,
                       .effects = main.effects,
                       .layer_composite = main.layer_composite,
                       .frame_uniform = main.frame_uniform,
                       .fallback = main.fallback,
                       .atlases = main.atlases,
                       .glyph_sources = main.glyph_sources,
                       .ramps = main.ramps,
                       .images = main.images,
                       .find_nested_surface_target = {}};  // transitions never reach a side layer
  // The texture is dereferenced unchecked: encode_side_layer has to create it before drawing. The
  // clear is fully transparent, so places no op touches stay empty.
  const UiFrameTarget target{
      .target = *layer.texture,
      .width = size.width,
      .height = size.height,
      .format = layer_format(layer),
      .page_width = std::min(limit, size.width),
      .clear = vesk_math::Srgba{0, 0, 0, 0},
      .post_pipeline = layer.erase_pipeline ? &*layer.erase_pipeline : nullptr,
      .downsample = downsample,
      .main_layer = false,
  };
  return ui_encode_frame(side, encoder, layer.instances, layer.textures, frame, target, renderer.frame_stats);
}

}  // namespace

std::expected<void, RenderError> encode_side_layer(UiSurfaceRenderer& renderer, std::optional<SideLayer>& slot,
                                                   vesk_gpu::CommandEncoder& encoder, const UiFrameInput& input) {
  if (!slot || !slot->active) return {};
  SideLayer layer = std::move(*slot);
  slot.reset();
  // The slot is empty by now, so each later return has to put the layer back first, or its
  // pipelines and textures would be lost.
  const auto put_back = [&] { slot = std::move(layer); };
  const std::optional<std::size_t> start = side_layer_walk_start(input.ops, layer.post_bypass);
  if (!start) {
    // The drawn flag is left as it is: a marker that comes back means a changed root list, and
    // root_changed then forces the redraw.
    layer.has_content = false;
    put_back();
    return {};
  }
  layer.has_content = true;
  // A texture needs at least one texel each way, so a 0 x 600 input gets a 1 x 600 layer.
  const TargetSize size{std::max(input.width, 1u), std::max(input.height, 1u)};
  if (layer.texture && layer.texture_size == size) {
    // Reads drawn before the next line sets it; the other way round, a layer that was never drawn
    // would count as valid.
    const bool still_valid = layer.drawn && !renderer.root_changed;
    layer.drawn = true;
    if (still_valid) {
      put_back();
      return {};
    }
  } else {
    // Reached without a texture or when the size differs, for example 800 x 600 after 640 x 480. A
    // fresh texture holds no picture, so this path draws whatever root_changed says.
    layer.texture = texture_with_view(
        renderer.frame.context.device,
        {.label = layer.post_bypass ? "ui-post-bypass" : "ui-emissive",
         .usage = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding | c::texture_usage::CopySrc,
         .width = size.width,
         .height = size.height,
         .format = layer_format(layer)});
    layer.texture_size = size;
    layer.drawn = true;
  }
  auto drawn = draw_layer(renderer, layer, encoder, input, *start, size);
  put_back();
  return drawn;
}

void update_side_layer_crop(SideLayer& layer, const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder,
                            std::uint32_t width, std::uint32_t height, const EffectMargins& margins) {
  // An old crop may remain here, but side_layer_output_view gives no view out while either flag is
  // off.
  if (!layer.active || !layer.has_content) return;
  update_viewport_crop(layer.crop, layer.texture, layer_format(layer), device, encoder, width, height, margins);
}

}  // namespace vesk_render
