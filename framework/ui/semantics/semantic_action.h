#pragma once
// The accessibility actions a node offers, by the codes the host maps to the platform's actions of
// the same meaning. Dismiss has no platform action; the host skips it.
#include <cstdint>

namespace vesk_ui {

enum class SemanticAction : std::uint8_t {
  Focus = 0,
  Click = 1,
  Increment = 2,
  Decrement = 3,
  Expand = 4,
  Collapse = 5,
  SetValue = 6,
  ReplaceSelectedText = 7,
  SetTextSelection = 8,
  ScrollUp = 9,
  ScrollDown = 10,
  ScrollLeft = 11,
  ScrollRight = 12,
  Dismiss = 13,
};

}  // namespace vesk_ui
