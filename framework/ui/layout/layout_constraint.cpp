#include "framework/ui/layout/layout_constraint.h"

#include <cstring>

namespace vesk_ui {

bool LayoutConstraint::same_bits(const LayoutConstraint& other) const {
  return std::memcmp(this, &other, sizeof(LayoutConstraint)) == 0;
}

LayoutConstraint ordered_constraint(LayoutConstraint c) {
  constexpr float unbounded = std::numeric_limits<float>::infinity();
  if (std::isnan(c.min_width)) c.min_width = 0.0f;
  if (std::isnan(c.min_height)) c.min_height = 0.0f;
  if (std::isnan(c.max_width)) c.max_width = unbounded;
  if (std::isnan(c.max_height)) c.max_height = unbounded;
  c.min_width = min_extent(c.min_width, c.max_width);
  c.min_height = min_extent(c.min_height, c.max_height);
  return c;
}

}  // namespace vesk_ui
