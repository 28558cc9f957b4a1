#include "framework/platform/linux/x11_keyboard_grab.h"

#include <X11/Xlib.h>

#include <condition_variable>
#include <mutex>

namespace vesk_platform::x11 {
namespace {

struct GrabState {
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  int loans = 0;
  bool let_go = false;
  bool taking_back = false;
  std::function<void()> wake;
};

GrabState& state() {
  static GrabState s;
  return s;
}

// A change to the state, told to everyone waiting on it.
template <class Change>
void change(Change apply) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  apply(s);
  s.changed.notify_all();
}

template <class Read>
auto read(Read get) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return get(s);
}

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

void held(bool on) {
  change([&](GrabState& s) { s.held = on; });
}

bool is_held() {
  return read([](GrabState& s) { return s.held; });
}

Loan::Loan(std::chrono::milliseconds limit) : limit_(limit) {
  auto& s = state();
  std::unique_lock lock(s.mutex);
  ++s.loans;
  if (s.let_go || !s.held || !s.wake) return;
  s.wake();
  // Only the listener's word counts: its grab may end before the server has heard of it.
  s.changed.wait_for(lock, limit, [&] { return s.let_go || !s.wake; });
}

Loan::~Loan() {
  auto& s = state();
  std::unique_lock lock(s.mutex);
  if (--s.loans > 0 || !s.let_go) return;
  s.let_go = false;
  if (!s.wake) return;
  s.taking_back = true;
  s.wake();
  s.changed.wait_for(lock, limit_, [&] { return !s.taking_back || !s.wake || s.loans > 0; });
}

void set_waker(std::function<void()> wake) {
  change([&](GrabState& s) { s.wake = std::move(wake); });
}

void taken_back() {
  change([](GrabState& s) { s.taking_back = false; });
}

bool loan_asked() {
  return read([](GrabState& s) { return s.loans > 0; });
}

void let_go() {
  change([](GrabState& s) {
    // The loans may have ended since the listener looked: nothing is lent then.
    if (s.loans == 0) return;
    s.held = false;
    s.let_go = true;
  });
}

}  // namespace own_grab
}  // namespace vesk_platform::x11
