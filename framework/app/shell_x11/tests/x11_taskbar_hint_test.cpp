// The taskbar hint of an ordinary window under a real window manager: a shown window's state
// changes only when the manager takes the request, and what a withdrawn window carries is what
// the manager reads when it maps again.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "framework/app/shell_x11/tests/x11_shell_fixture.h"
// After the fixture, which includes Google Test first.
#include <X11/Xutil.h>

#include "framework/testing/openbox_session.h"

namespace vesk_app {
namespace {

class X11TaskbarHint : public X11Shell {
 protected:
  // Waits, woken by the window's property changes, until `holds`; false after a generous bound.
  bool wait_for(Window window, const std::function<bool()>& holds) {
    XSelectInput(injector_, window, PropertyChangeMask);
    XSync(injector_, False);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!holds()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      // Events the last look read into Xlib's queue are no longer on the socket: ask again after
      // them rather than wait on the socket for more.
      if (XPending(injector_) > 0) {
        while (XPending(injector_) > 0) {
          XEvent event;
          XNextEvent(injector_, &event);
        }
        continue;
      }
      pollfd connection{ConnectionNumber(injector_), POLLIN, 0};
      ::poll(&connection, 1, static_cast<int>(left.count()));
    }
    return true;
  }

  bool skips_taskbar(Window window) {
    const auto states = longs_of(injector_, window, "_NET_WM_STATE", XA_ATOM);
    const auto skip = static_cast<long>(XInternAtom(injector_, "_NET_WM_STATE_SKIP_TASKBAR", False));
    return std::find(states.begin(), states.end(), skip) != states.end();
  }

  // ICCCM's WM_STATE, which the manager writes: 1 while it shows the window.
  bool managed_and_shown(Window window) {
    const Atom wm_state = XInternAtom(injector_, "WM_STATE", False);
    const auto state = longs_of(injector_, window, "WM_STATE", wm_state);
    return !state.empty() && state.front() == NormalState;
  }
};

TEST_F(X11TaskbarHint, FollowsThePolicyOnAShownWindowAndOnOneShownAgain) {
  vesk_testing::Openbox manager(xvfb_->display());
  ASSERT_TRUE(manager.wait_until_taking_windows()) << "openbox did not start";
  open_loop();
  auto window = shown_window(ordinary_window_request("main", {200.0, 120.0}, false, false));
  const auto id = static_cast<Window>(window->id());
  ASSERT_TRUE(wait_for(id, [&] { return managed_and_shown(id); })) << "the manager did not take the window";
  EXPECT_FALSE(skips_taskbar(id));

  loop_->set_activation_policy(ActivationPolicy::Accessory);
  EXPECT_TRUE(wait_for(id, [&] { return skips_taskbar(id); })) << "hidden from the taskbar while shown";
  loop_->set_activation_policy(ActivationPolicy::Regular);
  EXPECT_TRUE(wait_for(id, [&] { return !skips_taskbar(id); })) << "back on the taskbar while shown";

  // Changed while the window is withdrawn, the hint holds from its next map on.
  window->set_visible(false);
  ASSERT_TRUE(wait_for(id, [&] { return !managed_and_shown(id); })) << "the manager did not let the window go";
  loop_->set_activation_policy(ActivationPolicy::Accessory);
  window->set_visible(true);
  EXPECT_TRUE(wait_for(id, [&] { return managed_and_shown(id) && skips_taskbar(id); }))
      << "shown again without the hint";
}

// Before its map the state is the property itself: the policy adds or takes its one atom, leaving
// states the window holds otherwise, and says it once however often it is set.
TEST_F(X11TaskbarHint, OnAWithdrawnWindowOnlyTheOneAtomChanges) {
  open_loop();
  auto window = *loop_->create_window(ordinary_window_request("main", {200.0, 120.0}, true, false));
  const auto id = static_cast<Window>(window->id());
  const long maximised = static_cast<long>(XInternAtom(injector_, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  const long skip = static_cast<long>(XInternAtom(injector_, "_NET_WM_STATE_SKIP_TASKBAR", False));
  XChangeProperty(injector_, id, XInternAtom(injector_, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&maximised), 1);
  XSync(injector_, False);
  loop_->set_activation_policy(ActivationPolicy::Accessory);
  loop_->set_activation_policy(ActivationPolicy::Accessory);
  EXPECT_EQ(longs_of(injector_, id, "_NET_WM_STATE", XA_ATOM), (std::vector<long>{maximised, skip}));
  loop_->set_activation_policy(ActivationPolicy::Regular);
  EXPECT_EQ(longs_of(injector_, id, "_NET_WM_STATE", XA_ATOM), std::vector<long>{maximised});
}

}  // namespace
}  // namespace vesk_app
