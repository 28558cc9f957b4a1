/*
 * Keeps a per-thread direction byte that nested scopes save, set and restore.
 */
#include "framework/ui/layout/layout_direction.h"

namespace vesk_ui {
namespace layout_direction_detail {
constinit thread_local std::uint8_t current_direction = kDirectionLtr;
}  // namespace layout_direction_detail

using layout_direction_detail::current_direction;

ScopedLayoutDirection::ScopedLayoutDirection(std::uint8_t direction) : previous_(current_direction) {
  current_direction = direction;
}

// Writes the destroying thread's byte, so scopes must end on their own thread, innermost first.
ScopedLayoutDirection::~ScopedLayoutDirection() { current_direction = previous_; }

}  // namespace vesk_ui
