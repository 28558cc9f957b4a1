#pragma once
// A test's stand-in for a compositing manager: it owns the screen's selection and does nothing
// else, which is all a client looks at to learn whether its alpha will be blended.
// Include Google Test before this header: Xlib's macros (None, Bool) would break it.
#include <X11/Xlib.h>

namespace vesk_app {

// Owns the screen's compositing-manager selection, as a compositor does, while it lives.
class CompositorStandIn {
 public:
  explicit CompositorStandIn(Display* display) : display_(display) {
    owner_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, XInternAtom(display_, "_NET_WM_CM_S0", False), owner_, CurrentTime);
    XSync(display_, False);
  }
  ~CompositorStandIn() {
    XDestroyWindow(display_, owner_);
    XSync(display_, False);
  }
  CompositorStandIn(const CompositorStandIn&) = delete;
  CompositorStandIn& operator=(const CompositorStandIn&) = delete;

 private:
  Display* display_;
  Window owner_ = 0;
};

}  // namespace vesk_app
