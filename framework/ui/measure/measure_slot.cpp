#include "framework/ui/measure/measure_slot.h"

#include <utility>

#include "framework/ui/thread_member.h"

namespace vesk_ui {
namespace {

// Dropping a font stack runs no user code, so the slot needs no other member torn down after it.
struct MeasureSlotTag {
  static void before_first_use() {}
};

}  // namespace

MeasureSlot::Cell& MeasureSlot::cell() { return ThreadMember<MeasureSlotTag, Cell>::get(); }

std::optional<vesk_text::FontStack> MeasureSlot::swap(std::optional<vesk_text::FontStack> stack) {
  const auto slot = cell().borrow_mut();
  return std::exchange(*slot, std::move(stack));
}

}  // namespace vesk_ui
