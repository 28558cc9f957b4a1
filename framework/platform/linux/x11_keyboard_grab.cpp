#include "framework/platform/linux/x11_keyboard_grab.h"

#include <X11/Xlib.h>

#include <atomic>

namespace vesk_platform::x11 {
namespace {

std::atomic<bool> g_own_grab{false};

}  // namespace

bool keyboard_grabbed_by_another(Display* display) {
  const int result = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeSync, CurrentTime);
  if (result == GrabSuccess) {
    XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    return false;
  }
  return result == AlreadyGrabbed || result == GrabFrozen;
}

namespace own_grab {

void held(bool on) { g_own_grab.store(on); }
bool is_held() { return g_own_grab.load(); }

}  // namespace own_grab
}  // namespace vesk_platform::x11
