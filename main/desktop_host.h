#pragma once
// The host parts a windowed run of the program uses on this desktop: the X11 shell on DISPLAY,
// its presenters, the StatusNotifierItem menu-bar item, the window styling, AT-SPI and the
// system's reduce-motion preference.
#include <memory>
#include <string>

#include "framework/app/window_loop/windowed_start.h"

namespace murmel_main {

// `display` is the X display the entry found open (DISPLAY).
std::shared_ptr<const vesk_app::WindowedHost> desktop_windowed_host(const std::string& display);

}  // namespace murmel_main
