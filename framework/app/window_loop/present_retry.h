#pragma once
// How the loop answers a window's failed present. A failure to draw or show one frame (the GPU
// frame's draw, its 3D scenes, the software surface's present) may pass with the next frame, as
// an upload the device refused once does: it is written to the diagnostics and the window is
// drawn again. Any other present error, and a frame failure that persists for
// `kFailedPresentsInARow` frames, ends the loop with "present: " and the error's text.
#include <cstdint>

#include "framework/app/present/present_error.h"

namespace vesk_app {

inline constexpr std::uint32_t kFailedPresentsInARow = 5;

// Whether the error is one frame's drawing or showing that failed.
bool is_frame_failure(const PresentError& error);

// Counts `error` among a window's failed presents in a row (which a present that succeeds sets
// back to 0): true when the next frame is to try again, false when the loop ends.
bool retry_after(std::uint32_t& failures_in_a_row, const PresentError& error);

}  // namespace vesk_app
