#include "framework/app/capture/offscreen_node.h"

#include <cmath>

#include <fmt/format.h>

#include "framework/app/product_root/window_text_context.h"
#include "framework/app/surface_frame/retained_raster.h"
#include "framework/app/surface_frame/surface_frame.h"
#include "framework/base/saturating.h"
#include "framework/math/colour.h"
#include "framework/paint/collect_paint_ops.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/ui/layout/surface_layout.h"

namespace vesk_app {

namespace {

bool pixel_extent_fits(float extent) { return extent >= 1.0F && extent <= kMostOffscreenPixels; }

const vesk_ui::NodeDescriptor* find_retained(const ProductRoot& root, std::string_view key) {
  for (const vesk_ui::NodeDescriptor& descriptor : root.ui_host.frame.layout.descriptors) {
    if (const vesk_ui::NodeDescriptor* found = vesk_ui::NodeDescriptor::find_by_key(descriptor, key)) return found;
  }
  return nullptr;
}

}  // namespace

std::expected<OffscreenPixels, std::string> render_offscreen_node(const ProductRoot& root, bool clear_background,
                                                                  const vesk_host_services::OffscreenImage& request) {
  const float scale = request.scale;
  if (!(std::isfinite(scale) && scale > 0.0F)) {
    return std::unexpected(fmt::format("offscreen scale must be positive, got {}", scale));
  }
  const float pw = static_cast<float>(request.width) * scale;
  const float ph = static_cast<float>(request.height) * scale;
  if (!pixel_extent_fits(pw) || !pixel_extent_fits(ph)) {
    return std::unexpected(fmt::format("an offscreen image is 1 to {} pixels a side, got {}x{}",
                                       static_cast<int>(kMostOffscreenPixels), pw, ph));
  }
  const auto width = vesk::saturating_cast<std::uint32_t>(std::round(pw));
  const auto height = vesk::saturating_cast<std::uint32_t>(std::round(ph));

  const vesk_ui::NodeDescriptor* node = find_retained(root, request.node);
  if (node == nullptr) {
    return std::unexpected(fmt::format(
        "no mounted node `{}` to render; give the Component that id and keep it in the tree", request.node));
  }

  const auto logical_width = static_cast<float>(request.width);
  const auto logical_height = static_cast<float>(request.height);
  const std::vector<vesk_ui::PaintOp> ops = with_window_text_context(root.ui_host.text_context, [&] {
    const vesk_ui::SurfaceLayout layout = vesk_ui::layout_surface_roots(
        node->to_element(), vesk_ui::LayoutConstraint{logical_width, logical_width, logical_height, logical_height},
        vesk_ui::ViewportRect{0.0F, 0.0F, logical_width, logical_height}, 0.0F, 0.0F);
    return vesk_paint::collect_paint_ops(vesk_paint::PaintOpIter(layout.roots));
  });

  auto canvas = vesk_paint::software::SoftwareCanvas::make(width, height);
  canvas.set_font_stack(root.ui_host.text_context);
  canvas.scale = scale;
  const std::array<float, 4> background =
      clear_background ? std::array<float, 4>{0.0F, 0.0F, 0.0F, 0.0F} : ui_host_background(root);
  fill_pixels(canvas.pixels, vesk_math::pack_rgba8(background[0], background[1], background[2], background[3]));
  canvas.draw_ops(ops);
  return OffscreenPixels{std::move(canvas.pixels), width, height};
}

}  // namespace vesk_app
