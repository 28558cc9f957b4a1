/*
 * Measures the mounted tree, wrapped in its safe area, inside the given size and turns the extent
 * into whole units. The constraint decides which axes may shrink, and the same mode then picks
 * measured or given size for each axis. The UI host's logical size is updated on the way, so a
 * call can change the root as well as answer.
 */
#include "framework/app/host_window/content_size.h"

#include <algorithm>
#include <cmath>

#include "framework/app/product_root/ui_host.h"
#include "framework/base/saturating.h"
#include "framework/ui/layout/safe_area.h"
#include "framework/ui/layout/surface_layout.h"

namespace vesk_app {

namespace {

// min(limit, extent truncated) for a finite extent, else the given size.
std::uint32_t followed(float extent, std::uint32_t limit, std::uint32_t given) {
  // NaN and infinity have no usable whole value, so the given size stands.
  if (!std::isfinite(extent)) return given;
  return std::min(limit, vesk::saturating_cast<std::uint32_t>(extent));
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> content_size(ProductRoot& root, std::uint32_t width,
                                                                    std::uint32_t height, std::uint8_t mode) {
  // Rejects every mode above 2, kAutoSizeOff included.
  if (mode > kAutoSizeBoth || !root.ui_host.root_element) return std::nullopt;
  const std::uint32_t w = std::max<std::uint32_t>(width, 1);
  const std::uint32_t h = std::max<std::uint32_t>(height, 1);
  const auto fw = static_cast<float>(w);
  const auto fh = static_cast<float>(h);
  const std::array<float, 4>& insets = root.ui_host.insets;
  // The host keeps the insets as the environment delivers them (top, right, bottom, left); the
  // safe-area wrapper takes left, top, right, bottom.
  const vesk_ui::Element wrapped =
      vesk_ui::wrap_safe_area(*root.ui_host.root_element, {insets[3], insets[0], insets[1], insets[2]});
  // A following axis may shrink to 0, a fixed one has equal bounds. For 400 × 300 and
  // kAutoSizeWidth: width 0 to 400, height 300 to 300.
  const vesk_ui::LayoutConstraint box{mode == kAutoSizeHeight ? fw : 0.0F, fw, mode == kAutoSizeWidth ? fh : 0.0F,
                                      fh};
  const vesk_ui::SurfaceLayout layout =
      vesk_ui::layout_surface_roots(wrapped, box, vesk_ui::ViewportRect{0.0F, 0.0F, fw, fh}, 0.0F, 0.0F);
  if (layout.roots.empty()) return std::nullopt;
  float content_width = 0.0F;
  float content_height = 0.0F;
  // The largest root decides on each axis; extents are not added up.
  for (const vesk_ui::LayoutNode& node : layout.roots) {
    // std::max keeps the first value when the second is NaN.
    content_width = std::max(content_width, node.x1 - node.x0);
    content_height = std::max(content_height, node.y1 - node.y0);
  }
  // An extent of 120.7 within 400 gives 120.
  const std::uint32_t result_width = mode == kAutoSizeHeight ? w : followed(content_width, w, width);
  const std::uint32_t result_height = mode == kAutoSizeWidth ? h : followed(content_height, h, height);
  // An extent below 1 truncates to 0; the result reports that 0, but the host's logical size never
  // drops below 1.
  const float logical_width = std::max(1.0F, static_cast<float>(result_width));
  const float logical_height = std::max(1.0F, static_cast<float>(result_height));
  if (logical_width != root.ui_host.width || logical_height != root.ui_host.height) {
    ui_host_ensure_built(root);
    root.ui_host.width = logical_width;
    root.ui_host.height = logical_height;
  }
  return std::pair{result_width, result_height};
}

}  // namespace vesk_app
