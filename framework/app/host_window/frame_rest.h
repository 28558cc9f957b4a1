#pragma once
// Whether a window's frames may stop. A window whose frames have shown the same content for
// `kRestAfter` rests: the schedule asks it for no frame until something may change what it shows.
// What wakes it: an event to the window (input, exposure, a size, a redraw asked by the host) and
// any write to the UI's state on the main thread (the reactive graph's write counter moved since
// the last frame). A wake keeps the frames going for `kRestAfter` again, so that a motion which an
// event only starts (a hover's fade, a press) runs to its end before the window rests.
#include <chrono>
#include <cstdint>
#include <optional>

namespace vesk_app {

inline constexpr std::chrono::milliseconds kRestAfter{500};

struct FrameRest {
  // Since when the frames have shown the same content; none before the first frame and after a wake.
  std::optional<std::chrono::steady_clock::time_point> unchanged_since;
  std::uint64_t content_revision = 0;
  // The main thread's reactive write counter when the last frame ended.
  std::uint64_t ui_version = 0;
  bool resting = false;
};

// What a finished frame tells the rest: the content revision it produced, whether the window
// must go on drawing whatever its content (a motion, pending images, a present in trouble), and
// the write counter it ended at.
struct FrameOutcomeForRest {
  std::uint64_t content_revision = 0;
  bool keeps_drawing = false;
  std::uint64_t ui_version = 0;
};

void wake_frames(FrameRest& rest, std::chrono::steady_clock::time_point now);
void note_frame(FrameRest& rest, const FrameOutcomeForRest& frame, std::chrono::steady_clock::time_point now);
// Wakes a resting window when the UI's state was written since its last frame; true when it is
// awake afterwards.
bool wake_on_writes(FrameRest& rest, std::uint64_t ui_version, std::chrono::steady_clock::time_point now);

}  // namespace vesk_app
