#pragma once
// Asks the owner of a selection for one target and collects its answer, whole or in INCR
// pieces. Each answer is awaited at most the time limit, so an owner that never answers costs
// one limit and no more. Used by one thread at a time.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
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

  Window owner() const;
  // The data of `target`, or nothing when the owner refuses, is gone or does not answer in time.
  std::optional<Property> convert(Atom target);

 private:
  std::optional<Property> collect_pieces(std::chrono::steady_clock::time_point deadline);

  Display* display_;
  SelectionAtoms atoms_;
  std::chrono::milliseconds limit_;
  Window window_;
};

}  // namespace vesk_platform::x11
