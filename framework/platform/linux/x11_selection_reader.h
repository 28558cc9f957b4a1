#pragma once
// Asks the owner of a selection for one target and collects its answer, whole or in INCR
// pieces. Each answer (the first, then each piece) is awaited at most the time limit, and a
// whole read (one target, or every target of a snapshot) spends one shared budget: a deadline
// that never moves and a byte count, so that an owner that trickles or floods its pieces is cut
// off instead of holding the caller or its memory. Used by one thread at a time.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "framework/platform/linux/x11_selection.h"

namespace vesk_platform::x11 {

class SelectionReader {
 public:
  SelectionReader(Display* display, const SelectionAtoms& atoms, std::chrono::milliseconds limit);
  ~SelectionReader();
  SelectionReader(const SelectionReader&) = delete;
  SelectionReader& operator=(const SelectionReader&) = delete;

  // What one read may still spend; the reads taken from it are counted off.
  struct Budget {
    std::chrono::steady_clock::time_point deadline;
    std::size_t bytes_left = 0;
  };

  Window owner() const;
  // The data of `target`: Missing when the owner refuses or is gone, TimedOut when an answer
  // does not come within the limit or the budget's deadline, TooLarge past its bytes.
  std::expected<Property, ReadFailure> convert(Atom target, Budget& budget);

 private:
  std::chrono::steady_clock::time_point answer_deadline(const Budget& budget) const;
  std::expected<Property, ReadFailure> collect_pieces(Budget& budget);

  Display* display_;
  SelectionAtoms atoms_;
  std::chrono::milliseconds limit_;
  Window window_;
};

}  // namespace vesk_platform::x11
