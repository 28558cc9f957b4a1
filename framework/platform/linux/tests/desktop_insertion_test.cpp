#include <gtest/gtest.h>

#include <memory>

#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_desktop.h"
#include "framework/platform/linux/atspi_accessibility.h"
#include "framework/platform/linux/terminal_apps.h"
#include "framework/platform/linux/x11_desktop.h"
#include "framework/platform/linux/x11_own_events.h"
#include "framework/platform/port_text_inserter.h"
#include "framework/testing/xvfb_server.h"

// After gtest: Xlib's None macro would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace vesk_platform {
namespace {

struct DisplayClose {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

class X11DesktopTest : public testing::Test {
 protected:
  void SetUp() override {
    auto started = vesk_testing::XvfbServer::start();
    VESK_END_TEST_WITHOUT(started);
    xvfb_ = std::move(*started);
    other_.reset(XOpenDisplay(xvfb_->display().c_str()));
    ASSERT_TRUE(other_);
    DesktopSession session;
    session.x11_display = xvfb_->display();
    desktop_ = X11Desktop::open(session);
  }

  // A mapped top-level window of the other client, with the given class and pid.
  Window make_window(std::optional<std::pair<std::string, std::string>> name_class, std::optional<long> pid) {
    Display* d = other_.get();
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
    if (name_class) {
      XClassHint hint{name_class->first.data(), name_class->second.data()};
      XSetClassHint(d, w, &hint);
    }
    if (pid) {
      const long value = *pid;
      XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&value), 1);
    }
    XMapWindow(d, w);
    XSync(d, False);
    return w;
  }

  void focus(Window w) {
    XSetInputFocus(other_.get(), w, RevertToParent, CurrentTime);
    XSync(other_.get(), False);
  }

  std::unique_ptr<vesk_testing::XvfbServer> xvfb_;
  std::unique_ptr<Display, DisplayClose> other_;
  std::shared_ptr<X11Desktop> desktop_;
};

TEST_F(X11DesktopTest, TheWindowInFrontIsNamedByItsClassOrItsProcess) {
  auto inproc = std::make_shared<InProcessDesktop>();
  inproc->element = InProcessElement{};
  PortTextInserter inserter({}, InserterPorts{inproc, desktop_, desktop_, std::make_shared<InProcessClipboard>(), {}, inproc});

  auto nothing = desktop_->frontmost();  // focus on the root: nothing in front
  ASSERT_TRUE(nothing.has_value());
  EXPECT_EQ(*nothing, std::nullopt);

  // Without a window manager the input focus decides.
  const Window classless = make_window(std::nullopt, 4321);
  focus(classless);
  EXPECT_EQ(inserter.focus_target(), (FocusTarget{"pid:4321", std::nullopt, 4321}));

  const Window notes = make_window(std::pair<std::string, std::string>{"notes", "Notes"}, 77);
  focus(notes);
  EXPECT_EQ(inserter.focus_target(), (FocusTarget{"Notes", "notes", 77}));

  // A window manager's active window wins over the input focus.
  const long active = static_cast<long>(classless);
  XChangeProperty(other_.get(), DefaultRootWindow(other_.get()), XInternAtom(other_.get(), "_NET_ACTIVE_WINDOW", False),
                  XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&active), 1);
  XSync(other_.get(), False);
  EXPECT_EQ(inserter.focus_target(), (FocusTarget{"pid:4321", std::nullopt, 4321}));
}

TEST_F(X11DesktopTest, TheTitleInFrontIsItsUtf8Name) {
  EXPECT_EQ(desktop_->active_window_title(), std::nullopt);  // nothing in front
  const Window notes = make_window(std::pair<std::string, std::string>{"notes", "Notes"}, 77);
  focus(notes);
  EXPECT_EQ(desktop_->active_window_title(), std::nullopt);
  // Another client's bytes need not be valid UTF-8.
  const std::string title = "Draft \xE2\x80\x93 Notes\xFF";
  XChangeProperty(other_.get(), notes, XInternAtom(other_.get(), "_NET_WM_NAME", False),
                  XInternAtom(other_.get(), "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XSync(other_.get(), False);
  EXPECT_EQ(desktop_->active_window_title(), "Draft \xE2\x80\x93 Notes\xEF\xBF\xBD");
}

TEST_F(X11DesktopTest, AnotherClientsKeyboardGrabIsSecureEntry) {
  EXPECT_FALSE(desktop_->secure_keyboard_entry());
  const Window w = make_window(std::nullopt, std::nullopt);
  ASSERT_EQ(XGrabKeyboard(other_.get(), w, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
  XSync(other_.get(), False);
  EXPECT_TRUE(desktop_->secure_keyboard_entry());
  XUngrabKeyboard(other_.get(), CurrentTime);
  XSync(other_.get(), False);
  EXPECT_FALSE(desktop_->secure_keyboard_entry());
}

TEST_F(X11DesktopTest, HeldModifiersAreSeen) {
  EXPECT_FALSE(desktop_->modifiers_down());
  const unsigned int control = XKeysymToKeycode(other_.get(), XK_Control_L);
  ASSERT_TRUE(x11::send_own_key_event(other_.get(), control, true));
  XSync(other_.get(), False);
  EXPECT_TRUE(desktop_->modifiers_down());
  ASSERT_TRUE(x11::send_own_key_event(other_.get(), control, false));
  XSync(other_.get(), False);
  EXPECT_FALSE(desktop_->modifiers_down());
}

TEST(DesktopSessions, WithoutADisplayOrOnWaylandInsertionIsUnavailable) {
  DesktopSession none;
  EXPECT_EQ(X11Desktop::open(none)->frontmost(),
            std::unexpected(InsertionError{InsertionError::Unavailable{SessionKind::NoDisplay}}));
  DesktopSession wayland;
  wayland.wayland_display = "wayland-0";
  wayland.session_type = "wayland";
  EXPECT_EQ(X11Desktop::open(wayland)->frontmost(),
            std::unexpected(InsertionError{InsertionError::Unavailable{SessionKind::Wayland}}));
}

TEST(DesktopSessions, WithoutAnAccessibilityBusInsertionAsksForThePermission) {
  auto inproc = std::make_shared<InProcessDesktop>();
  inproc->front = FrontmostApp{"Notes", "notes", 77};
  DesktopProbeOptions probe;
  probe.bus_address = "unix:path=/nonexistent/murmel-test-bus";
  probe.call_limit = std::chrono::milliseconds(500);
  auto accessibility = std::make_shared<AtspiAccessibility>(inproc, probe);
  PortTextInserter inserter({}, InserterPorts{accessibility, inproc, inproc, std::make_shared<InProcessClipboard>(), {}, inproc});
  auto result = inserter.insert("hello");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(to_string(result.error()),
            "the Accessibility permission is not granted; turn on assistive technologies in the desktop's accessibility "
            "settings (the AT-SPI accessibility bus must be running)");
}

TEST(TerminalApps, TerminalsAreKnownByTheirClassInAnyCase) {
  for (const char* id : {"XTerm", "Gnome-terminal", "kitty", "Alacritty", "konsole"}) EXPECT_TRUE(is_terminal_app(id)) << id;
  for (const char* id : {"Gedit", "firefox", "", "pid:12"}) EXPECT_FALSE(is_terminal_app(id)) << id;
}

}  // namespace
}  // namespace vesk_platform
