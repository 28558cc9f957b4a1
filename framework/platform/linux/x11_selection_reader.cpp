#include "framework/platform/linux/x11_selection_reader.h"

namespace vesk_platform::x11 {
namespace {

struct Wanted {
  Window window;
  Atom property;
};

Bool is_selection_notify(Display*, XEvent* event, XPointer argument) {
  const auto* wanted = reinterpret_cast<const Wanted*>(argument);
  return event->type == SelectionNotify && event->xselection.requestor == wanted->window;
}

Bool is_new_value(Display*, XEvent* event, XPointer argument) {
  const auto* wanted = reinterpret_cast<const Wanted*>(argument);
  return event->type == PropertyNotify && event->xproperty.window == wanted->window &&
         event->xproperty.atom == wanted->property && event->xproperty.state == PropertyNewValue;
}

}  // namespace

SelectionReader::SelectionReader(Display* display, const SelectionAtoms& atoms, std::chrono::milliseconds limit)
    : display_(display), atoms_(atoms), limit_(limit) {
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(display_, window_, PropertyChangeMask);
  XFlush(display_);
}

SelectionReader::~SelectionReader() {
  XDestroyWindow(display_, window_);
  XFlush(display_);
}

Window SelectionReader::owner() const { return XGetSelectionOwner(display_, atoms_.clipboard); }

std::optional<Property> SelectionReader::convert(Atom target) {
  // A late answer to an earlier request that timed out must not be taken for this one.
  XSync(display_, True);
  XDeleteProperty(display_, window_, atoms_.transfer);
  XConvertSelection(display_, atoms_.clipboard, target, atoms_.transfer, window_, CurrentTime);
  Wanted wanted{window_, atoms_.transfer};
  XEvent event;
  const auto answered = wait_for_event(display_, event, is_selection_notify, reinterpret_cast<XPointer>(&wanted),
                                       std::chrono::steady_clock::now() + limit_);
  if (!answered || event.xselection.property == None || event.xselection.target != target) return std::nullopt;
  auto answer = read_property(display_, window_, atoms_.transfer, false);
  if (!answer) return std::nullopt;
  if (answer->type != atoms_.incr) {
    XDeleteProperty(display_, window_, atoms_.transfer);
    return answer;
  }
  // The owner's INCR announcement raised a new-value event before the answer came; drop it,
  // then deleting the property asks for the first piece.
  while (XCheckTypedWindowEvent(display_, window_, PropertyNotify, &event)) {
  }
  XDeleteProperty(display_, window_, atoms_.transfer);
  return collect_pieces(std::chrono::steady_clock::now() + limit_);
}

std::optional<Property> SelectionReader::collect_pieces(std::chrono::steady_clock::time_point deadline) {
  Property whole;
  Wanted wanted{window_, atoms_.transfer};
  while (true) {
    XEvent event;
    if (!wait_for_event(display_, event, is_new_value, reinterpret_cast<XPointer>(&wanted), deadline)) {
      XDeleteProperty(display_, window_, atoms_.transfer);
      return std::nullopt;
    }
    auto piece = read_property(display_, window_, atoms_.transfer, true);
    if (!piece) continue;
    whole.type = piece->type;
    whole.format = piece->format;
    if (piece->bytes.empty()) return whole;
    whole.bytes.insert(whole.bytes.end(), piece->bytes.begin(), piece->bytes.end());
    deadline = std::chrono::steady_clock::now() + limit_;
  }
}

}  // namespace vesk_platform::x11
