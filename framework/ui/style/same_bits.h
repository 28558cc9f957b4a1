#pragma once
// Bit-for-bit equality of style values, for the setters that write only when a value changes: -0.0
// differs from 0.0 and a NaN equals the same NaN.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "framework/ui/style/property_records.h"
#include "framework/ui/style/style_schema.h"

namespace vesk_ui {

inline bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
inline bool same_bits(const Edges& a, const Edges& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_bits(a[i], b[i])) return false;
  }
  return true;
}
inline bool same_bits(const OptionalFloat& a, const OptionalFloat& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || same_bits(*a, *b);
}

}  // namespace vesk_ui
