/*
 * Compares constraints bytewise; four floats leave no padding, so no stray bytes count.
 */
#include "framework/ui/layout/layout_constraint.h"

#include <cstring>

namespace vesk_ui {

bool LayoutConstraint::same_bits(const LayoutConstraint& other) const {
  return std::memcmp(this, &other, sizeof(LayoutConstraint)) == 0;
}

}  // namespace vesk_ui
