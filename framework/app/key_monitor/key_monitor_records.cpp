/*
 * Guards the Fn transition list with one flag: a Borrow raises it, its destructor lowers it, and a
 * second borrow or a take meanwhile is fatal.
 */
#include "framework/app/key_monitor/key_monitor_records.h"

#include <utility>

#include "framework/base/fatal.h"

namespace vesk_app {

FnTransitionCell::Borrow::Borrow(FnTransitionCell& cell) : cell_(cell) {
  if (cell_.borrowed_) vesk::fatal(kFnCellBorrowed);
  cell_.borrowed_ = true;
}

FnTransitionCell::Borrow::~Borrow() { cell_.borrowed_ = false; }

std::vector<std::uint8_t> FnTransitionCell::take() {
  if (borrowed_) vesk::fatal(kFnCellBorrowed);
  // The exchange leaves an empty list, so each transition is handed out once.
  return std::exchange(bytes_, {});
}

}  // namespace vesk_app
