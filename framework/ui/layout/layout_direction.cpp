#include "framework/ui/layout/layout_direction.h"

namespace vesk_ui {
namespace {
thread_local std::uint8_t current_direction = kDirectionLtr;
}

std::uint8_t current_layout_direction() { return current_direction; }

ScopedLayoutDirection::ScopedLayoutDirection(std::uint8_t direction) : previous_(current_direction) {
  current_direction = direction;
}

ScopedLayoutDirection::~ScopedLayoutDirection() { current_direction = previous_; }

}  // namespace vesk_ui
