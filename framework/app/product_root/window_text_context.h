#pragma once
// Host code that measures text does it in the window's own fonts: the window's text context is put
// into the thread's measuring slot for the operation, and whatever the slot held before is put
// back afterwards, on every way out of the operation, an exception included.
#include <utility>

#include "framework/text/fonts/font_stack.h"
#include "framework/ui/measure/measure_slot.h"

namespace vesk_app {

// Runs `operation` with a copy of `fonts` as the thread's text context and returns its result.
// A borrow of the slot held across the call is a programming error that stops the program.
template <class Operation>
decltype(auto) with_window_text_context(const vesk_text::FontStack& fonts, Operation&& operation) {
  // The guard's destructor swaps the saved context back and drops the window's, also while an
  // exception unwinds.
  const vesk_ui::ScopedMeasureFontStack installed(fonts);
  return std::forward<Operation>(operation)();
}

}  // namespace vesk_app
