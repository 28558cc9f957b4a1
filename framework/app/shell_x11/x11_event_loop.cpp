// Before Xlib, whose macros (None, Bool) would rename what the framework's headers declare.
#include "framework/app/app_loop/event_sink.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

#include "framework/app/app_loop/terminate_hook.h"
#include "framework/app/shell/window_queries.h"
#include "framework/app/shell_x11/x11_connection.h"
#include "framework/app/shell_x11/x11_keys.h"
#include "framework/app/shell_x11/x11_pointer_xi2.h"
#include "framework/app/shell_x11/x11_shell.h"
#include "framework/app/shell_x11/x11_touch.h"
#include "framework/app/shell_x11/x11_visual.h"
#include "framework/app/shell_x11/x11_window.h"
#include "framework/base/diagnostics.h"

namespace vesk_app {
namespace x11_shell {
namespace {

class EventFdProxy final : public LoopProxy {
 public:
  explicit EventFdProxy(int fd) : fd_(fd) {}
  void wake() override {
    const std::uint64_t one = 1;
    // A full counter already means "woken"; nothing else can fail on an eventfd.
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
  }

 private:
  int fd_;
};

class X11EventLoop final : public ShellEventLoop {
 public:
  X11EventLoop(std::shared_ptr<X11Connection> connection, int wake_fd)
      : connection_(std::move(connection)), wake_fd_(wake_fd), proxy_(std::make_shared<EventFdProxy>(wake_fd)) {
    // The loop is made on the thread that will run it; native calls from there run directly.
    main_queue_.mark_main_thread();
    // An `xrdb` run rewrites RESOURCE_MANAGER on the root: the scale may have changed.
    XSelectInput(connection_->display(), connection_->root(), PropertyChangeMask);
    if (connection_->xinput_opcode()) learn_scroll_axes(connection_->display(), XIAllMasterDevices, scroll_);
  }

  ~X11EventLoop() override {
    windows_.clear();
    connection_.reset();
    ::close(wake_fd_);
  }

  std::shared_ptr<LoopProxy> proxy() override { return proxy_; }
  MainQueue& main_queue() override { return main_queue_; }
  void set_control_flow(ControlFlow flow) override { flow_ = flow; }
  void exit() override { exit_ = true; }
  std::unique_ptr<FnKeyMonitorRegistration> add_fn_key_monitor(FnKeyHandler handler) override {
    return fn_monitors_.add(std::move(handler));
  }

  std::expected<void, std::string> run(ShellHandler handler) override {
    auto proxy = proxy_;
    main_queue_.begin_serving([proxy] { proxy->wake(); });
    exit_ = false;
    while (!exit_) {
      handler(shell_event::NewEvents{}, *this);
      if (drain_wake_fd()) {
        main_queue_.drain();
        handler(shell_event::WakeUp{}, *this);
      }
      if (const int terminate_fd = terminate_hook_fd(); terminate_fd >= 0) (void)answer_quit_requests();
      if (!connection_->lost()) {
        dispatch_x_events(handler);
        // The events just read may have been where the loss showed.
        if (!connection_->lost()) deliver_redraws(handler);
      }
      if (connection_->lost()) quit_once_display_is_gone();
      handler(shell_event::AboutToWait{}, *this);
      if (exit_) break;
      wait_for_work();
    }
    handler(shell_event::LoopExiting{}, *this);
    main_queue_.end_serving();
    return {};
  }

  std::expected<std::shared_ptr<ShellWindow>, std::string> create_window(const WindowRequest& request) override {
    Display* display = connection_->display();
    const PixelSize size = pixel_size_of(request.inner_size, connection_->scale());
    XSetWindowAttributes attributes{};
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | ExposureMask | StructureNotifyMask |
                            VisibilityChangeMask | FocusChangeMask;
    // Zero is transparent black in an ARGB visual, and black in the default one.
    attributes.background_pixel = 0;
    // A visual other than the parent's needs a border pixel and a colormap of its own.
    attributes.border_pixel = 0;
    WindowVisual visual = WindowVisual::choose(display, DefaultScreen(display), request.transparent);
    unsigned long mask = CWEventMask | CWBackPixel | CWBorderPixel;
    if (visual.has_alpha()) {
      attributes.colormap = visual.colormap();
      mask |= CWColormap;
    }
    const Window window = XCreateWindow(display, connection_->root(), 0, 0, size.width, size.height, 0, visual.depth(),
                                        InputOutput, visual.visual(), mask, &attributes);
    if (window == 0) return std::unexpected(std::string("XCreateWindow failed"));
    // Where XI2 has smooth scrolling the window's pointer input comes through it, and the server
    // no longer sends it the core button and motion events selected above.
    if (connection_->xinput_opcode()) select_xi2_events(display, window, connection_->xinput_touches());
    XStoreName(display, window, request.title.c_str());
    XChangeProperty(display, window, connection_->atom("_NET_WM_NAME"), connection_->atom("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(request.title.data()),
                    static_cast<int>(request.title.size()));
    Atom delete_window = connection_->atom("WM_DELETE_WINDOW");
    XSetWMProtocols(display, window, &delete_window, 1);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = request.active ? True : False;
    XSetWMHints(display, window, &hints);
    if (!request.resizable) hold_window_size(display, window, size);
    if (!request.decorations) {
      // _MOTIF_WM_HINTS: flags (decorations given), functions, decorations (none), input mode, status.
      const long motif[5] = {2, 0, 0, 0, 0};
      const Atom motif_atom = connection_->atom("_MOTIF_WM_HINTS");
      XChangeProperty(display, window, motif_atom, motif_atom, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(motif), 5);
    }
    if (request.level == WindowLevel::AlwaysOnTop) {
      const Atom above = connection_->atom("_NET_WM_STATE_ABOVE");
      XChangeProperty(display, window, connection_->atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&above), 1);
    }
    auto shell_window = std::make_shared<X11Window>(connection_, window, request, std::move(visual));
    shell_window->note_size(size);
    shell_window->apply_activation_policy(connection_->policy);
    if (request.visible) XMapRaised(display, window);
    XFlush(display);
    windows_[window] = shell_window;
    return shell_window;
  }

  std::vector<ShellScreen> screens() override {
    std::vector<ShellScreen> result;
    for (const MonitorInfo& monitor : connection_->monitors()) result.push_back(monitor.screen);
    return result;
  }

  std::optional<ShellScreen> main_screen() override {
    // None and PointerRoot name no window.
    const std::uint64_t focus = connection_->focus();
    if (focus > static_cast<std::uint64_t>(PointerRoot)) {
      if (const auto monitor = connection_->monitor_of_window(focus)) return monitor->screen;
    }
    return primary_screen();
  }

  std::optional<ShellScreen> primary_screen() override {
    const auto monitors = connection_->monitors();
    for (const MonitorInfo& monitor : monitors) {
      if (monitor.primary) return monitor.screen;
    }
    if (monitors.empty()) return std::nullopt;
    return monitors.front().screen;
  }

  std::optional<PixelPoint> pointer_location() override {
    Window root = 0;
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    if (XQueryPointer(connection_->display(), connection_->root(), &root, &child, &root_x, &root_y, &x, &y, &mask) ==
        False) {
      return std::nullopt;
    }
    return PixelPoint{root_x, root_y};
  }

  void set_activation_policy(ActivationPolicy policy) override {
    connection_->policy = policy;
    for (auto& [id, window] : windows_) window->apply_activation_policy(policy);
  }

  ActivationPolicy activation_policy() const override { return connection_->policy; }

 private:
  bool drain_wake_fd() {
    std::uint64_t count = 0;
    return ::read(wake_fd_, &count, sizeof count) == sizeof count && count > 0;
  }

  // Without a server there are no windows and no input: the application is asked to quit, as a
  // logout's SIGTERM would ask it, and the loop goes on serving its queue, its wake-ups and its
  // timers until the quit ends it (or the application's watchdog ends the process).
  void quit_once_display_is_gone() {
    if (display_gone_) return;
    display_gone_ = true;
    vesk::diagnostic(fmt::format("vesk: the display {} is gone; quitting", connection_->display_name()));
    if (const auto sink = process_sink()) {
      event_sink_post(sink, RequestQuit{});
    } else {
      exit_ = true;
    }
  }

  void wait_for_work() {
    const bool lost = connection_->lost();
    Display* display = connection_->display();
    if (!lost) {
      XFlush(display);
      if (XPending(display) > 0 || has_window_work()) return;
    }
    int timeout_ms = -1;
    if (flow_.is_poll()) {
      // Nothing is drawn without a server, so a loop that asks to be polled waits a frame.
      timeout_ms = lost ? kFrameWithoutServerMs : 0;
    } else if (!flow_.is_wait()) {
      const ShellInstant now = shell_now();
      if (!(now < flow_.instant)) return;
      const std::int64_t left_ns =
          static_cast<std::int64_t>(flow_.instant.seconds - now.seconds) * 1'000'000'000 +
          (static_cast<std::int64_t>(flow_.instant.nanoseconds) - static_cast<std::int64_t>(now.nanoseconds));
      // Round up, so the wait never ends before its deadline.
      timeout_ms = static_cast<int>(std::min<std::int64_t>((left_ns + 999'999) / 1'000'000, 1 << 30));
    }
    // A lost connection's socket is hung up and would end every wait at once.
    pollfd fds[3] = {{lost ? -1 : ConnectionNumber(display), POLLIN, 0},
                     {wake_fd_, POLLIN, 0},
                     {terminate_hook_fd(), POLLIN, 0}};
    const nfds_t count = fds[2].fd >= 0 ? 3 : 2;
    for (;;) {
      const int ready = ::poll(fds, count, timeout_ms);
      if (ready >= 0 || errno != EINTR) break;
    }
  }

  bool has_window_work() const {
    for (const auto& [id, window] : windows_) {
      if (window->redraw_pending() || window->ime_events_pending()) return true;
    }
    return false;
  }

  // IME events wait in their windows: the method's callbacks run inside Xlib, and enabled or
  // disabled comes from the handler's own calls.
  void deliver_ime_events(const ShellHandler& handler) {
    for (auto& [id, window] : windows_) {
      if (!window->ime_allowed() && !window->ime_events_pending()) continue;
      for (ImeEvent& ime : window->take_ime_events()) send(handler, id, window_event::Ime{std::move(ime)});
    }
  }

  void deliver_redraws(const ShellHandler& handler) {
    for (auto& [id, window] : windows_) {
      if (window->take_redraw_request()) {
        handler(shell_event::Window{id, window_event::RedrawRequested{}}, *this);
      }
    }
  }

  void send(const ShellHandler& handler, Window window, WindowEvent event) {
    handler(shell_event::Window{window, std::move(event)}, *this);
  }

  void dispatch_x_events(const ShellHandler& handler) {
    Display* display = connection_->display();
    deliver_ime_events(handler);
    while (XPending(display) > 0) {
      XEvent event{};
      XNextEvent(display, &event);
      // The input method sees every event first; what it takes (keys of a composition, its own
      // protocol messages) goes no further.
      const bool filtered = XFilterEvent(&event, 0) == True;
      deliver_ime_events(handler);
      if (filtered) continue;
      if (event.type == GenericEvent) {
        dispatch_generic(handler, event.xcookie);
        continue;
      }
      const Window window = event.xany.window;
      if (event.type == PropertyNotify && window == connection_->root()) {
        if (event.xproperty.atom == XA_RESOURCE_MANAGER) refresh_scale(handler);
        continue;
      }
      const auto found = windows_.find(window);
      if (found == windows_.end()) continue;
      X11Window& target = *found->second;
      switch (event.type) {
        case MapNotify: {
          target.note_mapped(true);
          const PixelSize size = target.inner_size();
          target.note_size(size);
          send(handler, window, window_event::Resized{size.width, size.height});
          break;
        }
        case UnmapNotify: target.note_mapped(false); break;
        case ConfigureNotify: {
          const PixelSize size{static_cast<std::uint32_t>(event.xconfigure.width),
                               static_cast<std::uint32_t>(event.xconfigure.height)};
          if (size != target.last_size()) {
            target.note_size(size);
            send(handler, window, window_event::Resized{size.width, size.height});
          }
          send(handler, window, window_event::Moved{event.xconfigure.x, event.xconfigure.y});
          break;
        }
        case Expose:
          if (event.xexpose.count == 0) send(handler, window, window_event::RedrawRequested{true});
          break;
        case ClientMessage:
          if (event.xclient.format == 32 &&
              static_cast<Atom>(event.xclient.data.l[0]) == connection_->atom("WM_DELETE_WINDOW")) {
            send(handler, window, window_event::CloseRequested{});
          }
          break;
        case DestroyNotify: send(handler, window, window_event::Destroyed{}); break;
        case FocusIn:
          target.note_focus(true);
          send(handler, window, window_event::Focused{true});
          break;
        case FocusOut:
          target.note_focus(false);
          send(handler, window, window_event::Focused{false});
          break;
        case VisibilityNotify:
          send(handler, window, window_event::Occluded{event.xvisibility.state == VisibilityFullyObscured});
          break;
        case EnterNotify:
          scroll_.reset_baselines();
          send(handler, window, window_event::CursorEntered{});
          break;
        case LeaveNotify: send(handler, window, window_event::CursorLeft{}); break;
        case MotionNotify:
          send(handler, window, window_event::CursorMoved{static_cast<double>(event.xmotion.x),
                                                          static_cast<double>(event.xmotion.y)});
          break;
        case ButtonPress:
        case ButtonRelease: dispatch_button(handler, window, event.xbutton); break;
        case KeyPress:
        case KeyRelease: dispatch_key(handler, target, event); break;
        default: break;
      }
    }
    deliver_ime_events(handler);
  }

  void dispatch_generic(const ShellHandler& handler, XGenericEventCookie& cookie) {
    const auto opcode = connection_->xinput_opcode();
    if (!opcode || cookie.extension != *opcode) return;
    Display* display = connection_->display();
    if (XGetEventData(display, &cookie) == False) return;
    if (cookie.evtype == XI_DeviceChanged) {
      // A master's classes are those of the slave it last moved with; a switch brings new axes.
      const auto* changed = static_cast<const XIDeviceChangedEvent*>(cookie.data);
      scroll_.set_axes(changed->deviceid, scroll_axes_of(changed->classes, changed->num_classes));
    } else {
      const auto* device = static_cast<const XIDeviceEvent*>(cookie.data);
      if (windows_.contains(device->event)) {
        if (auto touch = touch_event_of(cookie.evtype, device->detail, device->event_x, device->event_y)) {
          send(handler, device->event, *touch);
        } else {
          // A master added since the start is learnt at its first event.
          if (cookie.evtype == XI_Motion && !scroll_.knows(device->deviceid)) {
            learn_scroll_axes(display, device->deviceid, scroll_);
          }
          for (WindowEvent& event : scroll_.events_of(*device)) send(handler, device->event, std::move(event));
        }
      }
    }
    XFreeEventData(display, &cookie);
  }

  void refresh_scale(const ShellHandler& handler) {
    const double before = connection_->scale();
    connection_->refresh_scale();
    const double after = connection_->scale();
    if (after == before) return;
    for (const auto& [id, window] : windows_) {
      (void)window;
      send(handler, id, window_event::ScaleFactorChanged{after});
    }
  }

  void dispatch_button(const ShellHandler& handler, Window window, const XButtonEvent& button) {
    if (auto event = button_event_of(button.button, button.type == ButtonPress)) {
      send(handler, window, std::move(*event));
    }
  }

  void dispatch_key(const ShellHandler& handler, X11Window& target, XEvent& event) {
    const XKeyEvent& key = event.xkey;
    const Window window = key.window;
    const bool pressed = key.type == KeyPress;
    X11InputContext* context = pressed ? target.input_context() : nullptr;
    // A press without a key is how the input method hands over committed text.
    if (key.keycode == 0) {
      if (context == nullptr) return;
      std::string text = context->lookup_text(event);
      if (!text.empty()) send(handler, window, window_event::Ime{ImeCommit{std::move(text)}});
      return;
    }
    // With detectable auto-repeat a held key sends presses without releases between them.
    bool repeat = false;
    if (pressed) {
      repeat = !held_.insert(key.keycode).second;
    } else {
      held_.erase(key.keycode);
    }
    xkb_state* state = connection_->keyboard_state();
    xkb_state_update_mask(state, key.state & 0xFF, 0, 0, 0, 0, (key.state >> 13) & 0x3);
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state, key.keycode);
    // X11 reports Fn only where the keymap gives a key the XF86Fn keysym. It goes to the monitors
    // alone, as Fn never reaches a window as a key of its own: the loop makes its key records.
    if (keysym == XKB_KEY_XF86Fn) {
      if (!repeat) fn_monitors_.notify(pressed);
      return;
    }
    KeyInput input;
    input.logical_key = logical_key_of_keysym(keysym);
    input.physical_key = key.keycode >= 8 ? key_code_of_evdev(key.keycode - 8) : std::nullopt;
    if (context != nullptr) {
      // Through the method, which composes (dead keys, compose sequences) where the keymap would not.
      input.text = context->lookup_text(event);
    } else if (pressed) {
      char text[64] = {};
      const int length = xkb_state_key_get_utf8(state, key.keycode, text, sizeof text);
      if (length > 0 && static_cast<std::size_t>(length) < sizeof text) input.text.assign(text, static_cast<std::size_t>(length));
    }
    input.repeat = repeat;
    input.pressed = pressed;
    send(handler, window, window_event::Keyboard{std::move(input)});
  }

  std::shared_ptr<X11Connection> connection_;
  FnKeyMonitors fn_monitors_;
  int wake_fd_;
  std::shared_ptr<LoopProxy> proxy_;
  MainQueue main_queue_;
  ControlFlow flow_ = ControlFlow::wait();
  bool exit_ = false;
  bool display_gone_ = false;
  static constexpr int kFrameWithoutServerMs = 16;
  std::map<std::uint64_t, std::shared_ptr<X11Window>> windows_;
  std::set<unsigned int> held_;
  ScrollValuators scroll_;
};

}  // namespace
}  // namespace x11_shell

std::expected<std::unique_ptr<ShellEventLoop>, std::string> open_x11_event_loop(const std::string& display_name) {
  auto connection = x11_shell::X11Connection::open(display_name);
  if (!connection) return std::unexpected(connection.error());
  const int wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd < 0) return std::unexpected(std::string("eventfd failed"));
  return std::make_unique<x11_shell::X11EventLoop>(std::move(*connection), wake_fd);
}

X11ShellPlatform& X11ShellPlatform::instance() {
  static X11ShellPlatform platform;
  return platform;
}

std::expected<std::unique_ptr<ShellEventLoop>, std::string> X11ShellPlatform::create_event_loop() {
  if (loop_created_.exchange(true)) return std::unexpected(std::string(kEventLoopExists));
  const char* display = std::getenv("DISPLAY");
  return open_x11_event_loop(display == nullptr ? std::string() : std::string(display));
}

}  // namespace vesk_app
