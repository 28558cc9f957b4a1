/*
 * Carries the presenter's geometry into the window and its UI host, and keeps the input method in
 * step with the focused field. A refresh stores the scale and geometry first, then the host's
 * logical size. `follow_window_size` wraps that refresh and compares the host's size before and
 * after it. The caret path first settles whether the input method is allowed, and goes on to
 * measure text when a field has the focus.
 */
#include "framework/app/host_window/window_metrics.h"

#include <algorithm>
#include <cmath>

#include "framework/app/host_window/content_size.h"
#include "framework/app/present/window_presenters.h"
#include "framework/app/product_root/host_text_queries.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/ui/text_editor/text_editor.h"

namespace vesk_app {
namespace {

constexpr double kSmallestScale = 1e-9;
// The caret area starts this far right of the caret and is as wide.
constexpr float kCaretAreaGap = 2.0F;

}  // namespace

void apply_display_metrics(HostWindow& window, const WindowGeometry& geometry) {
  // The check comes after the narrowing: a positive double too small for a float becomes 0 here
  // and takes the fallback of 1.0.
  const auto scale = static_cast<float>(geometry.scale);
  window.ui_scale = scale > 0.0F && std::isfinite(scale) ? scale : 1.0F;
  window.stored_geometry = geometry;
}

double window_scale(const HostWindow& window) { return window.metrics ? window.metrics->scale : 1.0; }

float logical_extent(std::uint32_t physical, double scale) {
  // 3000 pixels at a scale of 1.5 give 2000; a NaN scale fails the comparison and counts as 1.0.
  const double s = scale > kSmallestScale ? scale : 1.0;
  return std::max(static_cast<float>(static_cast<double>(physical) / s), 1.0F);
}

std::expected<void, std::string> refresh_window_metrics(HostWindow& window) {
  // Both early exits count as success and leave the earlier metrics and host size as they were.
  if (!window.native_window || !has_presenter(window.presenter)) return {};
  const auto geometry = presenter_geometry(window.presenter);
  if (!geometry || !geometry->valid || geometry->width_px == 0 || geometry->height_px == 0) return {};
  apply_display_metrics(window, *geometry);
  window.metrics = WindowMetrics{geometry->scale, geometry->refresh_hz, {geometry->width_px, geometry->height_px}};
  ui_host_ensure_built(window.product_root);
  UiHostState& host = window.product_root.ui_host;
  host.width = logical_extent(geometry->width_px, geometry->scale);
  host.height = logical_extent(geometry->height_px, geometry->scale);
  host.insets = {};
  return {};
}

bool follow_window_size(HostWindow& window) {
  if (window.spec.auto_size != kAutoSizeOff) return false;
  const UiHostState& host = window.product_root.ui_host;
  // Copied before the refresh, because `host` is a reference and shows the new size afterwards.
  const float width = host.width;
  const float height = host.height;
  if (!refresh_window_metrics(window)) return false;
  if (host.width == width && host.height == height) return false;
  window.product_root.ui_host.frame.has_layout = false;
  return true;
}

PixelRect ime_caret_rect(float caret_x, float top, float height, float scale) {
  const float s = scale > 0.0F && std::isfinite(scale) ? scale : 1.0F;
  const float a = caret_x + kCaretAreaGap;
  const float b = a + kCaretAreaGap;
  // With a caret at 10, top 20, height 16 and scale 1.5, the area spans 12 to 14 points across,
  // which gives left 18, top 30, width 3 and height 24.
  const float as = a * s, bs = b * s, ys = top * s, ye = (top + height) * s;
  return PixelRect{round_to_i32(std::min(as, bs)), round_to_i32(std::min(ys, ye)),
                   std::max(round_to_u32(std::fabs(bs - as)), 1U), std::max(round_to_u32(std::fabs(ye - ys)), 1U)};
}

bool sync_ime_allowed(MainQueue& queue, HostWindow& window) {
  if (!window.native_window) return false;
  const bool focused = window.product_root.ui_host.focused_text_input_key.has_value();
  const bool allowed = focused || window.own_ime;
  if (allowed != window.ime_allowed) {
    const NativeWindow native = window.native_window;
    // The closure holds a reference to the local `native`, so it has to finish before this
    // function returns.
    queue.run("set ime allowed", [&native, allowed] { native->set_ime_allowed(allowed); });
    window.ime_allowed = allowed;
  }
  return focused;
}

void sync_ime_caret_area(MainQueue& queue, HostWindow& window, WindowTextField& field) {
  // A true result also means that the focused key is present, which the dereferences below rely
  // on.
  if (!sync_ime_allowed(queue, window)) return;
  const auto& focused = window.product_root.ui_host.focused_text_input_key;
  const NativeWindow native = window.native_window;
  const HostTextWindow text_window{window.product_root, field, window.ui_scale};
  const auto geometry = text_field_geometry(text_window, *focused);
  if (!geometry) return;
  const bool secure = (text_input_flags(text_window, *focused) & kTextInputSecure) != 0;
  const std::string text = vesk_ui::editor_text(field.editor);
  const float caret_x = geometry->origin_x + text_x_offset(window.product_root.ui_host.text_context, text,
                                                           field.editor.cursor, geometry->font_size, secure);
  const PixelRect area = ime_caret_rect(caret_x, geometry->origin_y, geometry->line_height, window.ui_scale);
  queue.run("set ime cursor area", [&native, area] { native->set_ime_cursor_area(area); });
}

}  // namespace vesk_app
