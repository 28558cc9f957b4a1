#pragma once
// Whether the windowed run ends now, and with which code.
#include <cstdint>

#include "framework/app/host_window/host_window.h"

namespace vesk_app {

inline constexpr std::uint8_t kNoExitCode = 255;

// 0 when the loop was asked to exit or a window's application set its stop cell; 1 when a window
// reached its frame limit after the first ready frame; 255 (go on) otherwise, a frame limit
// reached before the first ready frame included. The first window that decides ends the scan.
std::uint8_t exit_code_due(const AppLoop& loop);
inline std::uint8_t run_exit_check(const AppLoop& loop) { return exit_code_due(loop); }

}  // namespace vesk_app
