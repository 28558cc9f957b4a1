/*
 * Turns a window description into a fresh window record.
 */
#include "framework/app/host_window/host_window.h"

namespace vesk_app {

HostWindow new_host_window(WindowSpec spec) {
  HostWindow window;
  window.name = spec.name;
  window.present_health.name = spec.name;
  window.visible = spec.visible_at_start;
  window.click_through = spec.overlay.value_or(false);
  // Moved last, since the lines above still read `spec`.
  window.spec = std::move(spec);
  return window;
}

}  // namespace vesk_app
