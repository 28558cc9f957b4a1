#pragma once
// X key codes of the evdev keyboard layer (Linux input code + 8), which name a key's place on the
// keyboard whatever layout is active, like the physical key codes of other platforms.
#include <optional>

#include "framework/input/input_key.h"

namespace vesk_platform::x11 {

// A code without a named key gives the raw code.
vesk_input::InputKey key_from_x_keycode(unsigned int keycode);

// Nothing for a key that never reaches X11 (Fn, raw codes outside 8..255).
std::optional<unsigned int> x_keycode_of(const vesk_input::InputKey& key);

}  // namespace vesk_platform::x11
