#pragma once
// What the clipboard's owner and reader share on one X connection: the atoms they speak and a
// bounded wait for one event.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace vesk_platform::x11 {

struct SelectionAtoms {
  Atom clipboard, targets, timestamp, multiple, save_targets, delete_target, incr, clipboard_manager, integer,
      atom, transfer, time_probe;
  static SelectionAtoms intern(Display* display);
  // Targets that describe the selection rather than hold its data; snapshots leave them out.
  bool is_meta(Atom target) const;
};

// The atom's name, empty when the server knows none.
std::string atom_name(Display* display, Atom atom);

// Waits until an event for which `match` holds is queued and takes it out; false after
// `deadline`. Other events stay queued.
bool wait_for_event(Display* display, XEvent& out, Bool (*match)(Display*, XEvent*, XPointer), XPointer argument,
                    std::chrono::steady_clock::time_point deadline);

struct Property {
  Atom type = 0;
  int format = 0;
  // As the server holds it: 16- and 32-bit items packed at their own width.
  std::vector<std::uint8_t> bytes;
};

// Why a property or a selection answer was not read.
enum class ReadFailure : std::uint8_t { Missing, TooLarge, TimedOut };

// The whole property; Missing when it does not exist, TooLarge (nothing read past the size
// check) when it holds more than `max_bytes`.
std::expected<Property, ReadFailure> read_property(Display* display, Window window, Atom property, bool delete_after,
                                                   std::size_t max_bytes = SIZE_MAX);

// Atoms held in a property of format 32.
std::vector<Atom> atoms_of(const Property& property);

}  // namespace vesk_platform::x11
