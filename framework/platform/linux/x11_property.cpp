/*
 * Fetches a property with a single request and keeps the items only if the stored type is the one
 * asked for.
 */
#include "framework/platform/linux/x11_property.h"

#include <X11/Xlib.h>

namespace vesk_platform {

std::optional<WindowProperty> read_window_property(Display* display, unsigned long window, unsigned long property,
                                                   unsigned long type, long max_items) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units whatever the format: a max_items of 2 yields at most 8 bytes or
  // two longs, and the rest is dropped without notice.
  if (XGetWindowProperty(display, window, property, 0, max_items, False, type, &actual, &format, &count, &after,
                         &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::optional<WindowProperty> result;
  // A property that exists but holds no items still gives a result, with empty vectors.
  if (actual == type) {
    result.emplace();
    result->format = format;
    if (format == 8) result->bytes.assign(data, data + count);
    if (format == 32) {
      const auto* items = reinterpret_cast<const long*>(data);
      result->longs.assign(items, items + count);
    }
  }
  XFree(data);
  return result;
}

}  // namespace vesk_platform
