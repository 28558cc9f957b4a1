#include "framework/app/shell_x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/app/shell/window_queries.h"
#include "framework/app/shell_x11/x11_connection.h"
#include "framework/platform/linux/x11_property.h"

namespace vesk_app::x11_shell {
namespace {

void change_net_wm_state(X11Connection& connection, Window window, const char* state, bool on) {
  // _NET_WM_STATE changes go to the window manager as a client message; before the window is
  // mapped (or without a manager) the property itself is what a manager reads.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = connection.atom("_NET_WM_STATE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = on ? 1 : 0;
  event.xclient.data.l[1] = static_cast<long>(connection.atom(state));
  event.xclient.data.l[3] = 1;
  XSendEvent(connection.display(), connection.root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
}

}  // namespace

PixelSize pixel_size_of(PointSize size, double scale) {
  return {std::max<std::uint32_t>(round_to_u32(size.width * scale), 1),
          std::max<std::uint32_t>(round_to_u32(size.height * scale), 1)};
}

void hold_window_size(Display* display, std::uint64_t window, PixelSize size) {
  XSizeHints size_hints{};
  size_hints.flags = PMinSize | PMaxSize;
  size_hints.min_width = size_hints.max_width = static_cast<int>(size.width);
  size_hints.min_height = size_hints.max_height = static_cast<int>(size.height);
  XSetWMNormalHints(display, window, &size_hints);
}

X11Window::X11Window(std::shared_ptr<X11Connection> connection, std::uint64_t window, WindowRequest request,
                     WindowVisual visual)
    : connection_(std::move(connection)), window_(window), request_(std::move(request)), visual_(std::move(visual)) {}

X11Window::~X11Window() {
  // The context names the window: it goes first, and the colormap after the window.
  input_context_.reset();
  if (connection_->lost()) return;
  XDestroyWindow(connection_->display(), window_);
  XFlush(connection_->display());
}

void X11Window::note_size(PixelSize size) {
  size_ = size;
  if (corner_radius_ && size != shaped_size_) apply_corner_shape(size);
}

void X11Window::round_corners(float radius) {
  corner_radius_ = radius;
  apply_corner_shape(inner_size());
}

void X11Window::apply_corner_shape(PixelSize size) {
  if (!corner_radius_ || size.width == 0 || size.height == 0 || connection_->lost()) return;
  Display* display = connection_->display();
  const auto width = static_cast<int>(size.width);
  const auto height = static_cast<int>(size.height);
  const double scaled = static_cast<double>(*corner_radius_) * connection_->scale();
  const int radius = std::clamp(static_cast<int>(std::lround(scaled)), 0, std::min(width, height) / 2);
  const Pixmap mask = XCreatePixmap(display, window_, size.width, size.height, 1);
  GC gc = XCreateGC(display, mask, 0, nullptr);
  XSetForeground(display, gc, 0);
  XFillRectangle(display, mask, gc, 0, 0, size.width, size.height);
  XSetForeground(display, gc, 1);
  const int diameter = radius * 2;
  // The two bands between the corners, then a quarter disc in each corner.
  XFillRectangle(display, mask, gc, radius, 0, static_cast<unsigned>(width - diameter), size.height);
  XFillRectangle(display, mask, gc, 0, radius, size.width, static_cast<unsigned>(height - diameter));
  if (radius > 0) {
    const auto d = static_cast<unsigned>(diameter);
    XFillArc(display, mask, gc, 0, 0, d, d, 0, 360 * 64);
    XFillArc(display, mask, gc, width - diameter, 0, d, d, 0, 360 * 64);
    XFillArc(display, mask, gc, 0, height - diameter, d, d, 0, 360 * 64);
    XFillArc(display, mask, gc, width - diameter, height - diameter, d, d, 0, 360 * 64);
  }
  XShapeCombineMask(display, window_, ShapeBounding, 0, 0, mask, ShapeSet);
  XFreeGC(display, gc);
  XFreePixmap(display, mask);
  XFlush(display);
  shaped_size_ = size;
}

void X11Window::set_visible(bool visible) {
  if (connection_->lost()) return;
  if (visible) {
    XMapRaised(connection_->display(), window_);
  } else {
    XUnmapWindow(connection_->display(), window_);
  }
  XFlush(connection_->display());
}

PointSize X11Window::content_size_points() const {
  const PixelSize size = inner_size();
  const double scale = scale_factor();
  return {size.width / scale, size.height / scale};
}

double X11Window::scale_factor() const { return connection_->scale(); }

PixelPoint X11Window::outer_position() const {
  if (connection_->lost()) return {};
  Window child = 0;
  int x = 0;
  int y = 0;
  XTranslateCoordinates(connection_->display(), window_, connection_->root(), 0, 0, &x, &y, &child);
  XWindowAttributes attributes{};
  XGetWindowAttributes(connection_->display(), window_, &attributes);
  // The border sits outside the origin that XTranslateCoordinates gives.
  return {x - attributes.border_width, y - attributes.border_width};
}

void X11Window::set_outer_position(PixelPoint position) {
  if (connection_->lost()) return;
  XMoveWindow(connection_->display(), window_, position.x, position.y);
  XFlush(connection_->display());
}

PixelSize X11Window::inner_size() const {
  // Nothing to draw into once the server is gone.
  if (connection_->lost()) return {};
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(connection_->display(), window_, &attributes) == 0) return {};
  return {static_cast<std::uint32_t>(attributes.width), static_cast<std::uint32_t>(attributes.height)};
}

void X11Window::set_content_size(PointSize size) {
  if (connection_->lost()) return;
  const PixelSize pixels = pixel_size_of(size, connection_->scale());
  // The window manager would otherwise keep a fixed-size window at its old size.
  if (!request_.resizable) hold_window_size(connection_->display(), window_, pixels);
  XResizeWindow(connection_->display(), window_, pixels.width, pixels.height);
  // The outline follows at once rather than at the configure event, so no frame shows the old one.
  if (corner_radius_) apply_corner_shape(pixels);
  XFlush(connection_->display());
}

bool X11Window::set_opacity(float alpha) {
  // A compositor reads the property; without one the window just shows at full opacity.
  if (connection_->lost()) return false;
  const float clamped = std::isnan(alpha) ? 1.0F : std::fmin(std::fmax(alpha, 0.0F), 1.0F);
  const unsigned long value = static_cast<unsigned long>(std::lround(static_cast<double>(clamped) * 4294967295.0));
  XChangeProperty(connection_->display(), window_, connection_->atom("_NET_WM_WINDOW_OPACITY"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
  XFlush(connection_->display());
  return true;
}

void X11Window::order_front(bool activate) {
  if (connection_->lost()) return;
  XMapRaised(connection_->display(), window_);
  if (activate) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(connection_->display(), window_, &attributes);
    if (attributes.map_state == IsViewable) XSetInputFocus(connection_->display(), window_, RevertToParent, CurrentTime);
  }
  XFlush(connection_->display());
}

void X11Window::order_out() {
  if (connection_->lost()) return;
  XUnmapWindow(connection_->display(), window_);
  XFlush(connection_->display());
}

bool X11Window::is_visible() const {
  if (connection_->lost()) return false;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(connection_->display(), window_, &attributes) == 0) return false;
  return attributes.map_state == IsViewable;
}

bool X11Window::is_key() const { return connection_->focus() == window_; }

bool X11Window::is_miniaturised() const {
  if (connection_->lost()) return false;
  const Atom wm_state = connection_->atom("WM_STATE");
  const auto state = vesk_platform::read_window_property(connection_->display(), window_, wm_state, wm_state, 2);
  return state && !state->longs.empty() && state->longs.front() == IconicState;
}

std::optional<std::uint64_t> X11Window::display_id() const {
  const auto monitor = connection_->monitor_of_window(window_);
  if (!monitor) return std::nullopt;
  return monitor->screen.display_id;
}

std::optional<std::uint32_t> X11Window::refresh_rate_millihertz(std::uint64_t display) const {
  for (const MonitorInfo& monitor : connection_->monitors()) {
    if (monitor.screen.display_id == display) return monitor.millihertz;
  }
  return std::nullopt;
}

void X11Window::set_ime_allowed(bool allowed) {
  ime_allowed_ = allowed;
  if (allowed) {
    (void)input_context();
  } else {
    drop_input_context();
  }
}

void X11Window::set_ime_cursor_area(PixelRect area) {
  ime_area_ = area;
  if (X11InputContext* context = input_context()) context->set_cursor_area(area);
}

X11InputContext* X11Window::input_context() {
  if (input_context_ != nullptr && !input_context_->usable()) drop_input_context();
  if (!ime_allowed_ || connection_->lost()) return nullptr;
  X11InputMethod& method = connection_->input_method();
  if (input_context_ == nullptr && method.handle() != nullptr && refused_generation_ != method.generation()) {
    input_context_ = X11InputContext::create(method, window_, ime_area_, ime_events_);
    if (input_context_ == nullptr) {
      refused_generation_ = method.generation();
      return nullptr;
    }
    // The method may need more of the window's events than the shell selects (key releases, say).
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(connection_->display(), window_, &attributes) != 0) {
      XSelectInput(connection_->display(), window_, attributes.your_event_mask | input_context_->filter_events());
    }
    if (connection_->focus() == window_) input_context_->set_focus(true);
    ime_events_.emplace_back(std::in_place_type<ImeEnabled>);
  }
  return input_context_.get();
}

void X11Window::drop_input_context() {
  if (input_context_ == nullptr) return;
  input_context_.reset();
  ime_events_.emplace_back(std::in_place_type<ImeDisabled>);
}

void X11Window::note_focus(bool focused) {
  if (X11InputContext* context = input_context()) context->set_focus(focused);
}

std::vector<ImeEvent> X11Window::take_ime_events() {
  // A method that came or went since shows here as enabled or disabled.
  (void)input_context();
  std::vector<ImeEvent> taken;
  taken.swap(ime_events_);
  return taken;
}

std::optional<PixelPoint> X11Window::ime_spot() const {
  if (input_context_ == nullptr) return std::nullopt;
  return input_context_->spot();
}

void X11Window::apply_activation_policy(ActivationPolicy policy) {
  if (request_.level != WindowLevel::Normal || connection_->lost()) return;
  const bool skip = policy == ActivationPolicy::Accessory;
  // A window the manager holds (shown or iconified) changes state only through the manager; a
  // withdrawn one carries its state in the property, which the manager reads at the next map.
  if (is_visible() || is_miniaturised()) {
    change_net_wm_state(*connection_, window_, "_NET_WM_STATE_SKIP_TASKBAR", skip);
  } else {
    // Only the one atom changes: the window's other states stand, and none is listed twice.
    Display* display = connection_->display();
    const Atom state = connection_->atom("_NET_WM_STATE");
    const auto skip_taskbar = static_cast<long>(connection_->atom("_NET_WM_STATE_SKIP_TASKBAR"));
    std::vector<long> atoms;
    if (const auto current = vesk_platform::read_window_property(display, window_, state, XA_ATOM, 64)) {
      atoms = current->longs;
    }
    std::erase(atoms, skip_taskbar);
    if (skip) atoms.push_back(skip_taskbar);
    if (atoms.empty()) {
      XDeleteProperty(display, window_, state);
    } else {
      XChangeProperty(display, window_, state, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    }
  }
  // A round trip, so that other clients (a taskbar, a test) read the new state once this returns.
  XSync(connection_->display(), False);
}

}  // namespace vesk_app::x11_shell
