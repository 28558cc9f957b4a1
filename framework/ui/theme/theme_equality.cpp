/*
 * Compares whole themes, or one group of their fields, by content. theme_eq runs the defaulted
 * comparison of ThemeFields, which reaches the hand-written one for nested lengths through
 * base_length.
 */
#include "framework/ui/theme/theme.h"

namespace vesk_ui::theme {

bool ThemeLength::Nested::operator==(const Nested& other) const {
  if (member != other.member) return false;
  // Two empty lengths are equal and an empty one differs from a present one; past this line both
  // pointers can be followed.
  if (!inner || !other.inner) return !inner && !other.inner;
  // Recurses once for each level of nesting.
  return *inner == *other.inner;
}

bool theme_eq(const ThemeHandle& a, const ThemeHandle& b) {
  if (!a || !b) return !a && !b;
  // The casts pick the comparison of the fields alone, leaving out the ContextValue base.
  return static_cast<const ThemeFields&>(*a) == static_cast<const ThemeFields&>(*b);
}

bool text_styles_eq(const ThemeFields& a, const ThemeFields& b) {
  return a.text_display == b.text_display && a.text_app == b.text_app && a.text_body == b.text_body &&
         a.text_label == b.text_label && a.text_caption == b.text_caption;
}

bool motion_curves_eq(const ThemeFields& a, const ThemeFields& b) {
  return a.curve_standard == b.curve_standard && a.curve_enter == b.curve_enter && a.curve_exit == b.curve_exit &&
         a.curve_emphasized == b.curve_emphasized;
}

bool durations_eq(const ThemeFields& a, const ThemeFields& b) {
  return a.duration_instant == b.duration_instant && a.duration_fast == b.duration_fast &&
         a.duration_normal == b.duration_normal && a.duration_slow == b.duration_slow &&
         a.duration_deliberate == b.duration_deliberate;
}

}  // namespace vesk_ui::theme

namespace vesk_ui::theme {

bool RoleStyle::operator==(const RoleStyle&) const = default;

}  // namespace vesk_ui::theme
