/*
 * Tests the X11 desktop, keyboard and clipboard ports against a private Xvfb server, with a second
 * client connection playing the other programs on the screen. The simpler tests change server
 * state through that connection, sync it, then ask the desktop what it sees. The paste tests add a
 * window with its own event thread: the inserter posts the chord, the window asks the clipboard's
 * owner for the text, and the test reads the result under a mutex. The tests at the end need no
 * server.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_desktop.h"
#include "framework/platform/linux/atspi_accessibility.h"
#include "framework/platform/linux/desktop_text_inserter.h"
#include "framework/platform/linux/tests/scripted_clipboard_owner.h"
#include "framework/platform/linux/tests/xclip_runner.h"
#include "framework/platform/linux/terminal_apps.h"
#include "framework/platform/linux/x11_desktop.h"
#include "framework/platform/linux/x11_own_events.h"
#include "framework/platform/port_text_inserter.h"
#include "framework/testing/xvfb_server.h"

// After gtest: Xlib's None macro would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vesk_platform {
namespace {

struct DisplayClose {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// Members are destroyed in reverse order: the desktop is released first, then the second client's
// connection closes, and the server goes last, after those that talk to it.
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
      // Xlib reads format 32 data as an array of long, even where long has 64 bits, so the value
      // must be a long and not a 32-bit integer.
      const long value = *pid;
      XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&value), 1);
    }
    XMapWindow(d, w);
    // The sync returns only after the server has handled the map request, so the window is
    // viewable when a test focuses it or grabs the keyboard on it; the server refuses both on an
    // unmapped window.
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
  // The input focus stays on the "Notes" window, so getting "pid:4321" again shows that this
  // property on the root window decided.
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
  // The three bytes of the dash pass through, while the lone 0xFF becomes U+FFFD, encoded as EF BF
  // BD.
  EXPECT_EQ(desktop_->active_window_title(), "Draft \xE2\x80\x93 Notes\xEF\xBF\xBD");
}

TEST_F(X11DesktopTest, AnotherClientsKeyboardGrabIsSecureEntry) {
  EXPECT_FALSE(desktop_->secure_keyboard_entry());
  const Window w = make_window(std::nullopt, std::nullopt);
  ASSERT_EQ(XGrabKeyboard(other_.get(), w, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
  XSync(other_.get(), False);
  EXPECT_TRUE(desktop_->secure_keyboard_entry());
  // XUngrabKeyboard has no reply and may sit in Xlib's output buffer; without the sync after it
  // the next check could still see the grab.
  XUngrabKeyboard(other_.get(), CurrentTime);
  XSync(other_.get(), False);
  EXPECT_FALSE(desktop_->secure_keyboard_entry());
}

TEST_F(X11DesktopTest, HeldModifiersAreSeen) {
  EXPECT_FALSE(desktop_->modifiers_down());
  const unsigned int control = XKeysymToKeycode(other_.get(), XK_Control_L);
  // The key stays down on the server until it is released, so press and release are each synced
  // before the desktop is asked again.
  ASSERT_TRUE(x11::send_own_key_event(other_.get(), control, true));
  XSync(other_.get(), False);
  EXPECT_TRUE(desktop_->modifiers_down());
  ASSERT_TRUE(x11::send_own_key_event(other_.get(), control, false));
  XSync(other_.get(), False);
  EXPECT_FALSE(desktop_->modifiers_down());
}

using namespace std::chrono_literals;
using testing_owners::ScriptedOwner;
using testing_owners::ScriptedTarget;

// A program in front that pastes on Ctrl+V, `paste_delay` after the key, with the key's time,
// as toolkits do; with `syncs`, it also reads every new clipboard as soon as its owner changes
// (with the notice's time), as clipboard sync in VM and remote-desktop viewers does.
class PastingWindow {
 public:
  // Everything the thread needs is set up before it starts. From then until the join in the
  // destructor, only run() and what it calls touch the display connection, so that needs no lock.
  PastingWindow(const std::string& display, std::chrono::milliseconds paste_delay, bool syncs)
      : display_(XOpenDisplay(display.c_str())), paste_delay_(paste_delay) {
    Display* d = display_;
    window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
    XClassHint hint{const_cast<char*>("paster"), const_cast<char*>("Paster")};
    XSetClassHint(d, window_, &hint);
    const long pid = getpid();
    XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // StructureNotifyMask must be selected before XMapWindow, or the MapNotify that the loop below
    // waits for would not be delivered and the constructor would hang.
    XSelectInput(d, window_, KeyPressMask | StructureNotifyMask);
    clipboard_ = XInternAtom(d, "CLIPBOARD", False);
    utf8_ = XInternAtom(d, "UTF8_STRING", False);
    paste_property_ = XInternAtom(d, "VESK_TEST_PASTE", False);
    sync_property_ = XInternAtom(d, "VESK_TEST_SYNC", False);
    int error_base = 0;
    if (syncs && XFixesQueryExtension(d, &fixes_event_, &error_base)) {
      XFixesSelectSelectionInput(d, window_, clipboard_, XFixesSetSelectionOwnerNotifyMask);
    }
    XMapWindow(d, window_);
    // Focusing a window that is not yet viewable is a BadMatch error, so the focus waits for
    // MapNotify; other events that arrive first are dropped.
    while (true) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == MapNotify) break;
    }
    XSetInputFocus(d, window_, RevertToParent, CurrentTime);
    XSync(d, False);
    stop_fd_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
  }
  // The write makes the eventfd readable, which wakes poll() even when it waits without a limit.
  // The join has to come before the descriptor and the display are closed, since the thread uses
  // both.
  ~PastingWindow() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto wrote = write(stop_fd_, &one, sizeof one);
    thread_.join();
    close(stop_fd_);
    XCloseDisplay(display_);
  }

  // The text of the first paste, waiting at most 20 s.
  std::optional<std::string> pasted() {
    std::unique_lock lock(mutex_);
    // The predicate also covers a paste that came before the call; when the limit runs out the
    // result is empty and the test's comparison fails.
    changed_.wait_for(lock, 20s, [&] { return pasted_.has_value(); });
    return pasted_;
  }
  std::vector<std::string> synced() {
    std::lock_guard lock(mutex_);
    return synced_;
  }

 private:
  void request(Atom property, Time time) {
    // The answer comes later as a SelectionNotify event that names `property`, which is how take()
    // tells a paste from a sync read. The flush is needed because poll() on the raw connection
    // does not send what Xlib has buffered.
    XConvertSelection(display_, clipboard_, utf8_, property, window_, time);
    XFlush(display_);
  }

  void take(const XSelectionEvent& answer) {
    std::string text;
    if (answer.property != None) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // The length counts 32-bit units, so one read takes up to 65536 * 4 = 262144 bytes. True
      // deletes the property once it has been read to the end, leaving it free for the next
      // answer.
      if (XGetWindowProperty(display_, window_, answer.property, 0, 1 << 16, True, AnyPropertyType, &type, &format,
                             &count, &after, &data) == Success &&
          data != nullptr) {
        text.assign(reinterpret_cast<char*>(data), count);
      }
      if (data != nullptr) XFree(data);
    }
    std::lock_guard lock(mutex_);
    if (answer.property == sync_property_) {
      synced_.push_back(text);
    } else if (answer.property == paste_property_ && !pasted_) {
      pasted_ = text;
    }
    changed_.notify_all();
  }

  void run() {
    const unsigned int v = XKeysymToKeycode(display_, XK_v);
    // At most one paste is pending: its due time and the key event's server time. Another Ctrl+V
    // before then replaces it.
    std::optional<std::pair<std::chrono::steady_clock::time_point, Time>> due;
    while (true) {
      if (due && std::chrono::steady_clock::now() >= due->first) {
        request(paste_property_, due->second);
        due.reset();
      }
      // XPending moves events from the socket into Xlib's own queue, where poll() cannot see them,
      // so the queue has to be emptied before the wait.
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress && event.xkey.keycode == v && (event.xkey.state & ControlMask)) {
          due = {std::chrono::steady_clock::now() + paste_delay_, event.xkey.time};
        } else if (fixes_event_ != 0 && event.type == fixes_event_ + XFixesSelectionNotify) {
          const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
          if (notice.owner != None) request(sync_property_, notice.selection_timestamp);
        } else if (event.type == SelectionNotify) {
          take(event.xselection);
        }
      }
      int timeout = -1;
      if (due) {
        // Rounding up avoids a busy loop: with 0.4 ms left, rounding down would give a timeout of
        // 0 over and over, while this gives 1. A time already past is held at 0, since a negative
        // timeout would wait forever.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due->first - std::chrono::steady_clock::now());
        timeout = static_cast<int>(std::max<long>(left.count(), 0));
      }
      pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {stop_fd_, POLLIN, 0}};
      poll(fds, 2, timeout);
      if (fds[1].revents & POLLIN) return;
    }
  }

  Display* display_;
  std::chrono::milliseconds paste_delay_;
  Window window_ = 0;
  Atom clipboard_ = 0, utf8_ = 0, paste_property_ = 0, sync_property_ = 0;
  int fixes_event_ = 0;
  int stop_fd_ = -1;
  // Guards pasted_ and synced_, which the window's thread writes and the test's thread reads.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> pasted_;
  std::vector<std::string> synced_;
  std::thread thread_;
};

// Pastes into a window of a second client with the desktop's keyboard and the X11 clipboard,
// while the user's clipboard belongs to a third program.
class X11PasteTest : public X11DesktopTest {
 protected:
  void SetUp() override {
    X11DesktopTest::SetUp();
    // A skip or a fatal failure in the base SetUp() returns only from that function, so this one
    // has to stop by itself before it uses xvfb_.
    if (IsSkipped() || HasFatalFailure()) return;
    clipboard_ = X11Clipboard::open(xvfb_->display());
    ASSERT_TRUE(clipboard_->available());
    accessibility_->element.reset();  // no AT-SPI element: the paste is the way in
    InsertionConfig config;
    config.insert_strategies = {InsertionStrategy::ClipboardPaste};
    inserter_ = std::make_unique<PortTextInserter>(
        config, InserterPorts{accessibility_, desktop_, desktop_, clipboard_, watch_paste_requests(*clipboard_),
                              std::make_shared<ThreadSleeper>()});
  }

  // The user's clipboard, owned by xclip.
  void user_copies(const std::string& text) {
    ASSERT_TRUE(testing_xclip::xclip_copies(*clipboard_, xvfb_->display(), text)) << "xclip never took the clipboard";
  }
  std::string clipboard_text() { return testing_xclip::xclip_pastes(xvfb_->display()); }

  std::shared_ptr<InProcessDesktop> accessibility_ = std::make_shared<InProcessDesktop>();
  std::shared_ptr<X11Clipboard> clipboard_;
  std::unique_ptr<PortTextInserter> inserter_;
};

TEST_F(X11PasteTest, ATargetThatReadsEveryNewClipboardGetsTheDictationAndTheUsersTextComesBack) {
  user_copies("USER-PASSWORD");
  // The target reads a new clipboard at once but pastes only 500 ms after the key. If that early
  // read were taken for the paste, the user's text could be back too soon and the window would
  // paste "USER-PASSWORD".
  PastingWindow target(xvfb_->display(), 500ms, true);
  auto outcome = inserter_->insert("dictated words");
  ASSERT_TRUE(outcome.has_value()) << to_string(outcome.error());
  EXPECT_EQ(target.pasted(), "dictated words");
  EXPECT_EQ(outcome->clipboard_restore, ClipboardRestore{ClipboardRestore::Restored{}});
  EXPECT_EQ(outcome->target.pid, getpid());
  EXPECT_FALSE(target.synced().empty()) << "the target never read the new clipboard on its own";
  EXPECT_EQ(clipboard_text(), "USER-PASSWORD");
}

TEST_F(X11PasteTest, AClipboardThatCannotBeReadIsLeftWithItsOwnerAndThePasteIsSkipped) {
  // The user's clipboard belongs to a program that names its targets only after 1.5 s.
  ScriptedOwner slow(xvfb_->display(), {{"UTF8_STRING", ScriptedTarget::Way::Whole, "user-secret-clip"}}, 1500ms);
  PastingWindow target(xvfb_->display(), 0ms, false);
  auto outcome = inserter_->insert("dictated words");
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(to_string(outcome.error()),
            "every strategy failed: [StrategyAttempt { strategy: Insert(ClipboardPaste), reason: \"the clipboard could "
            "not be read, so it would be lost; it was left as it is\" }]");
  EXPECT_EQ(clipboard_text(), "user-secret-clip");
}

TEST_F(X11PasteTest, AnOwnerThatTricklesOrStaysSilentStillLetsTheDictationIn) {
  std::vector<ScriptedTarget> targets = {{"UTF8_STRING", ScriptedTarget::Way::Whole, "the user's text"}};
  // Eight targets are scripted to give no answer and one to send its 1024 bytes slowly. The
  // insertion has to get past them; only the text, which comes whole, is compared afterwards.
  for (int i = 0; i < 8; ++i) targets.push_back({fmt::format("application/x-silent-{}", i), ScriptedTarget::Way::Never});
  targets.push_back({"application/x-trickle", ScriptedTarget::Way::Trickle, std::string(1024, 't'), 300ms});
  ScriptedOwner owner(xvfb_->display(), targets);
  PastingWindow target(xvfb_->display(), 0ms, false);
  auto outcome = inserter_->insert("dictated words");
  ASSERT_TRUE(outcome.has_value()) << to_string(outcome.error());
  EXPECT_EQ(target.pasted(), "dictated words");
  EXPECT_EQ(outcome->clipboard_restore, ClipboardRestore{ClipboardRestore::Restored{}});
  EXPECT_EQ(clipboard_text(), "the user's text");
}

TEST(DesktopSessions, WithoutADisplayOrOnWaylandInsertionIsUnavailable) {
  DesktopSession none;
  // Opening gives a desktop object even with no display; the failure shows up when that object is
  // asked something.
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
  // The other ports are in-process and have an app in front, so the error comes from the bus that
  // cannot be reached.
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
  // "pid:12" has the form given to a window without a class, so it must not count as a terminal,
  // and neither must an empty name.
  for (const char* id : {"Gedit", "firefox", "", "pid:12"}) EXPECT_FALSE(is_terminal_app(id)) << id;
}

}  // namespace
}  // namespace vesk_platform
