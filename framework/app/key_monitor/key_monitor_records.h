#pragma once
// The loop's key monitor: the shared list of Fn transitions the shell's monitor fills (1 when Fn
// goes down, 0 when it goes up) and the registration that keeps the monitor installed. The list is
// a single-threaded cell: the monitor appends while nothing else holds it, and the delivery takes
// the whole list at once; both run on the main thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/shell/fn_key_monitors.h"

namespace vesk_app {

inline constexpr std::uint8_t kFnDown = 1;
inline constexpr std::uint8_t kFnUp = 0;

inline constexpr const char* kFnCellBorrowed = "the Fn transition list is taken while it is borrowed";

class FnTransitionCell {
 public:
  // Access to the list for as long as the borrow lives; a second borrow, or a take meanwhile, is a
  // re-entrancy fault that stops the program.
  class Borrow {
   public:
    explicit Borrow(FnTransitionCell& cell);
    ~Borrow();
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    std::vector<std::uint8_t>& bytes() { return cell_.bytes_; }

   private:
    FnTransitionCell& cell_;
  };

  Borrow borrow() { return Borrow(*this); }
  void append(std::uint8_t transition) { borrow().bytes().push_back(transition); }
  // The whole list, leaving an empty one behind.
  std::vector<std::uint8_t> take();

 private:
  std::vector<std::uint8_t> bytes_;
  bool borrowed_ = false;
};

struct KeyMonitor {
  std::shared_ptr<FnTransitionCell> transitions;
  // Dropping it removes the shell's monitor; the monitor's handler holds the list's other reference.
  std::unique_ptr<FnKeyMonitorRegistration> registration;
};

}  // namespace vesk_app
