/*
 * Sends synthetic key transitions through XTest and keeps a tally of them, so that a listener can
 * tell them from others. Sender and listener share one mutex-guarded registry, which may be used
 * from different threads.
 */
#include "framework/platform/linux/x11_own_events.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <map>
#include <mutex>
#include <utility>

namespace vesk_platform::x11 {
namespace {

struct Registry {
  std::mutex mutex;
  int listeners = 0;
  // Outstanding events by key code and direction, press being true; an entry is erased when it
  // reaches zero, so a found one stands for at least one event.
  std::map<std::pair<unsigned int, bool>, unsigned int> pending;
};

Registry& registry() {
  static Registry r;
  return r;
}

void count(unsigned int keycode, bool press) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (r.listeners > 0) ++r.pending[{keycode, press}];
}

}  // namespace

bool send_own_key_event(Display* display, unsigned int keycode, bool press) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // Checked before counting, since an event that is never sent would leave a count nobody takes
  // off.
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) return false;
  // Counted before it is sent, so the listener can never see it first.
  count(keycode, press);
  XTestFakeKeyEvent(display, keycode, press ? True : False, CurrentTime);
  XFlush(display);
  return true;
}

namespace own_events {

void listening(bool on) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.listeners += on ? 1 : -1;
  // A stop without a matching start cannot push the number below zero.
  if (r.listeners <= 0) {
    r.listeners = 0;
    r.pending.clear();
  }
}

bool take(unsigned int keycode, bool press) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.pending.find({keycode, press});
  if (it == r.pending.end()) return false;
  if (--it->second == 0) r.pending.erase(it);
  return true;
}

unsigned int pending() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  unsigned int total = 0;
  for (const auto& [key, count] : r.pending) total += count;
  return total;
}

}  // namespace own_events
}  // namespace vesk_platform::x11
