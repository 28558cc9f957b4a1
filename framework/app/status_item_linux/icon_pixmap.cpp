/*
 * Reorders a tray icon's pixels and wraps them with their size in the array of pixmaps that the
 * tray protocol reads.
 */
#include "framework/app/status_item_linux/icon_pixmap.h"

#include <limits>

namespace vesk_app {

// The pixel 10 20 30 FF becomes FF 10 20 30. Bytes after the last whole pixel are left zero.
std::vector<std::uint8_t> argb32_from_rgba(const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> argb(rgba.size());
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    argb[i] = rgba[i + 3];
    argb[i + 1] = rgba[i];
    argb[i + 2] = rgba[i + 1];
    argb[i + 3] = rgba[i + 2];
  }
  return argb;
}

GVariant* icon_pixmap_value(const TrayIcon& icon) {
  constexpr auto largest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  if (!icon.rgba.empty() && icon.width <= largest && icon.height <= largest) {
    const auto argb = argb32_from_rgba(icon.rgba);
    // g_variant_new_fixed_array copies the bytes, so `argb` may end with this block.
    g_variant_builder_add(&pixmaps, "(ii@ay)", static_cast<std::int32_t>(icon.width),
                          static_cast<std::int32_t>(icon.height),
                          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
  }
  return g_variant_builder_end(&pixmaps);
}

}  // namespace vesk_app
