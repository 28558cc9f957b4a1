#include "framework/platform/linux/x11_shortcut_listener.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <mutex>

#include "framework/platform/linux/x11_errors.h"
#include "framework/platform/linux/x11_key_codes.h"
#include "framework/platform/linux/x11_keyboard_grab.h"
#include "framework/platform/linux/x11_own_events.h"
#include "framework/platform/linux/x11_xinput.h"

namespace vesk_platform {

X11Session X11Session::from_environment() {
  const auto env = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value == nullptr ? "" : value);
  };
  return X11Session{env("DISPLAY"), !env("WAYLAND_DISPLAY").empty() || env("XDG_SESSION_TYPE") == "wayland"};
}

std::optional<SessionKind> X11Session::problem() const {
  if (wayland) return SessionKind::Wayland;
  if (display.empty()) return SessionKind::NoDisplay;
  return std::nullopt;
}

namespace {

using vesk_input::InputKey;
using vesk_input::ModifierKey;
using vesk_input::Modifiers;

constexpr std::chrono::seconds ANSWER_LIMIT{5};

// The X modifier bits that each generic modifier lives on, read from the server's modifier map.
// Right Alt counts as Alt wherever it sits, also when the layout makes it AltGr.
struct ModifierMasks {
  unsigned int control = 0;
  unsigned int shift = 0;
  unsigned int alt = 0;
  unsigned int meta = 0;
  unsigned int num_lock = 0;

  static ModifierMasks read(Display* display) {
    ModifierMasks masks;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr) return masks;
    const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
    const auto sided = [](ModifierKey key) { return *x11::x_keycode_of(key); };
    for (int modifier = 0; modifier < 8; ++modifier) {
      const unsigned int bit = 1u << modifier;
      for (int i = 0; i < map->max_keypermod; ++i) {
        const unsigned int code = map->modifiermap[modifier * map->max_keypermod + i];
        if (code == 0) continue;
        if (code == sided(ModifierKey::ControlLeft) || code == sided(ModifierKey::ControlRight)) masks.control |= bit;
        if (code == sided(ModifierKey::ShiftLeft) || code == sided(ModifierKey::ShiftRight)) masks.shift |= bit;
        if (code == sided(ModifierKey::AltLeft) || code == sided(ModifierKey::AltRight)) masks.alt |= bit;
        if (code == sided(ModifierKey::MetaLeft) || code == sided(ModifierKey::MetaRight)) masks.meta |= bit;
        if (num_lock != 0 && code == num_lock) masks.num_lock |= bit;
      }
    }
    XFreeModifiermap(map);
    return masks;
  }

  Modifiers flags_of(unsigned int state) const {
    Modifiers flags;
    if (state & control) flags |= Modifiers::CONTROL;
    if (state & shift) flags |= Modifiers::SHIFT;
    if (state & alt) flags |= Modifiers::ALT;
    if (state & meta) flags |= Modifiers::META;
    return flags;
  }

  // Every X modifier state a chord's generic modifiers can show, each with and without the lock
  // keys (Caps Lock and Num Lock must not stop a chord). Empty when a modifier has no X bit.
  std::vector<unsigned int> grab_states(Modifiers modifiers) const {
    std::vector<unsigned int> states = {0};
    const std::array<std::pair<Modifiers, unsigned int>, 4> groups = {
        {{Modifiers::CONTROL, control}, {Modifiers::SHIFT, shift}, {Modifiers::ALT, alt}, {Modifiers::META, meta}}};
    for (const auto& [flag, bits] : groups) {
      if (!modifiers.contains(flag)) continue;
      if (bits == 0) return {};
      std::vector<unsigned int> next;
      // Every non-empty subset of the bits (one bit on ordinary layouts).
      for (unsigned int subset = bits; subset != 0; subset = (subset - 1) & bits) {
        for (unsigned int s : states) next.push_back(s | subset);
      }
      states = std::move(next);
    }
    std::vector<unsigned int> out;
    for (unsigned int lock : {0u, static_cast<unsigned int>(LockMask), num_lock, LockMask | num_lock}) {
      for (unsigned int s : states) {
        const unsigned int state = s | lock;
        if (std::find(out.begin(), out.end(), state) == out.end()) out.push_back(state);
      }
    }
    return out;
  }
};

std::optional<ShortcutError> unsupported_on_x11(const vesk_input::Shortcut& shortcut) {
  const auto unsupported = [](InputKey key) { return ShortcutError{ShortcutError::Unsupported{key}}; };
  if (const auto* chord = std::get_if<vesk_input::Chord>(&shortcut.kind)) {
    if (chord->modifiers.contains(Modifiers::FN)) return unsupported(ModifierKey::Fn);
    if (!x11::x_keycode_of(chord->key)) return unsupported(chord->key);
    return std::nullopt;
  }
  const auto keys = std::holds_alternative<vesk_input::ModifierHold>(shortcut.kind)
                        ? std::get<vesk_input::ModifierHold>(shortcut.kind).keys
                        : std::get<vesk_input::ModifierTap>(shortcut.kind).keys;
  if (keys.contains(ModifierKey::Fn)) return unsupported(ModifierKey::Fn);
  return std::nullopt;
}

// Shared by the owner's handle and the listener thread.
class X11Loop final : public ListenerLoop {
 public:
  explicit X11Loop(int wake_fd) : wake_fd_(wake_fd) {}
  ~X11Loop() override { ::close(wake_fd_); }

  std::optional<ShortcutError> unsupported(const vesk_input::Shortcut& shortcut) const override {
    return unsupported_on_x11(shortcut);
  }

  // The grabs must be in place (or refused) before `register` answers, so the owner waits for the
  // thread to take the snapshot.
  std::expected<std::vector<RefusedRegistration>, ShortcutError> published() override {
    std::unique_lock lock(mutex_);
    const std::uint64_t wanted = ++sent_;
    wake();
    const bool answered = changed_.wait_for(lock, ANSWER_LIMIT, [&] { return applied_ >= wanted || !alive_; });
    if (applied_ >= wanted) return refused_;
    if (!alive_) return std::unexpected(ShortcutError::failed("the keyboard listener thread has stopped", "publish"));
    (void)answered;
    return std::unexpected(ShortcutError::failed("the keyboard listener thread did not answer within 5 s", "publish"));
  }

  void stop() override {
    stopping_.store(true);
    wake();
  }

  void wake() const {
    const std::uint64_t one = 1;
    // The counter only saturates after 2^64 - 1 wakes; a failed write leaves a wake pending anyway.
    [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);
  }

  // Listener thread side.
  int wake_fd() const { return wake_fd_; }
  bool stopping() const { return stopping_.load(); }
  void took(std::uint64_t snapshots, std::vector<RefusedRegistration> refused) {
    std::lock_guard lock(mutex_);
    applied_ += snapshots;
    refused_ = std::move(refused);
    changed_.notify_all();
  }
  void ended() {
    std::lock_guard lock(mutex_);
    alive_ = false;
    changed_.notify_all();
  }
  void drain_wakes() const {
    std::uint64_t count = 0;
    while (::read(wake_fd_, &count, sizeof count) == sizeof count) {
    }
  }

 private:
  const int wake_fd_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t sent_ = 0;
  std::uint64_t applied_ = 0;
  std::vector<RefusedRegistration> refused_;
  bool alive_ = true;
};

// The system's modifier state for the stale-modifier timer, read from the server.
class ServerModifierState final : public ModifierStatePort {
 public:
  ServerModifierState(Display* display, const ModifierMasks& masks, const std::atomic<bool>& lost)
      : display_(display), masks_(masks), lost_(lost) {}
  Modifiers held_flags() override {
    // Without a connection nothing can be told, so nothing is released.
    constexpr Modifiers EVERY_FLAG = Modifiers::CONTROL | Modifiers::SHIFT | Modifiers::ALT | Modifiers::META | Modifiers::FN;
    if (lost_) return EVERY_FLAG;
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int state = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &root_x, &root_y, &x, &y, &state);
    if (lost_) return EVERY_FLAG;
    return masks_.flags_of(state);
  }

 private:
  Display* display_;
  const ModifierMasks& masks_;
  const std::atomic<bool>& lost_;
};

class X11ListenerThread {
 public:
  X11ListenerThread(ListenerContext& context, Display* display, int xi_opcode, std::shared_ptr<X11Loop> loop,
                    const std::atomic<bool>& lost)
      : context_(context),
        display_(display),
        root_(DefaultRootWindow(display)),
        xi_opcode_(xi_opcode),
        loop_(std::move(loop)),
        lost_(lost),
        masks_(ModifierMasks::read(display)),
        port_(display, masks_, lost),
        matcher_(make_matcher()),
        timer_(*matcher_, port_) {
    find_xtest_devices();
  }

  ~X11ListenerThread() {
    if (!lost_) {
      for (const auto& [id, grabs] : grabs_) ungrab(grabs);
      XFlush(display_);
    }
  }

  void run() {
    while (true) {
      while (!lost_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (lost_) break;
        handle(event);
      }
      if (lost_) {
        context_.report(ShortcutError::failed("the connection to the X server was lost", "run"));
        return;
      }
      if (loop_->stopping()) return;
      take_snapshots();
      serve_loans();
      timer_.run_due(context_.clock->now());
      XFlush(display_);
      if (lost_) continue;
      // Replies read on the way (a grab's sync, the timer's pointer query) may have pulled events
      // into Xlib's queue, where polling the socket would never see them.
      if (XEventsQueued(display_, QueuedAlready) > 0) continue;

      int timeout_ms = -1;
      if (const auto next = timer_.next_tick()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - context_.clock->now());
        timeout_ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1000));
      }
      std::array<pollfd, 2> fds = {{{ConnectionNumber(display_), POLLIN, 0}, {loop_->wake_fd(), POLLIN, 0}}};
      const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
      if (ready > 0 && (fds[1].revents & POLLIN)) loop_->drain_wakes();
    }
  }

 private:
  std::unique_ptr<ChordMatcher> make_matcher() {
    auto [tx, rx] = vesk::unbounded_channel<RegistrationSnapshot>();
    matcher_control_ = std::move(tx);
    // X11 always lets the listener grab, so it can always swallow.
    return std::make_unique<ChordMatcher>(context_.clock, context_.started_at, std::move(rx),
                                          [this, sink = context_.event_sink()](const ShortcutEvent& event) {
                                            if (!withheld(event)) sink(event);
                                          },
                                          true);
  }

  // Raw key events reach this client also while another one holds the whole keyboard (a
  // password prompt, a screen locker): a shortcut typed there must start nothing. Its start is
  // withheld, and so is the end of a start that was.
  bool withheld(const ShortcutEvent& event) {
    switch (event.kind) {
      case ShortcutEventKind::Pressed:
      case ShortcutEventKind::DoubleTapped:
      case ShortcutEventKind::Tapped:
        if (!keyboard_held_elsewhere()) return false;
        if (event.kind == ShortcutEventKind::Pressed) withheld_.insert(event.id);
        return true;
      case ShortcutEventKind::Released:
      case ShortcutEventKind::Cancelled:
        return withheld_.erase(event.id) > 0;
    }
    return false;
  }

  bool keyboard_held_elsewhere() {
    if (grab_key_ || lost_) return false;
    // The chord's own grab may have taken the keyboard with this very key: its core event is
    // then on its way, and is here once the server has answered a round trip.
    XSync(display_, False);
    if (lost_) return false;
    if (own_key_press_queued()) {
      x11::own_grab::held(true);
      return false;
    }
    return x11::keyboard_grabbed_by_another(display_);
  }

  bool own_key_press_queued() {
    bool found = false;
    XEvent unused;
    // The predicate never takes an event out: it only looks through the queue.
    XCheckIfEvent(
        display_, &unused,
        [](Display*, XEvent* event, XPointer flag) -> Bool {
          if (event->type == KeyPress) *reinterpret_cast<bool*>(flag) = true;
          return False;
        },
        reinterpret_cast<XPointer>(&found));
    return found;
  }

  void set_grab_key(std::optional<unsigned int> key) {
    grab_key_ = key;
    x11::own_grab::held(key.has_value());
  }

  // Ends the grab that holds the keyboard for a chord's key, and forgets the key.
  void end_grab(bool ungrab) {
    if (ungrab || taken_back_) XUngrabKeyboard(display_, CurrentTime);
    taken_back_ = false;
    set_grab_key(std::nullopt);
  }

  // Waits for the server to handle every request sent so far and handles the events it sent
  // before that.
  void handle_all_sent() {
    XSync(display_, False);
    while (!lost_ && XEventsQueued(display_, QueuedAlready) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      handle(event);
    }
  }

  // The application's own keys (a paste) are to reach the focused window while a chord's key is
  // held: the grab is let go for them, and taken back once they are through if the key is still
  // down, so that the rest of it stays swallowed.
  void serve_loans() {
    if (x11::own_grab::loan_asked()) {
      if (grab_key_) {
        if (!lent_key_) lent_key_ = grab_key_;
        end_grab(true);
        XSync(display_, False);
      }
      x11::own_grab::let_go();
      lending_ = true;
      return;
    }
    if (!lending_) return;
    lending_ = false;
    take_back();
    x11::own_grab::taken_back();
  }

  void take_back() {
    if (!lent_key_) return;
    const unsigned int key = *lent_key_;
    lent_key_.reset();
    // The own keys went by while the keyboard was free: their raw events are taken off first.
    handle_all_sent();
    if (lost_ || grab_key_ || !swallow_[key] || !matcher_->is_held(x11::key_from_x_keycode(key))) return;
    // Synchronous: after each key the keyboard waits for this listener, so the keys that follow
    // the held key's release wait in the server until the grab has ended, and then go where
    // they would have gone.
    if (XGrabKeyboard(display_, root_, False, GrabModeAsync, GrabModeSync, CurrentTime) != GrabSuccess) return;
    taken_back_ = true;
    set_grab_key(key);
    XAllowEvents(display_, SyncKeyboard, CurrentTime);
    // The key may have gone up after the events above and before the grab: its release then
    // never comes through the grab, which must not stay. A release after the grab comes through.
    std::array<char, 32> keys{};
    XQueryKeymap(display_, keys.data());
    if (!lost_ && (keys[key / 8] & (1 << (key % 8))) == 0) {
      end_grab(true);
      matcher_->feed(x11::key_from_x_keycode(key), false);
      timer_.update_arming(context_.clock->now());
    }
  }

  void find_xtest_devices() {
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
      if (devices[i].use == XISlaveKeyboard && std::strstr(devices[i].name, "XTEST") != nullptr) {
        xtest_devices_.push_back(devices[i].deviceid);
      }
    }
    if (devices != nullptr) XIFreeDeviceInfo(devices);
  }

  bool from_xtest(int device) const {
    return std::find(xtest_devices_.begin(), xtest_devices_.end(), device) != xtest_devices_.end();
  }

  void handle(XEvent& event) {
    if (event.type == KeyPress || event.type == KeyRelease) {
      on_grabbed_key(event.xkey);
      return;
    }
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      if (event.xmapping.request == MappingModifier) masks_ = ModifierMasks::read(display_);
      return;
    }
    if (event.type != GenericEvent || event.xcookie.extension != xi_opcode_) return;
    if (!XGetEventData(display_, &event.xcookie)) return;
    const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    switch (event.xcookie.evtype) {
      case XI_RawKeyPress:
      case XI_RawKeyRelease:
        on_key(static_cast<unsigned int>(raw->detail), event.xcookie.evtype == XI_RawKeyPress, raw->sourceid);
        break;
      case XI_RawButtonPress:
        // Buttons 4 to 7 are the scroll wheels, which are no click.
        if (raw->detail < 4 || raw->detail > 7) matcher_->clear_tap_candidates();
        break;
      default:
        break;
    }
    XFreeEventData(display_, &event.xcookie);
  }

  // Core key events reach this client only through its grabs. The key-down that activates a
  // chord's grab froze the keyboard: it is swallowed (the grab then stays until that key goes up)
  // or handed on to the focused window as if there were no grab. While the grab is active the
  // server sends no raw key events, so the keys of that time are fed from the core events.
  void on_grabbed_key(const XKeyEvent& event) {
    const unsigned int keycode = event.keycode & 0xFF;
    const bool press = event.type == KeyPress;
    // A held key repeats as a release and a press stamped with the same time, unless the server
    // took detectable auto-repeat; either way a repeat is never the key going up.
    if (!press && next_is_repeat_of(event)) {
      if (taken_back_) XAllowEvents(display_, SyncKeyboard, CurrentTime);
      return;
    }
    if (!grab_key_) {
      if (!press) return;
      const bool swallow = swallow_[keycode];
      XAllowEvents(display_, swallow ? AsyncKeyboard : ReplayKeyboard, event.time);
      set_grab_key(swallow ? std::optional<unsigned int>(keycode) : std::nullopt);
      return;
    }
    // The application's own key that came in through the grab (before the grab could be let go
    // for it) is no key of the user's.
    const bool own = x11::own_events::take(keycode, press);
    // The grab is over before the matcher reports the key's release, so that whoever hears of
    // it finds the keyboard free.
    if (!press && keycode == *grab_key_) {
      end_grab(false);
      XFlush(display_);
    } else if (taken_back_) {
      XAllowEvents(display_, SyncKeyboard, CurrentTime);
    }
    if (!own) {
      matcher_->feed(x11::key_from_x_keycode(keycode), press);
      timer_.update_arming(context_.clock->now());
    }
  }

  bool next_is_repeat_of(const XKeyEvent& release) {
    if (XEventsQueued(display_, QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(display_, &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode && next.xkey.time == release.time;
  }

  void on_key(unsigned int keycode, bool press, int source) {
    // Raw events flow again only once the grab has ended, whatever ended it; a grab key whose
    // release never came must not keep the matcher on core events for good.
    if (grab_key_ || x11::own_grab::is_held()) end_grab(false);
    if (from_xtest(source) && x11::own_events::take(keycode, press)) {
      if (press) swallow_[keycode & 0xFF] = false;
      return;
    }
    const bool swallow = matcher_->feed(x11::key_from_x_keycode(keycode), press);
    timer_.update_arming(context_.clock->now());
    if (press) swallow_[keycode & 0xFF] = swallow;
  }

  void ungrab(const std::vector<std::pair<unsigned int, unsigned int>>& grabs) {
    for (const auto& [keycode, state] : grabs) XUngrabKey(display_, static_cast<int>(keycode), state, root_);
  }

  void take_snapshots() {
    std::optional<RegistrationSnapshot> newest;
    std::uint64_t count = 0;
    while (true) {
      auto next = context_.control.try_recv();
      if (!next) break;
      newest = std::move(*next);
      ++count;
    }
    if (!newest) return;
    auto refused = apply_grabs(*newest);
    std::erase_if(*newest, [&](const RegisteredShortcut& r) {
      return std::any_of(refused.begin(), refused.end(), [&](const RefusedRegistration& x) { return x.id == r.id; });
    });
    matcher_control_.send(std::move(*newest));
    // The owner types on as soon as it has the answer, so the server must have every grab and
    // ungrab by then; and every key that reached the server before the answer has been handled,
    // while the keyboard is as it was when the key came.
    handle_all_sent();
    loop_->took(count, std::move(refused));
  }

  std::vector<RefusedRegistration> apply_grabs(const RegistrationSnapshot& snapshot) {
    for (auto it = grabs_.begin(); it != grabs_.end();) {
      const bool kept = std::any_of(snapshot.begin(), snapshot.end(), [&](const auto& r) { return r.id == it->first; });
      if (kept) {
        ++it;
      } else {
        ungrab(it->second);
        it = grabs_.erase(it);
      }
    }
    std::vector<RefusedRegistration> refused;
    for (const auto& registration : snapshot) {
      const auto* chord = std::get_if<vesk_input::Chord>(&registration.shortcut.kind);
      if (chord == nullptr || !registration.shortcut.swallow || grabs_.contains(registration.id)) continue;
      if (auto error = grab(registration.id, *chord, registration.shortcut)) {
        refused.push_back({registration.id, std::move(*error)});
      }
    }
    return refused;
  }

  std::optional<ShortcutError> grab(ShortcutId id, const vesk_input::Chord& chord, const vesk_input::Shortcut& shortcut) {
    const auto keycode = x11::x_keycode_of(chord.key);
    if (!keycode) return ShortcutError{ShortcutError::Unsupported{chord.key}};
    const auto states = masks_.grab_states(chord.modifiers);
    if (states.empty()) {
      return ShortcutError::failed(fmt::format("the X server has no modifier for {}", vesk_input::fmt_shortcut(shortcut)),
                                   "publish");
    }
    std::vector<std::pair<unsigned int, unsigned int>> grabs;
    x11::ErrorTrap trap(display_);
    for (unsigned int state : states) {
      XGrabKey(display_, static_cast<int>(*keycode), state, root_, False, GrabModeAsync, GrabModeSync);
      grabs.emplace_back(*keycode, state);
    }
    const auto error = trap.sync_and_take();
    if (!error) {
      grabs_.emplace(id, std::move(grabs));
      return std::nullopt;
    }
    ungrab(grabs);
    if (*error == BadAccess) return ShortcutError{ShortcutError::Conflict{vesk_input::fmt_shortcut(shortcut)}};
    return ShortcutError::failed(
        fmt::format("the X server refused to grab {} (error {})", vesk_input::fmt_shortcut(shortcut), *error), "publish");
  }

  ListenerContext& context_;
  Display* display_;
  Window root_;
  int xi_opcode_;
  std::shared_ptr<X11Loop> loop_;
  const std::atomic<bool>& lost_;
  ModifierMasks masks_;
  ServerModifierState port_;
  vesk::Sender<RegistrationSnapshot> matcher_control_;
  std::unique_ptr<ChordMatcher> matcher_;
  StaleModifierTimer timer_;
  std::vector<int> xtest_devices_;
  std::map<ShortcutId, std::vector<std::pair<unsigned int, unsigned int>>> grabs_;
  // The matcher's answer to the last key-down of each key code, for the grab that froze it.
  std::array<bool, 256> swallow_{};
  // The key whose swallowed key-down activated a grab that is still active.
  std::optional<unsigned int> grab_key_;
  // Shortcuts whose start was withheld, whose end is withheld too.
  std::set<ShortcutId> withheld_;
  // The grab key of a grab let go for the application's own keys.
  std::optional<unsigned int> lent_key_;
  // The grab that holds the keyboard was taken back by this client, and ends only when it lets go.
  bool taken_back_ = false;
  // Let go for the loans asked, which have not all ended.
  bool lending_ = false;
};

void run_listener(X11Session session, ListenerContext context) {
  const auto fail = [&](ShortcutError error) { context.start.send(StartResult{std::unexpected(std::move(error))}); };
  if (const auto problem = session.problem()) return fail(ShortcutError{ShortcutError::Unavailable{*problem}});

  std::atomic<bool> lost{false};
  Display* display = x11::open_display(session.display, lost);
  if (display == nullptr) return fail(ShortcutError{ShortcutError::Unavailable{SessionKind::NoDisplay}});
  struct Closer {
    Display* display;
    const std::atomic<bool>& lost;
    ~Closer() { x11::close_display(display, lost); }
  } closer{display, lost};

  const auto xinput = x11::query_xinput2(display, lost, 2, 2);
  if (!xinput || (xinput->major == 2 && xinput->minor < 2)) {
    if (lost) return fail(ShortcutError::failed("the connection to the X server was lost", "start"));
    return fail(ShortcutError::failed("the X server lacks XInput 2.2", "start"));
  }
  const int xi_opcode = xinput->opcode;
  std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> mask{};
  XISetMask(mask.data(), XI_RawKeyPress);
  XISetMask(mask.data(), XI_RawKeyRelease);
  XISetMask(mask.data(), XI_RawButtonPress);
  XIEventMask events{XIAllMasterDevices, static_cast<int>(mask.size()), mask.data()};
  XISelectEvents(display, DefaultRootWindow(display), &events, 1);
  // While a chord's grab holds the keyboard, its key's auto-repeat reaches this connection: with
  // detectable auto-repeat a repeat is a press alone, never a release followed by a press.
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(display, True, &detectable);
  XSync(display, False);
  if (lost) return fail(ShortcutError::failed("the connection to the X server was lost", "start"));

  const int wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd < 0) {
    return fail(ShortcutError::failed(fmt::format("could not create an eventfd: {}", std::strerror(errno)), "start"));
  }
  auto loop = std::make_shared<X11Loop>(wake_fd);
  x11::own_events::listening(true);
  x11::own_grab::set_waker([loop] { loop->wake(); });
  struct StopListening {
    std::shared_ptr<X11Loop> loop;
    ~StopListening() {
      x11::own_grab::set_waker({});
      x11::own_grab::held(false);
      x11::own_events::listening(false);
      loop->ended();
    }
  } stop_listening{loop};

  X11ListenerThread thread(context, display, xi_opcode, loop, lost);
  if (!context.start.send(StartResult{loop})) return;
  thread.run();
}

}  // namespace

std::expected<std::unique_ptr<ShortcutListener>, ShortcutError> start_x11_listener(X11ListenerOptions options) {
  return start_listener(
      [session = std::move(options.session)](ListenerContext context) { run_listener(session, std::move(context)); },
      std::move(options.listener));
}

}  // namespace vesk_platform
