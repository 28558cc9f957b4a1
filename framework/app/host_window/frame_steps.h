#pragma once
// Steps of a window's frame that stand on their own: the wait while the window has no area, the
// auto-size move, and what a present's outcome does to the window.
#include <chrono>
#include <cstdint>
#include <optional>

#include "framework/app/host_window/host_window.h"
#include "framework/app/present/cpu_present.h"
#include "framework/app/shell/main_queue.h"
#include "framework/identity/device_identity.h"

namespace vesk_app {

// With a zero width or height: the frame ends here. The line "window `<name>` is 0x0; waiting for
// a resize" is written once per entry into that state; the health counts the skipped frame, the
// last present is cleared and the frame driver's accumulator emptied.
bool wait_for_window_area(HostWindow& window, PixelSize size, std::chrono::steady_clock::time_point now,
                          const vesk_identity::WarningSink& warn = vesk_identity::warn_on_stderr);

// When the content asks for a size other than the last one: the native window takes it in points
// and, when the window has a placement, moves so that the placement's anchor stays where it was.
void auto_size_window(MainQueue& queue, HostWindow& window);

// The seconds since the last present (none for the first frame after a pause), recorded in the
// frame driver; this frame becomes the last present.
std::optional<double> record_frame_interval(HostWindow& window, std::chrono::steady_clock::time_point now);

// A rate change the application made takes effect: a fixed rate becomes the window's redraw
// interval and its presenter's settings. True when a GPU presenter's compositor is to be
// reconfigured for it.
bool apply_rate_change(HostWindow& window, std::chrono::steady_clock::time_point now);

struct OutcomeEffect {
  bool presented = false;
  // The surface was lost: the presenter is gone and a new one is to be made.
  bool recreate_presenter = false;
};

// Occlusion, the last present, the health report, the fade on a presented frame, and the presenter
// dropped on a lost surface.
OutcomeEffect apply_present_outcome(MainQueue& queue, HostWindow& window, PresentOutcome outcome,
                                    std::chrono::steady_clock::time_point now);

}  // namespace vesk_app
