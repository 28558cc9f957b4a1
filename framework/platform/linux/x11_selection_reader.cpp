/*
 * Requests the clipboard in one format at a time through a small window of its own, on which the
 * owner leaves the answer as a property. convert sends the request, waits for the notice and reads
 * the property; if its type is INCR, collect_pieces gathers the data, where deleting each piece
 * asks the owner for the next. Both draw on the caller's budget, so one budget passed to several
 * calls limits them together.
 */
#include "framework/platform/linux/x11_selection_reader.h"

#include <algorithm>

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

// Deleting the property raises a PropertyNotify as well; the state tells a new piece from this
// reader's own deletions.
Bool is_new_value(Display*, XEvent* event, XPointer argument) {
  const auto* wanted = reinterpret_cast<const Wanted*>(argument);
  return event->type == PropertyNotify && event->xproperty.window == wanted->window &&
         event->xproperty.atom == wanted->property && event->xproperty.state == PropertyNewValue;
}

}  // namespace

SelectionReader::SelectionReader(Display* display, const SelectionAtoms& atoms, std::chrono::milliseconds limit)
    : display_(display), atoms_(atoms), limit_(limit) {
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
  // Without this mask no PropertyNotify would arrive, and each INCR transfer would time out.
  XSelectInput(display_, window_, PropertyChangeMask);
  XFlush(display_);
}

SelectionReader::~SelectionReader() {
  XDestroyWindow(display_, window_);
  XFlush(display_);
}

Window SelectionReader::owner() const { return XGetSelectionOwner(display_, atoms_.clipboard); }

// With a limit of 500 ms and 200 ms left in the budget, the wait is 200 ms. The limit starts
// afresh with each wait, the budget's deadline does not.
std::chrono::steady_clock::time_point SelectionReader::answer_deadline(const Budget& budget) const {
  return std::min(budget.deadline, std::chrono::steady_clock::now() + limit_);
}

std::expected<Property, ReadFailure> SelectionReader::convert(Atom target, Budget& budget) {
  if (std::chrono::steady_clock::now() >= budget.deadline) return std::unexpected(ReadFailure::TimedOut);
  // A late answer to an earlier request that timed out must not be taken for this one.
  XSync(display_, True);
  // Removes what an earlier transfer may have left, so that it cannot be read as this answer.
  XDeleteProperty(display_, window_, atoms_.transfer);
  XConvertSelection(display_, atoms_.clipboard, target, atoms_.transfer, window_, CurrentTime);
  Wanted wanted{window_, atoms_.transfer};
  XEvent event;
  const auto answered = wait_for_event(display_, event, is_selection_notify, reinterpret_cast<XPointer>(&wanted),
                                       answer_deadline(budget));
  if (!answered) return std::unexpected(ReadFailure::TimedOut);
  // An owner that refuses the target answers with the property None.
  if (event.xselection.property == None || event.xselection.target != target) {
    return std::unexpected(ReadFailure::Missing);
  }
  // Read without deleting, because for INCR the deletion is the signal to start sending, and the
  // queued events must be dropped before that.
  auto answer = read_property(display_, window_, atoms_.transfer, false, budget.bytes_left);
  if (!answer) {
    XDeleteProperty(display_, window_, atoms_.transfer);
    return answer;
  }
  if (answer->type != atoms_.incr) {
    XDeleteProperty(display_, window_, atoms_.transfer);
    budget.bytes_left -= answer->bytes.size();
    return answer;
  }
  // The owner's INCR announcement raised a new-value event before the answer came; drop it,
  // then deleting the property asks for the first piece.
  while (XCheckTypedWindowEvent(display_, window_, PropertyNotify, &event)) {
  }
  XDeleteProperty(display_, window_, atoms_.transfer);
  return collect_pieces(budget);
}

// An empty piece ends the transfer: pieces of 3, 2 and 0 bytes give 5 bytes and lower a budget of
// 10 to 5.
std::expected<Property, ReadFailure> SelectionReader::collect_pieces(Budget& budget) {
  Property whole;
  Wanted wanted{window_, atoms_.transfer};
  while (true) {
    XEvent event;
    if (!wait_for_event(display_, event, is_new_value, reinterpret_cast<XPointer>(&wanted), answer_deadline(budget))) {
      XDeleteProperty(display_, window_, atoms_.transfer);
      return std::unexpected(ReadFailure::TimedOut);
    }
    // The gathered bytes are not yet taken off the budget, so they are subtracted here. Each piece
    // has to fit what remains, which keeps the difference from going below zero.
    auto piece = read_property(display_, window_, atoms_.transfer, true, budget.bytes_left - whole.bytes.size());
    if (!piece && piece.error() == ReadFailure::TooLarge) return std::unexpected(ReadFailure::TooLarge);
    // The event may outlive the value it announced; the wait then goes on for the next one.
    if (!piece) continue;
    whole.type = piece->type;
    whole.format = piece->format;
    if (piece->bytes.empty()) {
      budget.bytes_left -= whole.bytes.size();
      return whole;
    }
    whole.bytes.insert(whole.bytes.end(), piece->bytes.begin(), piece->bytes.end());
  }
}

}  // namespace vesk_platform::x11
