/*
 * Tracks how long a window's content has stood still: note_frame starts the rest after a finished
 * frame, and wake_on_writes ends it when the write counter has moved since.
 */
#include "framework/app/host_window/frame_rest.h"

namespace vesk_app {

void wake_frames(FrameRest& rest, std::chrono::steady_clock::time_point now) {
  rest.resting = false;
  rest.unchanged_since = now;
}

void note_frame(FrameRest& rest, const FrameOutcomeForRest& frame, std::chrono::steady_clock::time_point now) {
  // Stored before the early return, so writes up to this frame's end never count as new.
  rest.ui_version = frame.ui_version;
  if (frame.keeps_drawing || frame.content_revision != rest.content_revision || !rest.unchanged_since) {
    rest.content_revision = frame.content_revision;
    wake_frames(rest, now);
    return;
  }
  // With content unchanged since 0 ms, a frame at 499 ms stays awake and one at 500 ms rests.
  if (now - *rest.unchanged_since >= kRestAfter) rest.resting = true;
}

bool wake_on_writes(FrameRest& rest, std::uint64_t ui_version, std::chrono::steady_clock::time_point now) {
  if (rest.resting && ui_version != rest.ui_version) wake_frames(rest, now);
  return !rest.resting;
}

}  // namespace vesk_app
