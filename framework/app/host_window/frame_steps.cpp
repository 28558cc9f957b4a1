/*
 * Moves a window's record forward around the drawing of one frame and tells the caller what
 * happened. The steps share `last_present`: recording an interval sets it, while a wait for area
 * or an occluded present clears it, so no interval is measured across such a pause. Skipped
 * zero-size frames and present outcomes feed the same `present_health`, so a single run of trouble
 * can span both. Auto-sizing and rate changes adjust the native window and the redraw schedule
 * instead, and do nothing when there is no new size or rate.
 */
#include "framework/app/host_window/frame_steps.h"

#include <cmath>

#include <fmt/format.h>

#include "framework/app/host_window/content_size.h"
#include "framework/app/host_window/present_health.h"
#include "framework/app/host_window/redraw_interval.h"
#include "framework/app/host_window/window_show.h"
#include "framework/app/shell/window_queries.h"
#include "framework/base/saturating.h"

namespace vesk_app {

namespace {

constexpr std::uint8_t kZeroSizeKind = static_cast<std::uint8_t>(PresentFailure::ZeroSize);

// Turns points into whole pixels, rounding to nearest: 101 points at scale 1.25 are 126.25, so 126
// pixels. The cast saturates instead of overflowing.
std::uint32_t physical_extent(std::uint32_t points, double scale) {
  return vesk::saturating_cast<std::uint32_t>(std::round(static_cast<double>(points) * scale));
}

}  // namespace

bool wait_for_window_area(HostWindow& window, PixelSize size, std::chrono::steady_clock::time_point now,
                          const vesk_identity::WarningSink& warn) {
  if (size.width != 0 && size.height != 0) return false;
  // Tested before the outcome is recorded below, because recording sets `current_kind` to this
  // kind and the warning would never be written.
  if (window.present_health.current_kind != kZeroSizeKind) {
    warn(fmt::format("window `{}` is 0x0; waiting for a resize", window.name));
  }
  report_present_health(record_present_outcome(window.present_health, kZeroSizeKind, now));
  window.last_present.reset();
  window.frame_driver.accumulator = 0.0;
  return true;
}

void auto_size_window(MainQueue& queue, HostWindow& window) {
  const WindowSpec& spec = window.spec;
  // Without a native window this returns before the cache is touched, so the size is still applied
  // once the window exists.
  if (spec.auto_size == kAutoSizeOff || !window.native_window) return;
  const auto size = content_size(window.product_root, spec.width, spec.height, spec.auto_size);
  // The comparison is with the size the content last asked for, not the window's real size, so a
  // resize from elsewhere is not undone while the content's wish stays the same.
  if (!size || window.auto_size_cache == size) return;
  window.auto_size_cache = size;
  if (!spec.placement) {
    set_content_size(queue, window.native_window, size->first, size->second);
    return;
  }
  // Position and size are read before the resize, since the anchor has to be worked out from the
  // old rectangle.
  const PixelPoint origin = outer_position_on_main(queue, window.native_window);
  const PixelSize inner = inner_size_on_main(queue, window.native_window);
  set_content_size(queue, window.native_window, size->first, size->second);
  const double scale = window.ui_scale;
  const PixelSize target{physical_extent(size->first, scale), physical_extent(size->second, scale)};
  const PixelPoint moved = anchored_origin(static_cast<std::uint8_t>(spec.placement->anchor),
                                           PixelRect{origin.x, origin.y, inner.width, inner.height}, target);
  set_outer_position_on_main(queue, window.native_window, moved);
}

std::optional<double> record_frame_interval(HostWindow& window, std::chrono::steady_clock::time_point now) {
  std::optional<double> interval;
  if (window.last_present) interval = std::chrono::duration<double>(now - *window.last_present).count();
  window.last_present = now;
  window.frame_driver.has_interval = interval.has_value();
  window.frame_driver.last_interval = interval.value_or(0.0);
  return interval;
}

bool apply_rate_change(HostWindow& window, std::chrono::steady_clock::time_point now) {
  FrameDriver& driver = window.frame_driver;
  if (driver.rate_changed == 0) return false;
  // Cleared before the mode is looked at, so a change to following the display is also consumed
  // here, leaving the window's settings and interval as they were.
  driver.rate_changed = 0;
  const RateSettings& rate = driver.rate_copy;
  if (rate.mode == RateSettings::kFollowDisplay) return false;
  window.render_settings = rate;
  window.redraw_interval = compute_redraw_interval(RedrawPacing{rate, std::nullopt, false, {}});
  // The dereference holds because a fixed rate yields an interval or stops the program; a rate of
  // 50 puts the next redraw 20 ms after `now`.
  window.next_paced_redraw = now + *window.redraw_interval;
  return std::holds_alternative<GpuPresenterState>(window.presenter);
}

OutcomeEffect apply_present_outcome(MainQueue& queue, HostWindow& window, PresentOutcome outcome,
                                    std::chrono::steady_clock::time_point now) {
  // Outcomes share their numbering with `PresentFailure`: values below `presented_kind` index the
  // skip counters, the rest count as drawn.
  const auto kind = static_cast<std::uint8_t>(outcome);
  window.occluded = outcome == PresentOutcome::occluded;
  if (window.occluded) window.last_present.reset();
  report_present_health(record_present_outcome(window.present_health, kind, now));
  OutcomeEffect effect;
  if (kind >= presented_kind) {
    advance_window_fade(queue, window, now);
    effect.presented = true;
  } else if (outcome == PresentOutcome::lost) {
    window.presenter = NoPresenter{};
    effect.recreate_presenter = true;
  }
  return effect;
}

}  // namespace vesk_app
