/*
 * Feeds hand-built XSETTINGS blocks to the parser, then has a second X client on a private Xvfb
 * play the settings manager and publish the same kind of block. The parser test covers which
 * setting decides and that cut-off input is refused. The live test follows one path twice:
 * property written, watcher called, read() changed. The watcher counts its calls under a mutex and
 * signals a condition variable, so the test sleeps until a report comes.
 */
#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "framework/app/shell_x11/x11_reduced_motion.h"
#include "framework/testing/xvfb_server.h"

namespace vesk_app {
namespace {

// The type picks what is written: 0 the integer, 1 the text, 2 eight zero bytes whatever the other
// fields hold.
struct Setting {
  std::uint8_t type;
  std::string name;
  std::int32_t integer = 0;
  std::string text;
};

// An `_XSETTINGS_SETTINGS` value as a settings manager writes it.
std::vector<std::uint8_t> xsettings(const std::vector<Setting>& settings, bool big_endian) {
  std::vector<std::uint8_t> out;
  const auto u32 = [&](std::uint32_t v) {
    // The value 7 becomes 0 0 0 7 in big-endian order and 7 0 0 0 in little-endian.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (big_endian ? 24 - 8 * i : 8 * i)));
  };
  const auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(big_endian ? v >> 8 : v));
    out.push_back(static_cast<std::uint8_t>(big_endian ? v : v >> 8));
  };
  // Pads to a multiple of four with zeros that the length written beforehand does not count:
  // "Net/ThemeName" has 13 bytes and takes 16.
  const auto text = [&](const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    while (out.size() % 4 != 0) out.push_back(0);
  };
  out = {static_cast<std::uint8_t>(big_endian ? 1 : 0), 0, 0, 0};
  u32(7);
  u32(static_cast<std::uint32_t>(settings.size()));
  for (const Setting& s : settings) {
    out.push_back(s.type);
    out.push_back(0);
    u16(static_cast<std::uint16_t>(s.name.size()));
    text(s.name);
    u32(1);
    if (s.type == 0) u32(static_cast<std::uint32_t>(s.integer));
    if (s.type == 1) {
      u32(static_cast<std::uint32_t>(s.text.size()));
      text(s.text);
    }
    if (s.type == 2) {
      u32(0);
      u32(0);
    }
  }
  return out;
}

TEST(XSettings, EnableAnimationsDecidesReducedMotion) {
  struct Case {
    const char* name;
    std::vector<Setting> settings;
    bool reduce;
  };
  // Gtk stands last in the third case and first in the fourth, yet decides both, so a rule by
  // position would fail one of them. The colour in the second case must be stepped over to reach
  // the integer behind it.
  const Case cases[] = {
      {"none", {{1, "Net/ThemeName", 0, "Adwaita"}}, false},
      {"net off", {{1, "Net/ThemeName", 0, "Adwaita"}, {2, "Gtk/Colour", 0, ""}, {0, "Net/EnableAnimations", 0, ""}}, true},
      {"gtk wins over net", {{0, "Net/EnableAnimations", 0, ""}, {0, "Gtk/EnableAnimations", 1, ""}}, false},
      {"gtk off", {{0, "Gtk/EnableAnimations", 0, ""}, {0, "Net/EnableAnimations", 1, ""}}, true},
  };
  for (const Case& c : cases) {
    for (const bool big : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (big ? " big" : " little"));
      const auto integers = parse_xsettings_integers(xsettings(c.settings, big));
      ASSERT_TRUE(integers.has_value());
      EXPECT_EQ(reduce_motion_of(*integers), c.reduce);
    }
  }
  // "Adwaita" takes eight bytes with its padding; without the last four, the stated length of 7
  // runs past the end.
  auto truncated = xsettings({{1, "Net/ThemeName", 0, "Adwaita"}}, false);
  truncated.resize(truncated.size() - 4);
  EXPECT_EQ(parse_xsettings_integers(truncated), std::nullopt);
  EXPECT_EQ(parse_xsettings_integers(std::vector<std::uint8_t>{0, 0}), std::nullopt);
}

TEST(X11ReducedMotion, FollowsTheSettingsManager) {
  auto started = vesk_testing::XvfbServer::start();
  VESK_END_TEST_WITHOUT(started);
  auto xvfb = std::move(*started);
  // Before the source: its watcher may still report (the manager going away) until it is dropped.
  std::mutex mutex;
  std::condition_variable changed;
  int changes = 0;
  auto opened = X11ReducedMotionSource::open(xvfb->display());
  ASSERT_TRUE(opened.has_value()) << opened.error();
  auto source = *opened;
  EXPECT_FALSE(source->read());

  source->watch([&] {
    std::lock_guard lock(mutex);
    ++changes;
    changed.notify_all();
  });

  Display* manager = XOpenDisplay(xvfb->display().c_str());
  ASSERT_NE(manager, nullptr);
  const Window window = XCreateSimpleWindow(manager, DefaultRootWindow(manager), 0, 0, 1, 1, 0, 0, 0);
  const Atom selection = XInternAtom(manager, "_XSETTINGS_S0", False);
  const Atom settings = XInternAtom(manager, "_XSETTINGS_SETTINGS", False);
  const auto publish = [&](std::int32_t enable) {
    const auto bytes = xsettings({{0, "Net/EnableAnimations", enable, ""}}, false);
    XChangeProperty(manager, window, settings, settings, 8, PropModeReplace, bytes.data(), static_cast<int>(bytes.size()));
    XSync(manager, False);
  };
  // Written before the selection is taken, so that whoever looks up the new owner already finds
  // the settings on its window.
  publish(0);
  XSetSelectionOwner(manager, selection, window, CurrentTime);
  XEvent announce{};
  announce.xclient.type = ClientMessage;
  announce.xclient.window = DefaultRootWindow(manager);
  announce.xclient.message_type = XInternAtom(manager, "MANAGER", False);
  announce.xclient.format = 32;
  announce.xclient.data.l[0] = CurrentTime;
  announce.xclient.data.l[1] = static_cast<long>(selection);
  announce.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(manager, DefaultRootWindow(manager), False, StructureNotifyMask, &announce);
  XSync(manager, False);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return changes >= 1; }));
  }
  EXPECT_TRUE(source->read());

  // Counted before the second publish: counted after it, a report already in would be missed and
  // the wait would run out.
  const int before = [&] {
    std::lock_guard lock(mutex);
    return changes;
  }();
  // No announcement goes with this one, so the property change alone has to reach the watcher.
  publish(1);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return changes > before; }));
  }
  EXPECT_FALSE(source->read());
  XCloseDisplay(manager);
}

}  // namespace
}  // namespace vesk_app
