#pragma once
// The window's display metrics taken from its presenter's geometry, and the input method's caret
// area kept on the focused text field.
#include <expected>
#include <string>

#include "framework/app/host_window/host_window.h"
#include "framework/app/product_root/window_text_records.h"
#include "framework/app/shell/main_queue.h"

namespace vesk_app {

// The UI scale from the geometry's scale (1.0 unless positive and finite) and the geometry stored.
// It cannot fail.
void apply_display_metrics(HostWindow& window, const WindowGeometry& geometry);

// From the presenter's geometry: the display metrics, the UI host built, its logical size
// (physical over scale, at least 1 each way) and no safe-area insets. Nothing without a native window, a presenter or a
// geometry with area.
std::expected<void, std::string> refresh_window_metrics(HostWindow& window);

// The UI host takes the size the window has now (`refresh_window_metrics`), unless its content
// sizes it. The picture is drawn at the host's size and stretched to the window's, and pointer
// events are hit-tested on the host's layout, so both follow the window as soon as its size is
// known; a changed size drops the kept layout, so that a press before the next frame is hit-tested
// at the new size too. True when the size changed.
bool follow_window_size(HostWindow& window);

// The scale of the window's display metrics; 1.0 before it has any.
double window_scale(const HostWindow& window);

// The logical extent of a physical one: over `scale` when it is above 1e-9, at least 1.
float logical_extent(std::uint32_t physical, double scale);

// The caret area of a text field in points, converted to physical pixels with the window's scale:
// left and top rounded half away from zero into the i32 range, width and height at least 1.
PixelRect ime_caret_rect(float caret_x, float top, float height, float scale);

// Turns the window's input method on while a text field has the focus (else it follows the
// window's own flag), telling the shell only on a change, and hands the shell the caret area of
// the focused field; secure fields are measured on their bullets.
void sync_ime_caret_area(MainQueue& queue, HostWindow& window, WindowTextField& field);
// The first half of that: the input method's allowed flag alone; true while a text field has
// the focus.
bool sync_ime_allowed(MainQueue& queue, HostWindow& window);

}  // namespace vesk_app
