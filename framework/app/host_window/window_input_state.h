#pragma once
// What a window's input translation keeps between platform events; the translation itself comes
// with the input handling.
#include <cstdint>
#include <optional>
#include <vector>

namespace vesk_app {

struct WindowInputState {
  // The one touch that drives the pointer.
  std::optional<std::uint64_t> active_touch;
  std::vector<std::uint8_t> pressed_buttons;
  // Both saturate at their maximum.
  std::uint64_t record_count = 0;
  std::uint64_t ime_count = 0;
  // Physical pixels.
  float last_x = 0.0F;
  float last_y = 0.0F;
  bool position_known = false;
};

}  // namespace vesk_app
