/*
 * Brings one surface's texture up to date by comparing its new op list with the record of its last
 * frame and encoding a redraw of the damaged rectangles. ui_damage_diff takes the old record out
 * of the surface, plans the damage, encodes the selected ops, and puts a new record back once the
 * draw is encoded or nothing needed drawing. While the frame is encoded, nested targets are looked
 * up in the shared surface map by a key that starts with this surface's own key.
 */
#include "framework/gpu_render/ui_damage_diff.h"

#include <algorithm>
#include <utility>

#include "framework/gpu_render/target_regions.h"
#include "framework/gpu_render/ui_damage.h"
#include "framework/gpu_render/ui_effect_encode.h"
#include "framework/gpu_render/ui_image_encoding.h"
#include "framework/gpu_render/ui_shape_encoding.h"
#include "framework/gpu_render/ui_text_bounds.h"

namespace vesk_render {
namespace {

namespace c = vesk_gpu::c;

// The area adds up the rectangles, not the box around them: (0,0)-(10,10) and (20,0)-(30,10) give
// a 30 by 10 box, a count of 2 and an area of 200.
void record_root_stats(UiDamageStats& stats, std::span<const PixelRect> damage) {
  const PixelRect box = region_union(damage);
  stats.box_x = box.x0;
  stats.box_y = box.y0;
  stats.box_width = box.x1 - box.x0;
  stats.box_height = box.y1 - box.y0;
  stats.rect_count = damage.size();
  stats.area = 0;
  for (const PixelRect& r : damage) stats.area += (std::int64_t{r.x1} - r.x0) * (std::int64_t{r.y1} - r.y0);
}

}  // namespace

std::string nested_surface_key(std::string_view parent, std::string_view name, std::uint32_t side) {
  std::string key;
  // The 5 extra characters cover the separator and the longer ending, "/out". A root parent and
  // the name "fade" give "/fade/out" for side 0 and "/fade/in" for any other side.
  key.reserve(parent.size() + name.size() + 5);
  key.append(parent).append("/").append(name).append(side == 0 ? "/out" : "/in");
  return key;
}

std::optional<vesk_gpu::TextureViewHandle> find_nested_surface_target(const RetainedSurfaces& surfaces,
                                                                      std::string_view parent,
                                                                      std::string_view name, std::uint32_t side) {
  const auto found = surfaces.find(nested_surface_key(parent, name, side));
  if (found == surfaces.end() || !found->second.target) return std::nullopt;
  return found->second.target->view;
}

std::expected<UiDiffResult, RenderError> ui_damage_diff(UiSurfaceRenderer& renderer,
                                                        vesk_gpu::CommandEncoder& encoder, std::string_view key,
                                                        RetainedSurface& surface, const UiFrameInput& input) {
  // A texture needs at least one texel each way, so a zero size becomes 1 here, and the key and
  // the record use the raised size too.
  const std::uint32_t width = std::max(input.width, 1u), height = std::max(input.height, 1u);
  const GpuContext& context = renderer.frame.context;
  // Taking the record out first means the error return below leaves the surface without one, even
  // when its texture has just been replaced.
  std::optional<RetainedFrame> previous = std::exchange(surface.frame, std::nullopt);
  if (!surface.target || surface.width != width || surface.height != height) {
    surface.target = texture_with_view(
        context.device, {.label = "ui-layer",
                         .usage = c::texture_usage::CopySrc | c::texture_usage::CopyDst |
                                  c::texture_usage::TextureBinding | c::texture_usage::RenderAttachment,
                         .width = width,
                         .height = height,
                         .format = kRetainedFormat});
    surface.width = width;
    surface.height = height;
    // The new texture holds none of the old pixels, so a partial redraw over it would leave gaps.
    previous.reset();
  }
  ImageStores& images = renderer.frame.images;
  const DamageKey damage_key{input.clear_color, width, height, renderer.font_fingerprint, images.registry_revision,
                             input.scale};
  if (previous && !retained_frame_usable(*previous, damage_key)) previous.reset();

  std::optional<EncodedTextBoxes> text_boxes;
  if (renderer.text) text_boxes.emplace(*renderer.text);
  // With no previous frame the plan has to report a changed list, because the unchanged branch
  // below moves the ops and bounds out of previous.
  DamagePlan plan = plan_damage(previous ? &*previous : nullptr, input.ops, damage_key,
                                text_boxes ? &*text_boxes : nullptr, images.changed_this_frame);
  const bool root = key.empty();
  if (root) {
    renderer.root_changed = plan.list_changed;
    renderer.damage_stats.op_count = input.ops.size();
  }
  // The record to keep: an unchanged list keeps its copy and bounds.
  RetainedFrame record = plan.list_changed
                             ? RetainedFrame{.ops = std::vector<vesk_ui::PaintOp>(input.ops.begin(), input.ops.end()),
                                             .bounds = std::move(plan.bounds)}
                             : RetainedFrame{.ops = std::move(previous->ops), .bounds = std::move(previous->bounds)};
  // These six fields take the same values as damage_key, so the next frame's key can be checked
  // against them.
  record.clear_color = input.clear_color;
  record.width = width;
  record.height = height;
  record.font_fingerprint = renderer.font_fingerprint;
  record.image_revision = images.registry_revision;
  record.scale = input.scale;
  if (plan.damage.empty()) {
    surface.frame = std::move(record);
    return UiDiffResult::unchanged;
  }

  const std::uint32_t limit = context.limits.device.max_texture_dimension_2d;
  const std::uint32_t downsample = std::max<std::uint32_t>(renderer.ui_render_mode, 1);
  UiEncoder ui(UiEncoderSetup{
      .target_w = static_cast<std::int32_t>(width),
      .target_h = static_cast<std::int32_t>(height),
      .device_limit = static_cast<std::int32_t>(std::min<std::uint32_t>(limit, 0x7fffffff)),
      .regions = plan.damage,
      // A partial redraw clears only its rectangles; the rest of the target keeps last frame's pixels.
      .clear_color = plan.full_redraw ? std::nullopt : std::optional(input.clear_color),
      .emissive = false,
      .mode = static_cast<std::uint8_t>(root && renderer.post_bypass_active ? 1 : 0),
      .downsample = downsample,
  });
  StoresImageResolver resolver(context.device, images);
  UiOpSources sources{renderer.frame.ramps.rows, &resolver, renderer.text};
  // The selection gives indices into the full list, so plan.expanded[i] belongs to the same op.
  // storage lives through the encode call because op_at_scale may place the op it returns there.
  for (const std::size_t i : damaged_op_selection(input.ops, plan.expanded, plan.damage)) {
    std::optional<vesk_ui::PaintOp> storage;
    encode_measured_op(ui, sources, op_at_scale(input.ops[i], input.scale, storage), plan.expanded[i]);
  }
  EncodedUiFrame frame = ui.finish();

  // The hook captures locals by reference, so it is set on a copy of the frame renderer that ends
  // with this call, not on the shared one.
  UiFrameRenderer frame_renderer = renderer.frame;
  const RetainedSurfaces& surfaces = renderer.surfaces;
  const std::string parent(key);
  frame_renderer.find_nested_surface_target = [&surfaces, &parent](std::string_view name, std::uint32_t side) {
    return find_nested_surface_target(surfaces, parent, name, side);
  };
  const auto& clear = input.clear_color;
  // Either this clear or the encoder's clear colour is set, never both: a full redraw clears
  // through the target, a partial one through the encoder.
  const UiFrameTarget target{
      .target = *surface.target,
      .width = width,
      .height = height,
      .format = kRetainedFormat,
      .page_width = std::min(limit, width),
      .clear = plan.full_redraw ? std::optional(vesk_math::Srgba{clear[0], clear[1], clear[2], clear[3]})
                                : std::nullopt,
      .post_pipeline = nullptr,
      .downsample = downsample,
      .main_layer = true,
  };
  if (auto drawn = ui_encode_frame(frame_renderer, encoder, surface.layer, surface.textures, frame, target,
                                   renderer.frame_stats);
      !drawn) {
    return std::unexpected(std::move(drawn.error()));
  }
  if (root) record_root_stats(renderer.damage_stats, plan.damage);
  surface.frame = std::move(record);
  return plan.full_redraw ? UiDiffResult::full : UiDiffResult::partial;
}

}  // namespace vesk_render
