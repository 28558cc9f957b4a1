#include "framework/app/surface_frame/surface_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "framework/app/paint_images/resolve_paint_images.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/app/surface_frame/host_overlays.h"
#include "framework/app/surface_frame/window_raster.h"
#include "framework/app/window_text/window_text_field.h"
#include "framework/base/saturating.h"
#include "framework/math/colour.h"
#include "framework/ui/theme/theme.h"

namespace vesk_app {
namespace {

using vesk_paint::software::SoftwareCanvas;

constexpr std::array<float, 4> kTransparent{0.0F, 0.0F, 0.0F, 0.0F};

// What the reset check leaves of the two markers, for the report.
struct ResetMarkers {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
};

ResetMarkers reset_check(UiHostState& host) {
  auto& markers = host.invalidation_markers;
  if (markers[0] != 0 || markers[1] == 1 || markers[1] == 2) {
    markers = {0, 0};
    host.frame.last_roots.clear();
    host.frame.cached_ops.clear();
    host.frame.report.reset();
  }
  return {markers[0], markers[1]};
}

std::uint32_t whole_logical_extent(float value) { return vesk::saturating_cast<std::uint32_t>(std::max(value, 1.0F)); }

std::uint32_t u32_count(std::size_t count) {
  return count > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                            : static_cast<std::uint32_t>(count);
}

// The retained raster into the window's software canvas; returns the damage.
PixelDamage rasterise(SurfaceFrameState& state, const SurfaceFrameWindow& window) {
  SoftwareCanvas& canvas = state.canvas;
  const UiHostState& host = window.root.ui_host;
  const float scale = frame_scale(window.scale);
  const std::uint32_t pw = pixel_extent(state.frame_width, scale);
  const std::uint32_t ph = pixel_extent(state.frame_height, scale);

  state.paint_images.reduced_motion = host.reduced_motion;
  PaintImageResolution images = resolve_paint_images(state.paint_images, state.frame_ops, canvas, window.clock);
  std::vector<vesk_ui::PaintOp> ops = images.ops ? std::move(*images.ops) : state.frame_ops;

  const RasterKey key{state.background, host.text_context_revision, images.revision, pw, ph, scale};
  return raster_window_ops(state, std::move(ops), key, host.text_context);
}

FrameDamage present_damage(const PixelDamage& damage) {
  const auto at_least_zero = [](std::int64_t v) { return static_cast<std::uint32_t>(std::max<std::int64_t>(v, 0)); };
  const std::int64_t x0 = std::max(damage.x0, 0);
  const std::int64_t y0 = std::max(damage.y0, 0);
  return FrameDamage{static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0), at_least_zero(damage.x1 - x0),
                     at_least_zero(damage.y1 - y0)};
}

}  // namespace

std::array<float, 4> ui_host_background(const ProductRoot& root) {
  const vesk_ui::ThemeHandle theme = root.ui_host.theme ? root.ui_host.theme : vesk_ui::theme::current_theme();
  return theme->color(vesk_ui::ColorRole::Background);
}

std::array<float, 4> frame_background(const SurfaceFrameWindow& window) {
  if (window.clear_background) return kTransparent;
  if (window.background) return *window.background;
  return ui_host_background(window.root);
}

float frame_scale(double scale) {
  const float value = static_cast<float>(scale);
  return value >= 0.1F ? value : 0.1F;
}

std::uint32_t pixel_extent(std::uint32_t extent, float scale) {
  const double scaled = std::round(static_cast<double>(extent) * static_cast<double>(scale));
  return std::max<std::uint32_t>(vesk::saturating_cast<std::uint32_t>(scaled), 1);
}

std::expected<SurfaceFrameReport, PresentError> produce_surface_frame(SurfaceFrameState& state,
                                                                      const SurfaceFrameWindow& window, bool gpu) {
  ProductRoot& root = window.root;
  ui_host_ensure_built(root);
  UiHostState& host = root.ui_host;
  const ResetMarkers markers = reset_check(host);
  const std::uint32_t width = whole_logical_extent(host.width);
  const std::uint32_t height = whole_logical_extent(host.height);

  std::optional<UiFrame> frame = UiHost::build_frame(host);
  LayoutValues layout;
  std::uint32_t collected_ops = 0;
  std::vector<SlotRect> slots;
  SceneNames scene_names;
  std::vector<vesk_ui::PaintOp> ops;
  if (frame) {
    collected_ops = frame->counters[3];
    layout = LayoutValues{frame->counters[0], frame->counters[1], frame->counters[2],
                          static_cast<std::uint8_t>(frame->flags.full_layout ? 1 : 0),
                          frame->flags.content_only ? collected_ops : 0};
    slots = collect_slot_rects(frame->roots);
    for (const vesk_ui::LayoutNode& node : frame->roots) collect_scene_names(node, scene_names);
    ops = std::move(frame->ops);
    frame.reset();
  }

  // The field follows the UI host's focused text input before its caret and selection are drawn.
  const vesk_ui::Element* root_element = host.root_element ? &*host.root_element : nullptr;
  state.text_input_sync =
      text_input_sync_decision(host.focused_text_input_key, host.frame.last_roots, root_element, window.field);
  TextFieldWindow field_window{root, window.field, window.document, window.scale};
  apply_text_input_sync(field_window, state.text_input_sync);

  SplitSceneLayers layers = split_scene_layers(gather_scene_layers(root, false), scene_names, slots,
                                               static_cast<float>(width), static_cast<float>(height));
  state.embedded_layers = std::move(layers.embedded);
  state.placed_layers = std::move(layers.placed);

  append_document_selection(root, window.document, ops);
  const HostTextWindow text_window{root, window.field, window.scale};
  append_text_field_overlays(text_window, ops);

  const std::array<float, 4> background =
      !state.placed_layers.empty() ? kTransparent : frame_background(window);

  if (!same_op_lists(ops, state.frame_ops) || width != state.frame_width || height != state.frame_height ||
      background != state.background) {
    state.content_revision = vesk::add_u64_saturating(state.content_revision, 1);
  }
  state.frame_ops = std::move(ops);
  state.frame_width = width;
  state.frame_height = height;
  state.background = background;

  const PixelDamage damage = gpu ? PixelDamage{} : rasterise(state, window);
  state.frame_sequence = vesk::add_u64_saturating(state.frame_sequence, 1);

  std::expected<ViewSurfaceGraph, std::string> extracted =
      window.extract(root, std::optional<SurfaceProfile>(window.surface.profile), state.frame_sequence);
  if (!extracted) return std::unexpected(present_error::RuntimeView{std::move(extracted.error())});
  if (auto structural = validate_view_graph(*extracted); !structural) {
    return std::unexpected(present_error::RenderGraph{structural.error()});
  }

  const std::uint32_t operation_count = std::max(u32_count(state.frame_ops.size()), collected_ops);
  const float scale = frame_scale(window.scale);
  auto present = std::make_shared<PresentFrame>();
  present->stamp = extracted->stamp;
  present->graph = std::move(*extracted);
  present->sequence = state.frame_sequence;
  present->pixel_width = gpu ? pixel_extent(width, scale) : state.canvas.width;
  present->pixel_height = gpu ? pixel_extent(height, scale) : state.canvas.height;
  present->damage = present_damage(damage);
  present->layout = layout;
  present->operation_count = operation_count;
  if (gpu) {
    present->payload = NoPixels{};
  } else {
    present->payload = std::move(state.canvas.pixels);
    state.canvas.pixels = {};
  }
  if (auto presented = present_surface_frame(state.port, window.surface, std::move(present), state.canvas.pixels);
      !presented) {
    return std::unexpected(std::move(presented.error()));
  }

  SurfaceFrameReport report;
  report.damage = damage;
  report.frame_sequence = state.frame_sequence;
  report.pixel_digest = gpu ? 0 : state.pixel_digest;
  report.width = width;
  report.height = height;
  report.operation_count = u32_count(state.frame_ops.size());
  report.nonzero_pixels = gpu ? 0 : state.nonzero_pixels;
  report.pixel_width = gpu ? 0 : state.canvas.width;
  report.pixel_height = gpu ? 0 : state.canvas.height;
  report.reset_state = markers.second;
  report.reset_marker = markers.first;
  report.settled = markers.first == 0 && markers.second != 1 && markers.second != 2 ? 1 : 0;
  report.gpu = gpu ? 1 : 0;
  state.last_report = report;
  return report;
}

SceneLayerView scene_layer_view(const SurfaceFrameState& state, const SurfaceFrameWindow& window) {
  return SceneLayerView{state.placed_layers, state.embedded_layers,
                        frame_background(window),
                        frame_scale(window.scale), !state.frame_ops.empty()};
}

}  // namespace vesk_app
