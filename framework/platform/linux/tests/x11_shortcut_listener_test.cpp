// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_desktop.h"
#include "framework/platform/linux/x11_clipboard.h"
#include "framework/platform/linux/x11_desktop.h"
#include "framework/platform/linux/x11_errors.h"
#include "framework/platform/port_text_inserter.h"
#include "framework/platform/linux/x11_key_codes.h"
#include "framework/platform/linux/x11_own_events.h"
#include "framework/platform/linux/x11_shortcut_listener.h"
#include "framework/platform/tests/shortcut_test_support.h"
#include "framework/testing/xvfb_server.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>

#include <thread>

namespace vesk_platform {
namespace {

using namespace std::chrono_literals;
using vesk_input::InputKey;
using vesk_input::ModifierKey;
using vesk_input::NamedKey;

// These are X keycodes, which name physical keys and not symbols; XTest and the window's key
// events both use them. The key code test at the end confirms 134 as the right Meta key and 108 as
// the right Alt key.
constexpr unsigned int CTRL = 37, SPACE = 65, K = 45, X = 53, RIGHT_META = 134, CAPS_LOCK = 66, NUM_LOCK = 77;
constexpr unsigned int LEFT_ALT = 64, RIGHT_ALT = 108;

using testing_support::parsed;
using testing_support::text_of;

// A report that is not a ShortcutEvent is read as a ShortcutError. Its text then fails a check
// such as starts_with("Pressed("), and the failure message shows the error.
std::string text_of(const ListenerEvent& e) {
  if (const auto* event = std::get_if<ShortcutEvent>(&e)) return fmt::format("{}", *event);
  return to_string(std::get<ShortcutError>(e));
}

// The listener's next report, waiting at most 20 s.
std::optional<ListenerEvent> next_report(GlobalShortcuts& shortcuts, std::vector<ListenerEvent>& pending) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // Reports left over from an earlier call are served first, without waiting. Otherwise the wait
  // goes in turns of 1 s, so a silent listener costs the test about 20 s and not a hang.
  while (pending.empty() && std::chrono::steady_clock::now() < deadline) {
    pending = shortcuts.wait_events(1s);
  }
  if (pending.empty()) return std::nullopt;
  // One wait can bring several reports. Only the first is taken and the rest stay in `pending` in
  // their order, so a test must pass the same vector to each call or it loses reports.
  ListenerEvent first = pending.front();
  pending.erase(pending.begin());
  return first;
}

// Starts Xvfb into `var`, or ends the test: failed when real components are required (CI), else
// skipped.
#define START_XVFB_OR_END_TEST(var)                                                  \
  auto started_##var = vesk_testing::XvfbServer::start(); \
  VESK_END_TEST_WITHOUT(started_##var)                    \
  var = std::move(*started_##var)

// One X server with a focused window of a second client and a third client that types.
class X11ShortcutListener : public testing::Test {
 protected:
  void SetUp() override {
    // When this ends SetUp early, Google Test skips the test body but still runs TearDown, with
    // both displays still null.
    START_XVFB_OR_END_TEST(xvfb_);
    // Xlib's error handlers belong to the whole process, and its default one exits on a protocol
    // error, so this comes before the first display is opened.
    x11::install_error_handlers();
    typist_ = XOpenDisplay(xvfb_->display().c_str());
    target_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(typist_, nullptr);
    ASSERT_NE(target_, nullptr);
    window_ = XCreateSimpleWindow(target_, DefaultRootWindow(target_), 0, 0, 100, 100, 0, 0, 0);
    // The events are selected before the window is mapped: without StructureNotifyMask in place,
    // MapNotify would not be delivered and the loop below would wait forever.
    XSelectInput(target_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(target_, window_);
    // The server refuses to focus a window that is not viewable, so the focus is set only after
    // MapNotify.
    while (true) {
      XEvent event;
      XNextEvent(target_, &event);
      if (event.type == MapNotify) break;
    }
    XSetInputFocus(target_, window_, RevertToParent, CurrentTime);
    // Requests of different connections have no order among themselves. The round trip puts the
    // focus in place before the typist's connection sends its first key.
    XSync(target_, False);
  }

  void TearDown() override {
    // The listener goes first, while its server still runs. The server itself outlives this
    // method, as it is a member of the fixture.
    listener_.reset();
    if (target_ != nullptr) XCloseDisplay(target_);
    if (typist_ != nullptr) XCloseDisplay(typist_);
  }

  // The returned reference is valid until TearDown resets `listener_`. A failed start aborts the
  // process, since there is no listener to refer to.
  GlobalShortcuts& start_listener() {
    X11ListenerOptions options;
    // The second field marks a Wayland session; with true the listener refuses to start, as the
    // session test below shows.
    options.session = X11Session{xvfb_->display(), false};
    auto listener = start_x11_listener(options);
    if (!listener) {
      ADD_FAILURE() << to_string(listener.error());
      std::abort();
    }
    listener_ = std::move(*listener);
    return *listener_;
  }

  void key(unsigned int keycode, bool press) {
    XTestFakeKeyEvent(typist_, keycode, press ? True : False, CurrentTime);
    // The round trip ends only when the server has taken the key event, so whatever another
    // connection sends afterwards comes later than this key.
    XSync(typist_, False);
  }
  void type(std::initializer_list<std::pair<unsigned int, bool>> keys) {
    for (const auto& [keycode, press] : keys) key(keycode, press);
  }

  // The key events the focused window got, up to the release of `marker`, which this types.
  std::vector<std::pair<unsigned int, bool>> received_until_marker(unsigned int marker) {
    // The marker takes the place of a sleep: the window gets its events in order, so once the
    // marker's release is there, every key typed before it has arrived or was swallowed. The
    // marker must be a key that no shortcut in force would swallow.
    type({{marker, true}, {marker, false}});
    std::vector<std::pair<unsigned int, bool>> got;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(target_) > 0) {
        XEvent event;
        XNextEvent(target_, &event);
        // The window also selected structure events, so anything that is not a key is dropped
        // here.
        if (event.type != KeyPress && event.type != KeyRelease) continue;
        const bool press = event.type == KeyPress;
        // The marker's press is left out and its release ends the collection. Space typed before
        // the marker X gives {SPACE, true}, {SPACE, false} and no trace of X.
        if (event.xkey.keycode == marker) {
          if (!press) return got;
          continue;
        }
        got.emplace_back(event.xkey.keycode, press);
      }
      // Sleeping on the socket is right only when XPending has returned 0: events that Xlib has
      // already read into its queue no longer make the socket readable.
      pollfd p{ConnectionNumber(target_), POLLIN, 0};
      ::poll(&p, 1, 1000);
    }
    ADD_FAILURE() << "the focused window never got the marker key";
    return got;
  }

  std::optional<ListenerEvent> next(GlobalShortcuts& shortcuts) { return next_report(shortcuts, pending_); }

  // The insertion's desktop port on the same server.
  std::shared_ptr<X11Desktop> open_desktop() const {
    DesktopSession session;
    session.x11_display = xvfb_->display();
    return X11Desktop::open(session);
  }

  using Keys = std::vector<std::pair<unsigned int, bool>>;

  // Declared first and so destroyed last, after the listener that is connected to it.
  std::unique_ptr<vesk_testing::XvfbServer> xvfb_;
  Display* typist_ = nullptr;
  Display* target_ = nullptr;
  Window window_ = 0;
  std::unique_ptr<ShortcutListener> listener_;
  // Reports already fetched from the listener but not yet handed out by next(). They carry over
  // from one next() to the following one within a test.
  std::vector<ListenerEvent> pending_;
};

TEST_F(X11ShortcutListener, SwallowsARegisteredChordAndPassesOtherKeysOn) {
  auto& shortcuts = start_listener();
  const auto id = shortcuts.register_shortcut(parsed("ctrl+space"));
  ASSERT_TRUE(id) << text_of(id);

  // Space alone is no chord: the window gets it and the listener reports nothing.
  type({{SPACE, true}, {SPACE, false}});
  // This also shows that the chord is matched with its modifier: registering Ctrl+Space does not
  // take Space away from the window.
  EXPECT_EQ(received_until_marker(X), (Keys{{SPACE, true}, {SPACE, false}}));

  // Of these four events the window is to see only the two of Ctrl. Both the press and the release
  // of Space are held back, since a lone release would confuse the program that has the focus.
  type({{CTRL, true}, {SPACE, true}, {SPACE, false}, {CTRL, false}});
  EXPECT_EQ(received_until_marker(X), (Keys{{CTRL, true}, {CTRL, false}}));
  const auto pressed = next(shortcuts);
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(text_of(*pressed).starts_with("Pressed(")) << text_of(*pressed);
  // The report carries the id that the registration returned, which is how a caller tells its
  // shortcuts apart.
  EXPECT_EQ(std::get<ShortcutEvent>(*pressed).id, *id);
  const auto released = next(shortcuts);
  ASSERT_TRUE(released);
  EXPECT_TRUE(text_of(*released).starts_with("Released(")) << text_of(*released);

  // After unregistering, the chord is an ordinary key again.
  ASSERT_TRUE(shortcuts.unregister(*id));
  // The same four events as before now all reach the window, which shows that the key's grab on
  // the server is gone and not just the report.
  type({{CTRL, true}, {SPACE, true}, {SPACE, false}, {CTRL, false}});
  EXPECT_EQ(received_until_marker(X), (Keys{{CTRL, true}, {SPACE, true}, {SPACE, false}, {CTRL, false}}));
  EXPECT_TRUE(shortcuts.poll_events().empty());
}

TEST_F(X11ShortcutListener, TheModifierGoingUpFirstReleasesTheChordAndItsKeyStaysSwallowed) {
  auto& shortcuts = start_listener();
  ASSERT_TRUE(shortcuts.register_shortcut(parsed("ctrl+space")));
  // Ctrl goes up while Space is still down, so the chord ends by its modifier and the later
  // release of Space no longer belongs to a complete chord.
  type({{CTRL, true}, {SPACE, true}, {CTRL, false}, {SPACE, false}});
  const auto got = received_until_marker(X);
  // Only Space is counted, because Ctrl's release falls inside the chord's grab and what the
  // window sees of Ctrl is not the point here.
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const auto& k) { return k.first == SPACE; }), 0);
  for (const char* kind : {"Pressed(", "Released("}) {
    const auto report = next(shortcuts);
    ASSERT_TRUE(report);
    EXPECT_TRUE(text_of(*report).starts_with(kind)) << text_of(*report);
  }
  // The matcher saw every key go up: the chord fires again.
  type({{CTRL, true}, {SPACE, true}, {SPACE, false}, {CTRL, false}});
  // A key still held in the matcher's view would keep this second round from counting as a new
  // press.
  const auto again = next(shortcuts);
  ASSERT_TRUE(again);
  EXPECT_TRUE(text_of(*again).starts_with("Pressed(")) << text_of(*again);
}

TEST_F(X11ShortcutListener, AHeldChordKeyRepeatsWithoutBeingReleasedAndStaysSwallowed) {
  // A short repeat delay, so that the hold below spans many repeats.
  ASSERT_TRUE(XkbSetAutoRepeatRate(typist_, XkbUseCoreKbd, 100, 20));
  XSync(typist_, False);
  auto& shortcuts = start_listener();
  ASSERT_TRUE(shortcuts.register_shortcut(parsed("ctrl+space")));

  // The server repeats a held key: Space alone reaches the window again and again.
  key(SPACE, true);
  // Counting three presses from one held key proves that this server repeats keys. Without that
  // proof, the silence during the held chord below would mean nothing.
  int presses = 0;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (presses < 3 && std::chrono::steady_clock::now() < deadline) {
    XEvent event;
    if (XPending(target_) == 0) {
      pollfd p{ConnectionNumber(target_), POLLIN, 0};
      ::poll(&p, 1, 1000);
      continue;
    }
    XNextEvent(target_, &event);
    if (event.type == KeyPress && event.xkey.keycode == SPACE) ++presses;
  }
  // Space is released before the count is asserted, so a failure does not leave the key repeating.
  key(SPACE, false);
  ASSERT_GE(presses, 3) << "the test server does not repeat keys";
  // Empties the window's queue of the remaining repeats of Space; they would otherwise turn up in
  // the comparison at the end of the test.
  received_until_marker(X);

  // The user holds the chord for 2 s, twenty times the repeat delay.
  type({{CTRL, true}, {SPACE, true}});
  const auto pressed = next(shortcuts);
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(text_of(*pressed).starts_with("Pressed(")) << text_of(*pressed);
  std::this_thread::sleep_for(2s);
  // Each report that arrives during the hold is a failure of its own, so the output lists them all
  // and not just the first.
  for (const auto& report : shortcuts.poll_events()) ADD_FAILURE() << "while held: " << text_of(report);
  type({{SPACE, false}, {CTRL, false}});
  const auto released = next(shortcuts);
  ASSERT_TRUE(released);
  ASSERT_TRUE(text_of(*released).starts_with("Released(")) << text_of(*released);
  // The times are compared as well as the order: a release mistaken from the first repeat would be
  // stamped about 100 ms after the press, far short of 2000 ms.
  EXPECT_GE(std::get<ShortcutEvent>(*released).at_ms, std::get<ShortcutEvent>(*pressed).at_ms + 2000);
  EXPECT_EQ(received_until_marker(X), (Keys{{CTRL, true}, {CTRL, false}}));
  EXPECT_TRUE(shortcuts.poll_events().empty());
}

TEST_F(X11ShortcutListener, LockKeysDoNotStopAChord) {
  auto& shortcuts = start_listener();
  const auto id = shortcuts.register_shortcut(parsed("ctrl+space"));
  ASSERT_TRUE(id) << text_of(id);
  // X matches a key grab against the exact modifier state, and a lock that is on counts as a
  // modifier. A grab for Ctrl+Space alone would therefore not fire with Num Lock on.
  for (const auto& [lock, name] : {std::pair{NUM_LOCK, "Num Lock"}, std::pair{CAPS_LOCK, "Caps Lock"}}) {
    SCOPED_TRACE(name);
    // With the lock on, then with both on (Caps Lock stays on for the second round).
    type({{lock, true}, {lock, false}});
    // The lock key itself must still reach the window, and waiting for the marker makes sure the
    // lock has changed before the chord is typed.
    EXPECT_EQ(received_until_marker(X), (Keys{{lock, true}, {lock, false}}));
    type({{CTRL, true}, {SPACE, true}, {SPACE, false}, {CTRL, false}});
    EXPECT_EQ(received_until_marker(X), (Keys{{CTRL, true}, {CTRL, false}}));
    for (const char* kind : {"Pressed(", "Released("}) {
      const auto report = next(shortcuts);
      ASSERT_TRUE(report);
      EXPECT_TRUE(text_of(*report).starts_with(kind)) << text_of(*report);
    }
  }
}

// Layouts with AltGr put the right Alt key on another modifier bit (Mod5) than the left one.
TEST_F(X11ShortcutListener, RightAltCountsAsAltAlsoAsAltGr) {
  XModifierKeymap* map = XGetModifierMapping(typist_);
  ASSERT_NE(map, nullptr);
  for (int i = 0; i < map->max_keypermod; ++i) {
    // The map is one array with max_keypermod slots for each modifier, and Mod1 is row 3. With 4
    // slots a row, Mod1 takes entries 12 to 15. A 0 marks an empty slot, so this removes right Alt
    // from Mod1 and leaves the other keys there alone.
    if (map->modifiermap[Mod1MapIndex * map->max_keypermod + i] == RIGHT_ALT) {
      map->modifiermap[Mod1MapIndex * map->max_keypermod + i] = 0;
    }
  }
  // The result must be assigned: when Mod5 has no free slot, Xlib returns a new, larger map in
  // place of the one passed in.
  map = XInsertModifiermapEntry(map, RIGHT_ALT, Mod5MapIndex);
  // The server answers MappingBusy if an affected key is down, so the map is changed before
  // anything is typed.
  ASSERT_EQ(XSetModifierMapping(typist_, map), MappingSuccess);
  XFreeModifiermap(map);
  XSync(typist_, False);

  // The listener starts only now, so it finds the changed map from the beginning.
  auto& shortcuts = start_listener();
  const auto id = shortcuts.register_shortcut(parsed("alt+k"));
  ASSERT_TRUE(id) << text_of(id);
  for (const unsigned int alt : {RIGHT_ALT, LEFT_ALT}) {
    SCOPED_TRACE(alt);
    type({{alt, true}, {K, true}, {K, false}, {alt, false}});
    EXPECT_EQ(received_until_marker(X), (Keys{{alt, true}, {alt, false}}));
    const auto pressed = next(shortcuts);
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(text_of(*pressed).starts_with("Pressed(")) << text_of(*pressed);
    // Takes the chord's second report, so that the next round's first report is its own press.
    ASSERT_TRUE(next(shortcuts));
  }
}

TEST_F(X11ShortcutListener, TheApplicationsOwnEventsAreIgnoredAndNotSwallowed) {
  auto& shortcuts = start_listener();
  ASSERT_TRUE(shortcuts.register_shortcut(parsed("ctrl+space")));
  // The application's keys come over a connection of their own, separate from the typist's, which
  // plays the user.
  Display* own = XOpenDisplay(xvfb_->display().c_str());
  ASSERT_NE(own, nullptr);
  for (const auto& [keycode, press] : Keys{{CTRL, true}, {SPACE, true}, {SPACE, false}, {CTRL, false}}) {
    ASSERT_TRUE(x11::send_own_key_event(own, keycode, press));
  }
  // Without this round trip the marker, typed over another connection, could overtake the
  // application's keys and end the collection too early.
  XSync(own, False);
  EXPECT_EQ(received_until_marker(X), (Keys{{CTRL, true}, {SPACE, true}, {SPACE, false}, {CTRL, false}}));
  XCloseDisplay(own);

  // The first report is the user's chord typed afterwards: the own events left none.
  type({{CTRL, true}, {SPACE, true}, {SPACE, false}, {CTRL, false}});
  // Any report caused by the application's own keys would have been queued earlier and would be
  // found here first.
  const auto first = next(shortcuts);
  ASSERT_TRUE(first);
  EXPECT_TRUE(text_of(*first).starts_with("Pressed(")) << text_of(*first);
  EXPECT_EQ(received_until_marker(X), (Keys{{CTRL, true}, {CTRL, false}}));
}

// The application pastes while the user still holds a chord's key (a toggle pressed again to
// stop, its key not yet let go).
TEST_F(X11ShortcutListener, TheApplicationsOwnPasteReachesTheWindowWhileAChordIsHeld) {
  auto& shortcuts = start_listener();
  ASSERT_TRUE(shortcuts.register_shortcut(parsed("ctrl+space")));
  auto desktop = open_desktop();
  constexpr unsigned int V = 55;

  // Space stays down, so the chord's grab is still active when the paste is sent; Ctrl is already
  // up, so the paste has to press its own.
  type({{CTRL, true}, {SPACE, true}, {CTRL, false}});
  const auto pressed = next(shortcuts);
  ASSERT_TRUE(pressed);
  ASSERT_TRUE(text_of(*pressed).starts_with("Pressed(")) << text_of(*pressed);
  // The window's full record is to be the user's Ctrl press and then the paste's Ctrl down, V
  // down, V up, Ctrl up. That gives two presses of Ctrl in a row and no Space at all.
  ASSERT_TRUE(desktop->post_paste_chord(false, FocusTarget{"Notes", std::nullopt, 7}));
  type({{SPACE, false}});
  const auto released = next(shortcuts);
  ASSERT_TRUE(released);
  EXPECT_TRUE(text_of(*released).starts_with("Released(")) << text_of(*released);

  // The user's Ctrl went down before the chord and up inside its grab; the chord's key stayed
  // swallowed to its end, also after the paste.
  EXPECT_EQ(received_until_marker(X), (Keys{{CTRL, true}, {CTRL, true}, {V, true}, {V, false}, {CTRL, false}}));
  // A registration is answered once the listener has handled every key before it.
  ASSERT_TRUE(shortcuts.register_shortcut(parsed("ctrl+k")));
  // Checked only after the registration's answer, as the listener may still be working through the
  // paste's keys until then.
  EXPECT_EQ(x11::own_events::pending(), 0u);
  EXPECT_TRUE(shortcuts.poll_events().empty());
}

TEST_F(X11ShortcutListener, AModifierHoldReportsWithoutSwallowingAndAClickSpoilsATap) {
  auto& shortcuts = start_listener();
  // Both shortcuts use the same key and neither is refused. The hold gets id 1 and the tap id 2,
  // the numbers in the list of reports below.
  const auto hold = shortcuts.register_shortcut(parsed("rightcmd"));
  const auto tap = shortcuts.register_shortcut(parsed("rightcmd tap"));
  ASSERT_TRUE(hold && tap);

  type({{RIGHT_META, true}});
  // The click falls between the press and the release of the right Meta key, which turns that
  // press from a tap into a modified click.
  XTestFakeButtonEvent(typist_, 1, True, CurrentTime);
  XTestFakeButtonEvent(typist_, 1, False, CurrentTime);
  XSync(typist_, False);
  // A turn of the scroll wheel (buttons 4 and 5) is no click.
  type({{RIGHT_META, false}, {RIGHT_META, true}});
  XTestFakeButtonEvent(typist_, 4, True, CurrentTime);
  XTestFakeButtonEvent(typist_, 4, False, CurrentTime);
  XSync(typist_, False);
  type({{RIGHT_META, false}});
  // All four events of the modifier reach the window: a modifier used alone is watched, not taken
  // away from other programs.
  EXPECT_EQ(received_until_marker(X), (Keys{{RIGHT_META, true}, {RIGHT_META, false}, {RIGHT_META, true},
                                            {RIGHT_META, false}}));
  std::vector<std::string> reports;
  // Five reports are read because the list has five. A wrong tap from the clicked press would
  // appear as the second and shift the rest.
  for (int i = 0; i < 5; ++i) {
    const auto report = next(shortcuts);
    ASSERT_TRUE(report) << "after " << fmt::format("{}", fmt::join(reports, ", "));
    const auto& event = std::get<ShortcutEvent>(*report);
    reports.push_back(fmt::format("{} {}", to_string(event.kind), event.id.value));
  }
  // The clicked press gives no tap; the clean one does, before its release.
  EXPECT_EQ(reports, (std::vector<std::string>{"Pressed 1", "Released 1", "Pressed 1", "Tapped 2", "Released 1"}));
}

// A password prompt or a screen locker holds the whole keyboard: what is typed there is theirs.
TEST_F(X11ShortcutListener, NoShortcutStartsWhileAnotherProgramHoldsTheKeyboard) {
  auto& shortcuts = start_listener();
  const auto chord = shortcuts.register_shortcut(parsed("ctrl+space"));
  const auto hold = shortcuts.register_shortcut(parsed("rightcmd"));
  const auto after = shortcuts.register_shortcut(parsed("ctrl+k"));
  ASSERT_TRUE(chord && hold && after);
  Display* prompt = XOpenDisplay(xvfb_->display().c_str());
  ASSERT_NE(prompt, nullptr);
  const Window box = XCreateSimpleWindow(prompt, DefaultRootWindow(prompt), 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(prompt, box);
  XSync(prompt, False);
  // A grab needs a viewable window, so the box is mapped first on the same connection. Pointer and
  // keyboard modes are asynchronous, so events keep flowing during the grab.
  ASSERT_EQ(XGrabKeyboard(prompt, box, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
  XSync(prompt, False);
  type({{CTRL, true}, {SPACE, true}, {SPACE, false}, {CTRL, false}, {RIGHT_META, true}, {RIGHT_META, false}});
  // A registration is answered once the listener has handled every key typed before it.
  ASSERT_TRUE(shortcuts.register_shortcut(parsed("ctrl+x")));
  // The grab must last until the registration above is answered. Ended earlier, the listener might
  // handle the typed keys when nobody holds the keyboard any more, and the test would prove
  // nothing.
  XUngrabKeyboard(prompt, CurrentTime);
  XSync(prompt, False);

  // Reports come in order: the first after the grab ended is the first there is.
  type({{CTRL, true}, {K, true}, {K, false}, {CTRL, false}});
  for (const char* kind : {"Pressed(", "Released("}) {
    const auto report = next(shortcuts);
    ASSERT_TRUE(report);
    EXPECT_TRUE(text_of(*report).starts_with(kind)) << text_of(*report);
    // Comparing the id matters: a late report of the chord or of the hold would also start with
    // "Pressed(" but would carry another id.
    EXPECT_EQ(std::get<ShortcutEvent>(*report).id, *after) << text_of(*report);
  }
  // Both work again.
  type({{CTRL, true}, {SPACE, true}, {SPACE, false}, {CTRL, false}, {RIGHT_META, true}, {RIGHT_META, false}});
  for (const auto& [id, kind] : {std::pair{*chord, "Pressed("}, std::pair{*chord, "Released("},
                                 std::pair{*hold, "Pressed("}, std::pair{*hold, "Released("}}) {
    const auto report = next(shortcuts);
    ASSERT_TRUE(report);
    EXPECT_TRUE(text_of(*report).starts_with(kind)) << text_of(*report);
    EXPECT_EQ(std::get<ShortcutEvent>(*report).id, id) << text_of(*report);
  }
  XCloseDisplay(prompt);
}

// The chord's own grab holds the keyboard while its key is down; the secure-entry probe must
// not take it for a password prompt's.
TEST_F(X11ShortcutListener, TheSecureEntryProbeTellsTheChordsOwnGrabFromAnotherProgramsGrab) {
  auto& shortcuts = start_listener();
  ASSERT_TRUE(shortcuts.register_shortcut(parsed("ctrl+space")));
  auto desktop = open_desktop();
  auto inproc = std::make_shared<InProcessDesktop>();
  // The X desktop fills two of the inserter's ports and in-process ones serve beside it, so the
  // check of the target meets the real server's keyboard state.
  PortTextInserter inserter({}, InserterPorts{inproc, desktop, desktop, std::make_shared<InProcessClipboard>(), {}, inproc});

  type({{CTRL, true}, {SPACE, true}});
  const auto pressed = next(shortcuts);
  ASSERT_TRUE(pressed);
  ASSERT_TRUE(text_of(*pressed).starts_with("Pressed(")) << text_of(*pressed);
  // Asked while Space is still down, which is when the chord's own grab is active.
  EXPECT_FALSE(desktop->secure_keyboard_entry());
  const auto checked = inserter.check_insertion_target();
  EXPECT_TRUE(checked.has_value()) << to_string(checked.error());
  // The chord must end before the next step: while its grab lasts, XGrabKeyboard from another
  // client returns AlreadyGrabbed.
  type({{SPACE, false}, {CTRL, false}});
  const auto released = next(shortcuts);
  ASSERT_TRUE(released);
  ASSERT_TRUE(text_of(*released).starts_with("Released(")) << text_of(*released);

  // The typist is a different client from the listener and the desktop, so its grab stands for
  // another program's. A window belongs to the whole server, so it may grab on one that `target_`
  // created.
  ASSERT_EQ(XGrabKeyboard(typist_, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
  XSync(typist_, False);
  EXPECT_TRUE(desktop->secure_keyboard_entry());
  const auto refused = inserter.check_insertion_target();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), InsertionError{InsertionError::SecureEventInput{}});
  XUngrabKeyboard(typist_, CurrentTime);
  XSync(typist_, False);
  // The probe reads the present state and keeps no memory of the earlier grab.
  EXPECT_FALSE(desktop->secure_keyboard_entry());
}

TEST_F(X11ShortcutListener, AGrabAnotherClientHoldsIsAConflict) {
  // The grab is in place before the listener asks for the same one; X refuses a second client the
  // same key and modifiers with BadAccess. Only the state without locks is taken here.
  XGrabKey(typist_, SPACE, ControlMask, DefaultRootWindow(typist_), False, GrabModeAsync, GrabModeAsync);
  XSync(typist_, False);
  auto& shortcuts = start_listener();
  EXPECT_EQ(text_of(shortcuts.register_shortcut(parsed("ctrl+space"))),
            "another application already uses Ctrl+Space; choose a different shortcut");
  // The refused chord used up id 1, so the next registration gets 2 and the last one 3.
  EXPECT_EQ(text_of(shortcuts.register_shortcut(parsed("ctrl+k"))), "ShortcutId(2)");

  // The refused chord left no grab of ours behind: once the other client lets go, it registers.
  XUngrabKey(typist_, SPACE, ControlMask, DefaultRootWindow(typist_));
  XSync(typist_, False);
  EXPECT_EQ(text_of(shortcuts.register_shortcut(parsed("ctrl+space"))), "ShortcutId(3)");
}

TEST_F(X11ShortcutListener, FnIsUnsupportedAndOtherChordsStillWork) {
  auto& shortcuts = start_listener();
  const char* fn_text = "Fn does not reach the OS on this platform; choose a shortcut without it";
  EXPECT_EQ(text_of(shortcuts.register_shortcut(parsed("fn"))), fn_text);
  EXPECT_EQ(text_of(shortcuts.register_shortcut(parsed("fn+space"))), fn_text);
  EXPECT_EQ(text_of(shortcuts.register_shortcut(parsed("rightcmd+fn tap"))), fn_text);
  // A raw code counts as unreachable too when X cannot carry it: 0x1ff is 511 and X keycodes end
  // at 255.
  EXPECT_EQ(text_of(shortcuts.register_shortcut(parsed("ctrl+key0x1ff"))),
            "Key0x1ff does not reach the OS on this platform; choose a shortcut without it");
  // The refusals must leave the listener working, so an ordinary chord is registered and typed
  // after them.
  const auto id = shortcuts.register_shortcut(parsed("ctrl+k"));
  ASSERT_TRUE(id) << text_of(id);
  type({{CTRL, true}, {K, true}, {K, false}, {CTRL, false}});
  const auto pressed = next(shortcuts);
  ASSERT_TRUE(pressed);
  EXPECT_EQ(std::get<ShortcutEvent>(*pressed).id, *id);
}

TEST(X11ShortcutListenerSession, UnavailableWithoutADisplayOrUnderWayland) {
  // The Wayland flag is decisive: with it set the answer is Wayland, both with a display name and
  // without one. Only a session without the flag is reported as having no display.
  const std::pair<X11Session, const char*> cases[] = {
      {{"", false}, "system-wide shortcuts are unavailable in this session (NoDisplay)"},
      {{":0", true}, "system-wide shortcuts are unavailable in this session (Wayland)"},
      {{"", true}, "system-wide shortcuts are unavailable in this session (Wayland)"},
  };
  for (const auto& [session, text] : cases) {
    X11ListenerOptions options;
    options.session = session;
    const auto listener = start_x11_listener(options);
    ASSERT_FALSE(listener);
    EXPECT_EQ(to_string(listener.error()), text);
  }
}

TEST(X11ShortcutListenerServer, ALostServerIsReportedAndTheProcessGoesOn) {
  std::unique_ptr<vesk_testing::XvfbServer> xvfb;
  START_XVFB_OR_END_TEST(xvfb);
  X11ListenerOptions options;
  options.session = X11Session{xvfb->display(), false};
  auto listener = start_x11_listener(options);
  ASSERT_TRUE(listener) << to_string(listener.error());
  // An answered registration shows that the listener was running before the server is killed.
  ASSERT_TRUE((*listener)->register_shortcut(parsed("ctrl+space")));

  xvfb->kill_now();
  std::vector<ListenerEvent> pending;
  // The loss arrives through the same queue as key reports, so a program that waits for events
  // learns of it without a separate call.
  const auto report = next_report(**listener, pending);
  ASSERT_TRUE(report);
  const auto& error = std::get<ShortcutError>(*report);
  EXPECT_EQ(error, ShortcutError::failed("the connection to the X server was lost", "run"));
  EXPECT_EQ(to_string(error), "the OS keyboard listener failed: the connection to the X server was lost");
  // A call made after the loss gets an error back as its result. Its text names the stopped
  // thread, unlike the report above, which names the lost connection.
  EXPECT_EQ(text_of((*listener)->register_shortcut(parsed("ctrl+k"))),
            "the OS keyboard listener failed: the keyboard listener thread has stopped");
}

// Xlib ends the process at the first request after a server dies, unless the connection was
// opened to survive it; every port's connection is.
TEST(X11LostServer, EveryPortAnswersWithItsErrorAndTheProcessLivesOn) {
  // As in the program, which ignores SIGPIPE: a request written to the dead socket fails instead.
  signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<vesk_testing::XvfbServer> xvfb;
  START_XVFB_OR_END_TEST(xvfb);
  X11ListenerOptions options;
  options.session = X11Session{xvfb->display(), false};
  auto listener = start_x11_listener(options);
  ASSERT_TRUE(listener) << to_string(listener.error());
  DesktopSession session;
  session.x11_display = xvfb->display();
  auto desktop = X11Desktop::open(session);
  auto clipboard = X11Clipboard::open(xvfb->display());
  ASSERT_TRUE(clipboard->available());
  // A write that succeeds now ties the failed one further down to the loss of the server.
  ASSERT_TRUE(clipboard->write_text("before").has_value());
  auto inproc = std::make_shared<InProcessDesktop>();
  PortTextInserter inserter({}, InserterPorts{inproc, desktop, desktop, clipboard, {}, inproc});
  // No window has the focus on this server, so the living server gives NoFocus. After the kill the
  // same inserter must answer Unavailable, which tells the two states apart.
  ASSERT_TRUE(inserter.focus_target().error() == InsertionError{InsertionError::NoFocus{}});

  xvfb->kill_now();
  const InsertionError gone{InsertionError::Unavailable{SessionKind::NoDisplay}};
  // The desktop: every call, also the first to meet the broken connection.
  EXPECT_EQ(desktop->frontmost(), std::unexpected(gone));
  EXPECT_EQ(desktop->frontmost(), std::unexpected(gone));
  EXPECT_EQ(desktop->active_window_title(), std::nullopt);
  // The yes-or-no probes have no room for an error and answer false.
  EXPECT_FALSE(desktop->modifiers_down());
  EXPECT_FALSE(desktop->secure_keyboard_entry());
  EXPECT_EQ(desktop->post_paste_chord(false, FocusTarget{"Notes", std::nullopt, 7}),
            std::unexpected(StepFailure{std::string("could not create a keyboard event")}));
  EXPECT_EQ(inserter.insert("words"), std::unexpected(gone));
  EXPECT_EQ(inserter.capture_selection(), std::unexpected(gone));
  // The clipboard.
  EXPECT_EQ(clipboard->pasteboard_string(), "");
  EXPECT_FALSE(clipboard->write_text("after").has_value());
  EXPECT_TRUE(clipboard->snapshot_pasteboard().items.empty());
  // The listener.
  std::vector<ListenerEvent> pending;
  // The listener is connected on its own, so it notices and reports the loss independently of the
  // calls above.
  const auto report = next_report(**listener, pending);
  ASSERT_TRUE(report);
  EXPECT_EQ(std::get<ShortcutError>(*report), ShortcutError::failed("the connection to the X server was lost", "run"));
}

TEST(X11KeyCodes, EveryNamedKeyHasOneCodeAndRawCodesStayRaw) {
  // The cast relies on the named keys being numbered from 0 without gaps. Going to the code and
  // back must give the same key, so two named keys cannot share a code.
  for (std::size_t i = 0; i < vesk_input::NAMED_KEY_COUNT; ++i) {
    const InputKey key = static_cast<NamedKey>(i);
    const auto code = x11::x_keycode_of(key);
    ASSERT_TRUE(code) << fmt_input_key(key);
    EXPECT_EQ(x11::key_from_x_keycode(*code), key);
  }
  EXPECT_EQ(x11::key_from_x_keycode(134), InputKey(ModifierKey::MetaRight));
  EXPECT_EQ(x11::key_from_x_keycode(108), InputKey(ModifierKey::AltRight));
  // 250 belongs to no named key, so it stays raw in both directions; giving 38 in raw form is
  // refused below, which leaves each key with a single spelling.
  EXPECT_EQ(x11::key_from_x_keycode(250), InputKey::raw(250));
  EXPECT_EQ(x11::x_keycode_of(InputKey::raw(250)), 250u);
  EXPECT_EQ(x11::x_keycode_of(InputKey::raw(38)), std::nullopt);  // that is A, never a raw key
  EXPECT_EQ(x11::x_keycode_of(ModifierKey::Fn), std::nullopt);
}

}  // namespace
}  // namespace vesk_platform
