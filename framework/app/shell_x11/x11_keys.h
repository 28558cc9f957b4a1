#pragma once
// Key records from X11 key events: the physical key from the evdev layer's code (X keycode - 8),
// named by the shell's code table, and the logical key from the xkbcommon keysym, named as the
// W3C UI Events `key` values name it.
#include <cstdint>
#include <optional>
#include <string>

#include "framework/app/shell/shell_events.h"

namespace vesk_app::x11_shell {

// None for a code that has no code name.
std::optional<ShellKeyCode> key_code_of_evdev(std::uint32_t evdev_code);

// The W3C `key` value of a keysym: a named key's name, a character's text, a dead key's spacing
// character or "Dead", otherwise "Unidentified".
std::string logical_key_of_keysym(std::uint32_t keysym);

}  // namespace vesk_app::x11_shell
