/*
 * Styles X11 windows by writing window properties and input shapes through Xlib. Methods that
 * touch a window first turn the generic handle into an X11Window, which supplies the display, the
 * atoms and the window id, so the styling object holds no state. make_overlay_panel replaces the
 * type, state, keyboard hint and decoration properties, then sets the input region with the helper
 * that set_click_through uses to switch it later. Corner rounding is left to the window, which
 * must repeat it at later sizes.
 */
#include "framework/app/shell_x11/x11_window_styling.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <array>

#include "framework/app/shell_x11/x11_connection.h"
#include "framework/app/shell_x11/x11_window.h"

namespace vesk_app {
namespace {

using x11_shell::X11Connection;
using x11_shell::X11Window;

// Null for an empty handle or another kind of ShellWindow, so callers test the result before use.
X11Window* x11_window_of(const NativeWindow& window) { return dynamic_cast<X11Window*>(window.get()); }

// Changes only where the pointer hits the window; what is drawn and the bounding shape stay as
// they were.
void apply_click_through(Display* display, Window window, bool click_through) {
  if (click_through) {
    // No input rectangles at all: every pointer event goes to what lies below.
    XShapeCombineRectangles(display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  } else {
    // Resetting the input shape gives the window its whole area back.
    XShapeCombineMask(display, window, ShapeInput, 0, 0, 0, ShapeSet);
  }
  // Xlib queues requests, so this sends the shape now, along with the properties
  // make_overlay_panel queued before it.
  XFlush(display);
}

class X11WindowStyling final : public NativeWindowStyling {
 public:
  // The only error reported is a handle without an X11 window. X reports protocol errors
  // asynchronously, so success means the requests were sent.
  std::expected<void, std::string> make_overlay_panel(const NativeWindow& native, bool click_through) override {
    X11Window* window = x11_window_of(native);
    if (window == nullptr) return std::unexpected(std::string(kOverlayHasNoWindow));
    const X11Connection& connection = window->connection();
    Display* display = connection.display();
    const auto id = static_cast<Window>(window->id());

    const Atom notification = connection.atom("_NET_WM_WINDOW_TYPE_NOTIFICATION");
    // Xlib reads format 32 data as an array of C longs, even where a long has 64 bits; Atom and
    // the long words below fit that.
    XChangeProperty(display, id, connection.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&notification), 1);
    // Set before the first map, the window manager reads these as the initial state.
    const std::array<Atom, 4> states{connection.atom("_NET_WM_STATE_ABOVE"), connection.atom("_NET_WM_STATE_STICKY"),
                                     connection.atom("_NET_WM_STATE_SKIP_TASKBAR"),
                                     connection.atom("_NET_WM_STATE_SKIP_PAGER")};
    // Replacing drops any earlier state list, so these four atoms are the whole of it.
    XChangeProperty(display, id, connection.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));

    XWMHints hints{};
    // Marks `input` as the one filled field; without the flag the False below would be ignored.
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(display, id, &hints);

    // No decorations: the Motif hints' decorations word set to 0.
    const std::array<long, 5> motif{2, 0, 0, 0, 0};
    const Atom motif_atom = connection.atom("_MOTIF_WM_HINTS");
    XChangeProperty(display, id, motif_atom, motif_atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif.data()), static_cast<int>(motif.size()));

    apply_click_through(display, id, click_through);
    return {};
  }

  std::expected<void, std::string> install_backdrop(const NativeWindow&, const BackdropMaterial&) override {
    return std::unexpected(std::string(kBackdropNoView));
  }
  bool offers_backdrops() const override { return false; }

  void set_click_through(const NativeWindow& native, bool click_through) override {
    if (X11Window* window = x11_window_of(native)) {
      apply_click_through(window->connection().display(), static_cast<Window>(window->id()), click_through);
    }
  }

  // The answer comes from the visual the window was constructed with; a handle without an X11
  // window counts as opaque.
  bool shows_transparency(const NativeWindow& native) const override {
    const X11Window* window = x11_window_of(native);
    return window != nullptr && window->has_alpha_visual();
  }

  void round_corners(const NativeWindow& native, float radius) override {
    if (X11Window* window = x11_window_of(native)) window->round_corners(radius);
  }
};

}  // namespace

std::shared_ptr<NativeWindowStyling> x11_window_styling() { return std::make_shared<X11WindowStyling>(); }

}  // namespace vesk_app
