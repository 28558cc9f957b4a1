/*
 * Decides how large a UI capture must be, draws it with its nested transition surfaces, and cuts
 * the viewport back out. `capture_input` chooses the margins and moves the operations onto the
 * larger surface; `encode_surface` draws surfaces kept in a map under string keys, a transition's
 * two sides before the surface that contains them. `prune_surfaces` drops entries the current
 * operations no longer name. The margins used for the capture must also reach
 * `update_viewport_crop`, recorded after the drawing, and `surface_output_view` then picks the
 * texture to show.
 */
#include "framework/gpu_render/ui_surfaces.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/gpu_render/blur_sizing.h"
#include "framework/gpu_render/effect_extents.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/ui/paint/effect_ops.h"

namespace vesk_render {
namespace {

namespace c = vesk_gpu::c;
using vesk_ui::PaintOp;

constexpr std::uint64_t kSurfaceInstanceBytes = 16384;

// Added in 64 bits because a wrapped 32-bit sum would come out small and pass the device limit
// test in `capture_input`.
std::uint32_t saturating_sum(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{a} + b + c, std::numeric_limits<std::uint32_t>::max()));
}

// Tag 0 means the scope has no content yet, so the first rectangle replaces the stored one;
// uniting them would stretch the scope to the origin and could fail the fit test. Content outside
// any scope is ignored.
void fold_into_scope(std::vector<FitScope>& stack, PixelRect rect) {
  if (stack.empty()) return;
  FitScope& top = stack.back();
  top.rect = top.tag == 1 ? united(top.rect, rect) : rect;
  top.tag = 1;
}

// True when every blurred group keeps its blur's reads inside the viewport.
bool blurs_fit(const UiCaptureRequest& r) {
  const std::uint32_t w = std::max(r.viewport_width, 1u), h = std::max(r.viewport_height, 1u);
  const std::vector<OpBounds> bounds = op_pixel_bounds(r.text, r.ops, r.scale);
  std::vector<FitScope> stack;
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    const PaintOp& op = r.ops[i];
    if (const auto* push = std::get_if<PaintOp::EffectPush>(&op.value)) {
      // A push without a group still gets a scope, so that its pop does not close the enclosing
      // one.
      const vesk_ui::EffectGroup group = push->group ? *push->group : vesk_ui::EffectGroup{};
      stack.push_back({vesk_ui::blur_only_effect_group(vesk_ui::scale_effect_group(group, r.scale)), 0, {}});
    } else if (std::holds_alternative<PaintOp::EffectPop>(op.value)) {
      if (!effect_scope_fits(stack, w, h)) return false;
    } else if (!is_clip_op(op) && !stack.empty() && bounds[i].valid()) {
      fold_into_scope(stack, bounds[i].rect);
    }
  }
  // Groups left open are tested as if they closed at the end of the list; each call pops one
  // scope, so the loop ends.
  while (!stack.empty()) {
    if (!effect_scope_fits(stack, w, h)) return false;
  }
  return true;
}

bool has_top_level_transition(std::span<const PaintOp> ops) {
  return std::ranges::any_of(ops, [](const PaintOp& op) { return std::holds_alternative<PaintOp::Transition>(op.value); });
}

}  // namespace

EffectMargins effect_margins(std::span<const PaintOp> ops, float scale, std::uint32_t width, std::uint32_t height) {
  const auto m = vesk_paint::software::SoftwareCanvas::list_pixel_margin(ops, scale, width, height);
  return {m.left, m.top, m.right, m.bottom};
}

// Closes the innermost scope and passes its grown rectangle to the enclosing one. In a width of
// 100 with a blur margin of 6, content from 6 to 94 passes and content from 5 fails. If that blur
// also reaches 6 pixels, the rectangle becomes 0 to 100, so a second such blur in the group fails.
// On false the enclosing scope gets nothing, so the caller must stop there.
bool effect_scope_fits(std::vector<FitScope>& stack, std::uint32_t width, std::uint32_t height) {
  if (stack.empty()) return true;
  FitScope scope = std::move(stack.back());
  stack.pop_back();
  if (scope.tag == 0) return true;
  PixelRect r = scope.rect;
  for (const vesk_ui::Effect& effect : scope.group.effects) {
    const auto* blur = std::get_if<vesk_ui::Effect::Blur>(&effect.value);
    if (!blur) continue;
    // Signed 64 bits let width 10 less margin 16 be -6 and reject the rectangle, where unsigned
    // arithmetic would wrap to a huge limit.
    const std::int64_t m = box_blur_margin(blur->radius);
    if (r.x0 < m || r.y0 < m || std::int64_t{r.x1} > std::int64_t{width} - m ||
        std::int64_t{r.y1} > std::int64_t{height} - m) {
      return false;
    }
    const vesk_ui::EffectOutset reach = vesk_ui::effect_outset(effect);
    r = {saturated_edge(std::floor(static_cast<float>(r.x0) - reach.left)),
         saturated_edge(std::floor(static_cast<float>(r.y0) - reach.top)),
         saturated_edge(std::ceil(static_cast<float>(r.x1) + reach.right)),
         saturated_edge(std::ceil(static_cast<float>(r.y1) + reach.bottom))};
  }
  fold_into_scope(stack, r);
  return true;
}

std::expected<CapturedInput, RenderError> capture_input(const UiCaptureRequest& request) {
  if (request.atlases) advance_atlas_frame(*request.atlases);
  const std::uint32_t vw = std::max(request.viewport_width, 1u), vh = std::max(request.viewport_height, 1u);
  EffectMargins margins = effect_margins(request.ops, request.scale, vw, vh);
  // With a transition the nested surfaces share the capture size, so the margins stay; in mode 2
  // a blur reads a downsampled region that reaches past what the fit test measures.
  if (margins.any() && request.ui_render_mode == 1 && !has_top_level_transition(request.ops) &&
      blurs_fit(request)) {
    margins = {};
  }
  const std::uint32_t cw = saturating_sum(vw, margins.left, margins.right);
  const std::uint32_t ch = saturating_sum(vh, margins.top, margins.bottom);
  if (cw > request.device_limit || ch > request.device_limit) {
    return std::unexpected(RenderError(Backend{
        "capture UI effects",
        fmt::format("effect input surface {}x{} exceeds device limit {}", cw, ch, request.device_limit)}));
  }
  // Scenes are composited under the UI, so the UI must not cover them with its own colour.
  const std::array<float, 4> clear =
      request.scene_viewports ? std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f} : request.clear_color;
  CapturedInput captured;
  captured.margins = margins;
  // Without margins the input refers to the request's own operations and keeps its scale, so those
  // operations must outlive the result.
  if (!margins.any()) {
    captured.input = {request.ops, clear, request.viewport_width, request.viewport_height, request.scale};
    return captured;
  }
  // The input refers to this vector, which sits on the heap so that it stays in place when
  // `captured` is moved to the caller.
  captured.scaled_ops = std::make_unique<std::vector<PaintOp>>();
  captured.scaled_ops->reserve(request.ops.size());
  for (const PaintOp& op : request.ops) {
    // Scale and shift go into the operations themselves, putting the viewport's origin at (left,
    // top): at scale 2 with left 30, x 10 lands at 50. The input's scale is then 1, or the scale
    // would apply twice.
    captured.scaled_ops->push_back(op.scaled(request.scale, request.scale, static_cast<float>(margins.left),
                                             static_cast<float>(margins.top)));
  }
  captured.input = {*captured.scaled_ops, clear, cw, ch, 1.0f};
  return captured;
}

RetainedSurface new_retained_surface(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits) {
  RetainedSurface surface;
  surface.layer = ui_layer_resources_new(device, limits, kSurfaceInstanceBytes);
  return surface;
}

std::expected<UiDiffResult, RenderError> encode_surface(UiSurfaceRenderer& renderer,
                                                        vesk_gpu::CommandEncoder& encoder, std::string_view key,
                                                        const UiFrameInput& input) {
  // Nested surfaces come first, so their commands precede those of the surface that shows them.
  // They share its size and scale but clear to transparent. A failure returns before this surface
  // is touched.
  for (const PaintOp& op : input.ops) {
    const auto* t = std::get_if<PaintOp::Transition>(&op.value);
    if (!t || !t->transition) continue;
    const vesk_ui::TransitionOp& transition = *t->transition;
    for (std::uint32_t side = 0; side < 2; ++side) {
      const UiFrameInput nested{side == 0 ? std::span<const PaintOp>(transition.outgoing)
                                          : std::span<const PaintOp>(transition.incoming),
                                {0.0f, 0.0f, 0.0f, 0.0f}, input.width, input.height, input.scale};
      auto drawn = encode_surface(renderer, encoder, nested_surface_key(key, transition.name, side), nested);
      if (!drawn) return drawn;
    }
  }
  // Out of the map while it is drawn: a nested surface of the same key starts one of its own.
  RetainedSurface surface;
  if (const auto found = renderer.surfaces.find(key); found != renderer.surfaces.end()) {
    surface = std::move(found->second);
    renderer.surfaces.erase(found);
  } else {
    surface = new_retained_surface(renderer.frame.context.device, renderer.frame.context.limits.device);
  }
  auto result = ui_damage_diff(renderer, encoder, key, surface, input);
  // Put back even when the drawing failed, so its resources are kept; assigning also replaces an
  // entry made under the same key in between.
  renderer.surfaces.insert_or_assign(std::string(key), std::move(surface));
  return result;
}

// Keys must be built just as in `encode_surface`, or pruning would drop surfaces still in use. The
// key passed in is not itself added.
void collect_surface_keys(std::string_view key, std::span<const PaintOp> ops, std::set<std::string>& keys) {
  for (const PaintOp& op : ops) {
    const auto* t = std::get_if<PaintOp::Transition>(&op.value);
    if (!t || !t->transition) continue;
    for (std::uint32_t side = 0; side < 2; ++side) {
      std::string nested = nested_surface_key(key, t->transition->name, side);
      collect_surface_keys(nested, side == 0 ? t->transition->outgoing : t->transition->incoming, keys);
      keys.insert(std::move(nested));
    }
  }
}

void prune_surfaces(RetainedSurfaces& surfaces, std::span<const PaintOp> ops) {
  std::set<std::string> shown;
  collect_surface_keys("", ops, shown);
  // An entry with an empty key is kept whatever the operations are.
  std::erase_if(surfaces, [&](const auto& entry) { return !entry.first.empty() && !shown.contains(entry.first); });
}

void update_viewport_crop(RetainedSurface& surface, const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder,
                          std::uint32_t width, std::uint32_t height, const EffectMargins& margins) {
  update_viewport_crop(surface.crop, surface.target, kRetainedFormat, device, encoder, width, height, margins);
}

void update_viewport_crop(std::optional<ViewportCrop>& crop, const std::optional<TextureWithView>& source,
                          c::WGPUTextureFormat format, const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder,
                          std::uint32_t width, std::uint32_t height, const EffectMargins& margins) {
  // Without margins there is nothing to cut away, and dropping the crop makes
  // `surface_output_view` fall back to the target.
  if (!margins.any()) {
    crop.reset();
    return;
  }
  if (!source) return;
  const std::uint32_t w = std::max(width, 1u), h = std::max(height, 1u);
  if (!crop || crop->width != w || crop->height != h || crop->format != format) {
    crop = ViewportCrop{
        .width = w,
        .height = h,
        .format = format,
        .texture = texture_with_view(
            device, {.label = "ui-viewport-crop",
                     .usage = c::texture_usage::CopySrc | c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                     .width = w,
                     .height = h,
                     .format = format}),
    };
  }
  // With 30 pixels of margin left and right, an 860-wide source gives its columns 30 to 829 to an
  // 800-wide crop. The copy takes what the source holds at this point in the encoder, so the
  // drawing must be recorded before it.
  encoder.copy_texture_rect(source->texture, margins.left, margins.top, crop->texture.texture, 0, 0, w, h);
}

std::optional<vesk_gpu::TextureViewHandle> surface_output_view(const RetainedSurface& surface) {
  // The crop goes first because, when it exists, the target still has the margins around the
  // viewport.
  if (surface.crop) return surface.crop->texture.view;
  if (surface.target) return surface.target->view;
  return std::nullopt;
}

}  // namespace vesk_render
