#pragma once
// One read of a window property, copied out of Xlib's buffer (which is then freed).
#include <cstdint>
#include <optional>
#include <vector>

typedef struct _XDisplay Display;

namespace vesk_platform {

struct WindowProperty {
  int format = 0;
  // 8-bit items as bytes; 32-bit items as longs (Xlib hands them over as `long` whatever the
  // server's size).
  std::vector<std::uint8_t> bytes;
  std::vector<long> longs;
};

// None when the window or the property is missing, or the type differs.
std::optional<WindowProperty> read_window_property(Display* display, unsigned long window, unsigned long property,
                                                   unsigned long type, long max_items);

}  // namespace vesk_platform
