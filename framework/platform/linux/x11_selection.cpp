/*
 * Holds the Xlib steps that a selection transfer is built from: interning the atoms, waiting for
 * one matching event, and reading a property of any length into packed bytes. A transfer first
 * waits for the event that says a property is ready, then passes that property to read_property,
 * and atoms_of unpacks the result when it is a list of atoms. Nothing is kept between calls except
 * what the X connection itself queues.
 */
#include "framework/platform/linux/x11_selection.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <cstring>

namespace vesk_platform::x11 {

// Interns all the names in one round trip. The result is filled by position, so the names, the
// indices and the struct's fields must change together; the two predefined atoms sit between
// atoms[7] and atoms[8].
SelectionAtoms SelectionAtoms::intern(Display* display) {
  const char* names[] = {"CLIPBOARD", "TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE",
                         "INCR", "CLIPBOARD_MANAGER", "VESK_CLIPBOARD_TRANSFER", "VESK_CLIPBOARD_TIME"};
  Atom atoms[std::size(names)] = {};
  XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
  return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7],
          XA_INTEGER, XA_ATOM, atoms[8], atoms[9]};
}

bool SelectionAtoms::is_meta(Atom target) const {
  return target == targets || target == timestamp || target == multiple || target == save_targets ||
         target == delete_target;
}

std::string atom_name(Display* display, Atom atom) {
  char* name = XGetAtomName(display, atom);
  if (name == nullptr) return {};
  std::string out(name);
  XFree(name);
  return out;
}

// The queue is checked before the clock, so an event that has already arrived is taken even when
// the deadline has passed.
bool wait_for_event(Display* display, XEvent& out, Bool (*match)(Display*, XEvent*, XPointer), XPointer argument,
                    std::chrono::steady_clock::time_point deadline) {
  while (true) {
    // XPending sends what is buffered and reads what has arrived, so the check sees both.
    XPending(display);
    if (XCheckIfEvent(display, &out, match, argument)) return true;
    // Rounded up, so that 0.4 ms left still waits 1 ms instead of counting as expired.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    // The result is not needed: after a timeout, a signal or an unrelated event, the loop checks
    // the queue again and works out the time left anew.
    poll(&fd, 1, static_cast<int>(left.count()));
    if (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) return false;  // the server is gone
  }
}

std::expected<Property, ReadFailure> read_property(Display* display, Window window, Atom property, bool delete_after,
                                                   std::size_t max_bytes) {
  Property out;
  long offset = 0;  // in 32-bit units, as the protocol counts
  while (true) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // One round fetches at most 1 << 20 units, which is 4 MiB. The property is not deleted here,
    // as later rounds still have to read from it.
    if (XGetWindowProperty(display, window, property, offset, 1 << 20, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success) {
      return std::unexpected(ReadFailure::Missing);
    }
    // A missing property is no error to Xlib: the call succeeds and reports the type None.
    if (type == None) {
      if (data != nullptr) XFree(data);
      return std::unexpected(ReadFailure::Missing);
    }
    // `after` is what remains past this read in bytes: the whole size is known before the rest
    // is fetched, so an oversized property costs one read.
    const std::size_t item_bytes = format == 16 ? 2 : format == 32 ? 4 : 1;
    // The sum is the full size in every round: 6 MiB of bytes gives 0 + 4 + 2 MiB first, then 4 +
    // 2 + 0.
    if (out.bytes.size() + count * item_bytes + after > max_bytes) {
      if (data != nullptr) XFree(data);
      if (delete_after) XDeleteProperty(display, window, property);
      return std::unexpected(ReadFailure::TooLarge);
    }
    out.type = type;
    out.format = format;
    std::size_t bytes = 0;
    if (format == 8) {
      out.bytes.insert(out.bytes.end(), data, data + count);
      bytes = count;
    } else if (format == 16) {
      // Xlib hands 16-bit items as shorts and 32-bit items as longs.
      const auto* items = reinterpret_cast<const short*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        std::uint16_t v = static_cast<std::uint16_t>(items[i]);
        out.bytes.insert(out.bytes.end(), reinterpret_cast<std::uint8_t*>(&v), reinterpret_cast<std::uint8_t*>(&v) + 2);
      }
      bytes = count * 2;
    } else if (format == 32) {
      const auto* items = reinterpret_cast<const long*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        // A long has 8 bytes on 64-bit Linux; the cast keeps the 32 bits that the server holds.
        std::uint32_t v = static_cast<std::uint32_t>(items[i]);
        out.bytes.insert(out.bytes.end(), reinterpret_cast<std::uint8_t*>(&v), reinterpret_cast<std::uint8_t*>(&v) + 4);
      }
      bytes = count * 4;
    }
    if (data != nullptr) XFree(data);
    // A round that added nothing would leave the offset where it is, so it ends the loop too.
    if (after == 0 || bytes == 0) break;
    offset += static_cast<long>(bytes / 4);
  }
  if (delete_after) XDeleteProperty(display, window, property);
  return out;
}

std::vector<Atom> atoms_of(const Property& property) {
  std::vector<Atom> out;
  if (property.format != 32) return out;
  for (std::size_t at = 0; at + 4 <= property.bytes.size(); at += 4) {
    std::uint32_t v = 0;
    // Copied rather than cast, since the byte buffer is not an array of 32-bit integers.
    std::memcpy(&v, property.bytes.data() + at, 4);
    out.push_back(v);
  }
  return out;
}

}  // namespace vesk_platform::x11
