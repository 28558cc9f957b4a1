#pragma once
// The one rule that decides whether a property value is stored: a typed setter removes the entry
// instead of storing a value that fails it, and ComputedStyle::to_style drops such a field. A
// value is written when it differs from its default by its kind: any bit set for floats and insets
// (so -0.0 and NaN are written), presence for optional values, colours, boxed records and the
// theme, non-empty for texts and lists, not the default (0, false, Stretch, Normal or the unset
// code) for flags, integers and enumerations, and the record's equality for records with a
// default. The image tint compares its channels as numbers with 1.0 and the transform its bits.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/ui/style/style_schema.h"

namespace vesk_ui::write_rule {

inline bool differs(float value) { return std::bit_cast<std::uint32_t>(value) != 0; }
inline bool differs(const Edges& value) {
  for (const float v : value) {
    if (differs(v)) return true;
  }
  return false;
}
// A NaN component compares unequal to 1.0 and so is written.
inline bool differs(const ImageTint& value) {
  const Srgba& c = value.color;
  return !(c.r == 1.0f && c.g == 1.0f && c.b == 1.0f && c.a == 1.0f);
}
// Bit for bit, so a rotation of -0.0 is written.
inline bool differs(const Transform2d& value) {
  static const Transform2d identity;
  return std::memcmp(&value, &identity, sizeof(Transform2d)) != 0;
}
inline bool differs(const BytePair& value) { return value.first != 255; }
inline bool differs(const EdgePin& value) { return value.present(); }
inline bool differs(const ColorValue& value) { return value.is_set(); }
inline bool differs(const ThemeHandle& value) { return value != nullptr; }
inline bool differs(const ElementMotionBox& value) { return value.has_value(); }
inline bool differs(const std::string& value) { return !value.empty(); }
template <class T>
bool differs(const std::vector<T>& value) {
  return !value.empty();
}
template <class T>
bool differs(const std::optional<T>& value) {
  return value.has_value();
}
template <class T>
bool differs(const Boxed<T>& value) {
  return value.has_value();
}
// Records that have a default: by the record's equality.
inline bool differs(const TextProperties& value) { return !(value == TextProperties{}); }
inline bool differs(const BoxStyle& value) { return !(value == BoxStyle{}); }
inline bool differs(const FocusSpec& value) { return !(value == FocusSpec{}); }
inline bool differs(const A11yState& value) { return !(value == A11yState{}); }

}  // namespace vesk_ui::write_rule

namespace vesk_ui {

template <PropertyId Id>
bool is_written_back(const PayloadOf<Id>& value) {
  using T = PayloadOf<Id>;
  if constexpr (std::is_same_v<T, float>) {
    return write_rule::differs(value);
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    // Flags, integers, enumerations and one-byte values with an unset code: written unless they
    // hold the default (0, false, Stretch, Normal, or the unset code).
    return value != ComputedStyle::shared_default().*PropertyField<Id>::member;
  } else {
    return write_rule::differs(value);
  }
}

}  // namespace vesk_ui
