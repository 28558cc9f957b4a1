#pragma once
// The X11 shell tests' fixture: a private Xvfb, a second connection that injects input and reads
// properties as another client would, and a loop run until what a test waits for has arrived.
#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "framework/app/shell_x11/tests/compositor_stand_in.h"
#include "framework/app/shell_x11/x11_shell.h"
#include "framework/testing/xvfb_server.h"

namespace vesk_app {

using Events = std::vector<ShellEvent>;

inline ShellInstant after(ShellInstant from, std::chrono::nanoseconds delta) {
  const std::uint64_t total = from.seconds * 1'000'000'000ULL + from.nanoseconds + static_cast<std::uint64_t>(delta.count());
  return {total / 1'000'000'000ULL, static_cast<std::uint32_t>(total % 1'000'000'000ULL)};
}

inline double seconds_between(ShellInstant from, ShellInstant to) {
  return static_cast<double>(to.seconds) - static_cast<double>(from.seconds) +
         (static_cast<double>(to.nanoseconds) - static_cast<double>(from.nanoseconds)) / 1e9;
}

template <class Kind>
std::vector<Kind> window_events_of(const Events& events) {
  std::vector<Kind> found;
  for (const ShellEvent& event : events) {
    if (const auto* window = std::get_if<shell_event::Window>(&event)) {
      if (const auto* kind = std::get_if<Kind>(&window->event)) found.push_back(*kind);
    }
  }
  return found;
}

class X11Shell : public ::testing::Test {
 protected:
  // The server's screen; a test of its own monitor layout needs room for it.
  virtual std::string_view screen_geometry() const { return vesk_testing::kXvfbScreen; }

  void SetUp() override {
    auto started = vesk_testing::XvfbServer::start(std::chrono::seconds(20), screen_geometry());
    VESK_END_TEST_WITHOUT(started);
    xvfb_ = std::move(*started);
    injector_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(injector_, nullptr);
  }
  void TearDown() override {
    loop_.reset();
    if (injector_ != nullptr) XCloseDisplay(injector_);
  }

  void open_loop() {
    auto opened = open_x11_event_loop(xvfb_->display());
    ASSERT_TRUE(opened.has_value()) << opened.error();
    loop_ = std::move(*opened);
  }

  // Runs the loop until `done` holds for what it reported, or a generous bound passes (a failure).
  Events run_until(const std::function<bool(const Events&)>& done,
                   const std::function<void(ShellEventLoop&)>& first = nullptr) {
    Events events;
    const ShellInstant bound = after(shell_now(), std::chrono::seconds(10));
    bool started = false;
    (void)loop_->run([&](const ShellEvent& event, ShellEventLoop& loop) {
      if (!started && first) first(loop);
      started = true;
      events.push_back(event);
      if (std::holds_alternative<shell_event::AboutToWait>(event)) {
        if (done(events)) {
          loop.exit();
        } else if (!(shell_now() < bound)) {
          ADD_FAILURE() << "the loop did not report what the test waits for";
          loop.exit();
        } else {
          loop.set_control_flow(ControlFlow::wait_until(bound));
        }
      }
    });
    return events;
  }

  std::shared_ptr<ShellWindow> shown_window(const WindowRequest& request) {
    auto created = loop_->create_window(request);
    EXPECT_TRUE(created.has_value());
    auto window = *created;
    window->set_visible(true);
    run_until([](const Events& events) { return !window_events_of<window_event::Resized>(events).empty(); });
    return window;
  }

  void send_key(KeySym keysym, bool pressed) {
    XTestFakeKeyEvent(injector_, XKeysymToKeycode(injector_, keysym), pressed ? True : False, CurrentTime);
    XSync(injector_, False);
  }

  std::unique_ptr<vesk_testing::XvfbServer> xvfb_;
  Display* injector_ = nullptr;
  std::unique_ptr<ShellEventLoop> loop_;
};

// A window property's 32-bit items, empty when it is missing or of another type.
inline std::vector<long> longs_of(Display* display, Window window, const char* name, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 16, False, type, &actual, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    const auto* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
    XFree(data);
  }
  return values;
}

}  // namespace vesk_app
