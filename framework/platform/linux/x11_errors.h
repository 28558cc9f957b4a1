#pragma once
// Xlib reports protocol errors and a lost connection through process-wide handlers whose
// defaults end the process. Every X11 user of this library installs these instead: a protocol
// error is kept for the connection that traps it and otherwise written to standard error, and a
// lost connection is left to the connection's own exit handler (XSetIOErrorExitHandler), whose
// default still ends the process (running static destructors while other threads run). Every
// connection is therefore opened through `open_display`, which sets one that only marks it lost.
#include <atomic>
#include <optional>
#include <string>

// Xlib's own header defines macros such as None and Bool; callers include it where they need it.
typedef struct _XDisplay Display;

namespace vesk_platform::x11 {

// Idempotent and thread-safe.
void install_error_handlers();

// Opens a connection to `name` with the handlers above; when the server goes away, `lost` turns
// true and the process goes on (Xlib then answers every call on the connection at once, with
// nothing). `lost` must outlive the connection. Null when the server cannot be reached, also
// when it goes away while the connection is being opened.
Display* open_display(const std::string& name, std::atomic<bool>& lost);

// Closes a connection opened by `open_display`. One that is lost, or whose server hung up without
// the connection having noticed yet, only has its socket closed: XCloseDisplay would first sync
// with a server that is gone, and after a logout has been seen to block there for ever.
void close_display(Display* display, const std::atomic<bool>& lost);

// Makes the Xlib calls in `calls` on `display` (on this thread), and returns false instead of
// letting them go on when the connection is lost in the middle: after a loss Xlib and its
// extension libraries go on with replies they never got (libXi builds its per-connection records
// from them and crashes later). `lost` is set then. Only plain C calls may run inside `calls`,
// with nothing that has a destructor: the loss jumps back over them.
bool call_unless_lost(Display* display, std::atomic<bool>& lost, void (*calls)(Display*, void*), void* data);

// Collects the protocol errors of one connection while it lives (on the thread using it).
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  ~ErrorTrap();

  // Waits for the server to handle every request sent so far, then gives the first error code
  // among them (BadAccess, ...) and forgets it.
  std::optional<unsigned char> sync_and_take();

 private:
  Display* display_;
};

}  // namespace vesk_platform::x11
