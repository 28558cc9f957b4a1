#include "framework/platform/linux/x11_errors.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <csetjmp>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/base/diagnostics.h"

namespace vesk_platform::x11 {
namespace {

struct Trapped {
  std::optional<unsigned char> first;
};

// The handlers run on whichever thread meets an error, also on a thread still reading its
// connection while the process exits: what they use lives until the process ends and is never
// destroyed under them.
std::mutex g_mutex;
std::map<Display*, Trapped>& traps() {
  static auto* map = new std::map<Display*, Trapped>();
  return *map;
}

int on_protocol_error(Display* display, XErrorEvent* error) {
  {
    std::lock_guard lock(g_mutex);
    auto it = traps().find(display);
    if (it != traps().end()) {
      if (!it->second.first) it->second.first = error->error_code;
      return 0;
    }
  }
  char text[128] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  vesk::diagnostic(fmt::format("vesk: X error {} (request {}.{})", text, static_cast<unsigned>(error->request_code),
                               static_cast<unsigned>(error->minor_code)));
  return 0;
}

// Where this thread goes back to when a connection it is talking to is lost. Xlib carries on
// after a loss with replies it never got (XQueryExtension answers from an uninitialised reply,
// and libXi builds its records from such answers), and a connection gets its own exit handler
// only once XOpenDisplay has returned it: a loss while it opens reaches Xlib's default handler,
// which ends the process (running static destructors under the other threads). `display` is
// null while opening, when the connection is not known yet.
struct LossJump {
  std::jmp_buf* to = nullptr;
  Display* display = nullptr;
};
thread_local LossJump t_loss_jump;

// A connection whose server is gone only has its socket closed: XCloseDisplay would first sync
// with a server that is gone, and after a logout has been seen to block there for ever. The
// structure stays allocated, as freeing it is XCloseDisplay's work: a few kilobytes once a
// display is gone. It is kept in a list so that it stays reachable until the process ends, never
// destroyed, so that it still holds them when a leak checker looks at exit.
void abandon(Display* display) {
  static auto* abandoned_mutex = new std::mutex;
  static auto* abandoned = new std::vector<Display*>;
  ::close(ConnectionNumber(display));
  std::lock_guard lock(*abandoned_mutex);
  abandoned->push_back(display);
}

void say_lost_once(Display* display) {
  // Every connection to a server that goes away meets the loss (the shell's, the clipboard's, the
  // shortcut listener's...): one line says it for all of them.
  static std::mutex said_mutex;
  static auto* said = new std::set<std::string>();
  std::string name = DisplayString(display);
  {
    std::lock_guard lock(said_mutex);
    if (!said->insert(name).second) return;
  }
  vesk::diagnostic(fmt::format("vesk: the connection to the X server {} was lost", name));
}

// Nothing in this frame has a destructor for the jump to skip.
int on_connection_lost(Display* display) {
  say_lost_once(display);
  const LossJump jump = t_loss_jump;
  if (jump.to != nullptr && (jump.display == nullptr || jump.display == display)) {
    t_loss_jump = {};
    // A connection lost while it opens is never handed out: nobody else will close it.
    if (jump.display == nullptr) abandon(display);
    std::longjmp(*jump.to, 1);
  }
  return 0;
}

// Only plain values live in this frame, as the handler may jump back into it.
Display* open_or_abandon(const char* name) {
  std::jmp_buf back;
  if (setjmp(back) != 0) return nullptr;
  t_loss_jump = {&back, nullptr};
  Display* display = XOpenDisplay(name);
  t_loss_jump = {};
  return display;
}

}  // namespace

void install_error_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    XSetErrorHandler(on_protocol_error);
    XSetIOErrorHandler(on_connection_lost);
  });
}

Display* open_display(const std::string& name, std::atomic<bool>& lost) {
  install_error_handlers();
  Display* display = open_or_abandon(name.c_str());
  if (display == nullptr) return nullptr;
  XSetIOErrorExitHandler(
      display, [](Display*, void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &lost);
  return display;
}

void close_display(Display* display, const std::atomic<bool>& lost) {
  if (display == nullptr) return;
  const int socket = ConnectionNumber(display);
  pollfd hung_up{socket, 0, 0};
  if (lost || (::poll(&hung_up, 1, 0) > 0 && (hung_up.revents & (POLLHUP | POLLERR)) != 0)) {
    abandon(display);
    return;
  }
  XCloseDisplay(display);
}

bool call_unless_lost(Display* display, std::atomic<bool>& lost, void (*calls)(Display*, void*), void* data) {
  install_error_handlers();
  std::jmp_buf back;
  if (setjmp(back) != 0) {
    // The jump left before Xlib called the connection's exit handler, which marks it.
    lost = true;
    return false;
  }
  t_loss_jump = {&back, display};
  calls(display, data);
  t_loss_jump = {};
  return true;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  install_error_handlers();
  std::lock_guard lock(g_mutex);
  traps()[display_] = {};
}

ErrorTrap::~ErrorTrap() {
  std::lock_guard lock(g_mutex);
  traps().erase(display_);
}

std::optional<unsigned char> ErrorTrap::sync_and_take() {
  XSync(display_, False);
  std::lock_guard lock(g_mutex);
  auto& trapped = traps()[display_];
  const auto first = trapped.first;
  trapped.first.reset();
  return first;
}

}  // namespace vesk_platform::x11
