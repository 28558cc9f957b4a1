#pragma once
// The thread's measuring slot: the font stack that text measurement uses while the application
// host lays out and paints a frame. The host swaps its window's stack in under an exclusive borrow
// before the frame and takes it out afterwards; measuring reads it under a shared borrow. Measuring
// while the slot is being swapped stops the program, and so does measuring after the thread has
// torn its slot down ("cannot access a Thread Local Storage value during or after destruction").
#include <optional>

#include "framework/text/fonts/font_stack.h"
#include "framework/ui/guarded.h"

namespace vesk_ui {

class MeasureSlot {
 public:
  using Cell = Guarded<std::optional<vesk_text::FontStack>>;

  // The calling thread's slot, built on first use.
  static Cell& cell();
  // A shared borrow for measuring.
  static Cell::Ref read() { return cell().borrow(); }
  // Puts `stack` into the slot under an exclusive borrow and returns what it held.
  static std::optional<vesk_text::FontStack> swap(std::optional<vesk_text::FontStack> stack);
};

// The frame producer's installation: the stack serves this thread's measuring from construction to
// destruction, after which the slot holds what it held before.
class ScopedMeasureFontStack {
 public:
  explicit ScopedMeasureFontStack(vesk_text::FontStack stack) : previous_(MeasureSlot::swap(std::move(stack))) {}
  ~ScopedMeasureFontStack() { MeasureSlot::swap(std::move(previous_)); }
  ScopedMeasureFontStack(const ScopedMeasureFontStack&) = delete;
  ScopedMeasureFontStack& operator=(const ScopedMeasureFontStack&) = delete;

 private:
  std::optional<vesk_text::FontStack> previous_;
};

}  // namespace vesk_ui
