#include "framework/app/accessibility_linux/atspi_window_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

#include "framework/platform/linux/x11_errors.h"
#include "framework/platform/linux/x11_property.h"

namespace vesk_app {
namespace {

constexpr long kTitleLimit = 4096;  // 32-bit units: a title longer than 16 KiB is cut

std::string latin1_to_utf8(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t byte : bytes) {
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
    } else {
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return out;
}

}  // namespace

AtspiWindowWatch::AtspiWindowWatch(Display* display, unsigned long window) : display_(display), window_id_(window) {}

AtspiWindowWatch::~AtspiWindowWatch() {
  vesk_platform::x11::close_display(display_, lost_);
}

std::unique_ptr<AtspiWindowWatch> AtspiWindowWatch::open(const std::string& display_name, std::uint64_t window) {
  if (window == 0) return nullptr;
  std::unique_ptr<AtspiWindowWatch> watch(new AtspiWindowWatch(nullptr, static_cast<unsigned long>(window)));
  watch->display_ = vesk_platform::x11::open_display(display_name, watch->lost_);
  if (watch->display_ == nullptr) return nullptr;
  vesk_platform::x11::ErrorTrap trap(watch->display_);
  // Selected before the first read, so that no change falls between the read and the events.
  XSelectInput(watch->display_, watch->window_id_, StructureNotifyMask | PropertyChangeMask);
  XWindowAttributes attributes{};
  const Status read = XGetWindowAttributes(watch->display_, watch->window_id_, &attributes);
  if (trap.sync_and_take() || read == 0) return nullptr;
  watch->window_.mapped = attributes.map_state != IsUnmapped;
  watch->window_.title = watch->read_title();
  trap.sync_and_take();
  // What the reads queued is taken now: the descriptor would never show it.
  watch->read_events();
  return watch;
}

int AtspiWindowWatch::descriptor() const { return ConnectionNumber(display_); }

std::string AtspiWindowWatch::read_title() const {
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  const Atom net_name = XInternAtom(display_, "_NET_WM_NAME", False);
  if (auto title = vesk_platform::read_window_property(display_, window_id_, net_name, utf8, kTitleLimit);
      title && title->format == 8) {
    return std::string(title->bytes.begin(), title->bytes.end());
  }
  if (auto title = vesk_platform::read_window_property(display_, window_id_, XA_WM_NAME, XA_STRING, kTitleLimit);
      title && title->format == 8) {
    return latin1_to_utf8(title->bytes);
  }
  return {};
}

bool AtspiWindowWatch::read_events() {
  if (lost()) return false;
  // A window destroyed under the watch answers its reads with errors, which are nobody's concern.
  vesk_platform::x11::ErrorTrap trap(display_);
  const WatchedWindow before = window_;
  const Atom net_name = XInternAtom(display_, "_NET_WM_NAME", False);
  // Syncing reads what the server sent meanwhile into the queue, where the descriptor no longer
  // shows it: the loop ends only on an empty queue.
  do {
    bool title_changed = false;
    while (!lost() && XPending(display_) > 0) {
      XEvent event{};
      XNextEvent(display_, &event);
      if (event.xany.window != window_id_) continue;
      switch (event.type) {
        case MapNotify:
          window_.mapped = true;
          break;
        case UnmapNotify:
        case DestroyNotify:
          window_.mapped = false;
          break;
        case PropertyNotify:
          title_changed = title_changed || event.xproperty.atom == net_name || event.xproperty.atom == XA_WM_NAME;
          break;
        default:
          break;
      }
    }
    if (title_changed && !lost()) window_.title = read_title();
    trap.sync_and_take();
  } while (!lost() && XQLength(display_) > 0);
  return window_ != before;
}

}  // namespace vesk_app
