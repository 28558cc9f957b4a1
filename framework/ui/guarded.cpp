#include "framework/ui/guarded.h"

#include "framework/base/fatal.h"

namespace vesk_ui {

void guarded_conflict(bool wanted_write) {
  vesk::fatal(wanted_write ? "vesk_ui: a guarded cell was borrowed for writing while another borrow of it was "
                             "active; end each borrow before calling out"
                           : "vesk_ui: a guarded cell was read while it was borrowed for writing; end each borrow "
                             "before calling out");
}

}  // namespace vesk_ui
