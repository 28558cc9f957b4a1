#pragma once
// The menu-bar item's icon as the StatusNotifierItem protocol carries it: ARGB32 pixels in network
// byte order (A, R, G, B for each pixel), not premultiplied.
#include <gio/gio.h>

#include <cstdint>
#include <vector>

#include "framework/app/menus/tray_icon.h"

namespace vesk_app {

std::vector<std::uint8_t> argb32_from_rgba(const std::vector<std::uint8_t>& rgba);

// The a(iiay) value of IconPixmap (a floating reference): one pixmap, or none for an icon without
// pixels or with a side the protocol's signed sizes cannot carry.
GVariant* icon_pixmap_value(const TrayIcon& icon);

}  // namespace vesk_app
