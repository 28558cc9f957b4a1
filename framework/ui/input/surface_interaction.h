#pragma once
// The interaction part of a surface's host state: its keyboard focus, its gesture recogniser (with
// the press and the activation the host takes after each event) and the input environment byte
// the host refreshes every frame and hands to gesture handlers. The host's per-surface state embeds
// one and calls `sync_focus` after each layout.
#include <cstdint>

#include "framework/ui/focus/focus_state.h"
#include "framework/ui/gesture/gesture_state.h"

namespace vesk_ui {

struct SurfaceInteraction {
  FocusState focus;
  GestureState gesture;
  std::uint8_t environment = 0;
};

}  // namespace vesk_ui
