/*
 * Checks that themes are compared by content and never by address. theme_eq takes handles and also
 * accepts null ones; the narrower comparisons look at text styles, curves, durations, lengths or
 * role styles alone. Floats follow ordinary number rules throughout, so a NaN makes a theme
 * unequal even to itself, while negative zero equals zero. Each test changes one thing at a time,
 * so a failure points to the field that was ignored.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui::theme;

TEST(ThemeEquality, AThemeEqualsItselfUnlessItHoldsANaN) {
  const ThemeHandle same = std::make_shared<const Theme>();
  EXPECT_TRUE(theme_eq(same, same));
  EXPECT_TRUE(theme_eq(same, std::make_shared<const Theme>()));
  // Two null handles are equal, while a null and a real theme differ whichever side the null is
  // on.
  EXPECT_TRUE(theme_eq(nullptr, nullptr));
  EXPECT_FALSE(theme_eq(same, nullptr));
  EXPECT_FALSE(theme_eq(nullptr, same));

  auto odd = std::make_shared<Theme>();
  odd->palette[3][1] = std::numeric_limits<float>::quiet_NaN();
  const ThemeHandle with_nan = odd;
  // The same handle stands on both sides, so a shortcut that returned true for equal pointers
  // would break this.
  EXPECT_FALSE(theme_eq(with_nan, with_nan));
}

TEST(ThemeEquality, MapsFilledInAnotherOrderAreEqual) {
  auto a = std::make_shared<Theme>();
  auto b = std::make_shared<Theme>();
  a->named_sizes.emplace("one", FluidSize{1, 0, 0, 2});
  a->named_sizes.emplace("two", FluidSize{3, 0, 0, 4});
  b->named_sizes.emplace("two", FluidSize{3, 0, 0, 4});
  b->named_sizes.emplace("one", FluidSize{1, 0, 0, 2});
  a->role_fonts.emplace("body", RoleFont{"Inter", std::nullopt, 2});
  b->role_fonts.emplace("body", RoleFont{"Inter", std::nullopt, 2});
  EXPECT_TRUE(theme_eq(a, b));
  // The entry's family and weight still match; a change of the italic byte from 2 to 1 is enough
  // to make the themes differ.
  b->role_fonts["body"].italic = 1;
  EXPECT_FALSE(theme_eq(a, b));
}

TEST(ThemeEquality, EachFieldGroupTakesPart) {
  struct Case {
    const char* what;
    void (*change)(Theme&);
  };
  // Each change must move a field off its default, otherwise the themes stay equal and the case
  // fails. An empty name, for example, differs from the default of no name.
  const Case cases[] = {
      {"press table", [](Theme& t) { t.press_table[1] = PressTriple{1, 2, 3}; }},
      {"name absent vs empty", [](Theme& t) { t.name = ""; }},
      {"tail bytes", [](Theme& t) { t.tail_bytes[3] = 9; }},
      {"caption weight", [](Theme& t) { t.text_caption.weight = 400; }},
      {"exit curve", [](Theme& t) { t.curve_exit = vesk_ui::MotionCurve{vesk_ui::MotionCurve::Linear{}}; }},
      {"slow duration", [](Theme& t) { t.duration_slow = 321; }},
      {"base slot", [](Theme& t) { t.base_slots[2] = Rgba{}; }},
      {"base length", [](Theme& t) { t.base_length = ThemeLength::px(0.0f); }},
  };
  const ThemeHandle plain = std::make_shared<const Theme>();
  for (const Case& c : cases) {
    auto changed = std::make_shared<Theme>();
    c.change(*changed);
    EXPECT_FALSE(theme_eq(plain, changed)) << c.what;
  }
  Theme a, b;
  // A change in one group must show in that group's comparison and leave the others true, so
  // callers can tell which part of a theme moved.
  b.text_body.size = 18.0f;
  EXPECT_FALSE(text_styles_eq(a, b));
  EXPECT_TRUE(motion_curves_eq(a, b));
  EXPECT_TRUE(durations_eq(a, b));
  b.duration_fast = 0;
  EXPECT_FALSE(durations_eq(a, b));
  b.curve_enter = a.curve_exit;
  EXPECT_FALSE(motion_curves_eq(a, b));
  // Negative zero is a number equal to zero.
  b = a;
  // The values are equal as numbers though their bits differ, so a bytewise comparison of the
  // fields would fail here.
  b.radius_sm = -0.0f;
  a.radius_sm = 0.0f;
  EXPECT_TRUE(static_cast<const ThemeFields&>(a) == static_cast<const ThemeFields&>(b));
}

TEST(ThemeEquality, LengthsFollowNestingAndCompareTheMemberByte) {
  struct Case {
    ThemeLength a, b;
    bool equal;
  };
  // Kind, numbers and member byte all count. The same inner "md" under bytes 1 and 2 differs,
  // px(1) is not rem(1), and equal numbers relative to width and to height differ. The third case
  // differs only two levels down, which needs the comparison to recurse.
  const Case cases[] = {
      {ThemeLength::nested(ThemeLength::named("md"), 1), ThemeLength::nested(ThemeLength::named("md"), 1), true},
      {ThemeLength::nested(ThemeLength::named("md"), 1), ThemeLength::nested(ThemeLength::named("md"), 2), false},
      {ThemeLength::nested(ThemeLength::nested(ThemeLength::px(1), 0), 0),
       ThemeLength::nested(ThemeLength::nested(ThemeLength::px(2), 0), 0), false},
      {ThemeLength::px(1), ThemeLength::rem(1), false},
      {ThemeLength::px(std::nanf("")), ThemeLength::px(std::nanf("")), false},
      {ThemeLength{ThemeLength::ViewportWidth{{1, 2, 3, 4}}}, ThemeLength{ThemeLength::ViewportWidth{{1, 2, 3, 4}}}, true},
      {ThemeLength{ThemeLength::ViewportWidth{{1, 2, 3, 4}}}, ThemeLength{ThemeLength::ViewportHeight{{1, 2, 3, 4}}}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(theme_length_eq(cases[i].a, cases[i].b), cases[i].equal) << i;
}

TEST(ThemeEquality, RoleStylesCompareVariantsInOrder) {
  RoleStyle compact;
  compact.radius = 4.0f;
  RoleStyle expanded;
  expanded.radius = 9.0f;
  RoleStyle a;
  a.variants = {RoleVariant{SizeClass::Compact, compact}, RoleVariant{SizeClass::Expanded, expanded}};
  RoleStyle b;
  // The same two variants in reverse order: the list is compared position by position, so this is
  // a different style.
  b.variants = {RoleVariant{SizeClass::Expanded, expanded}, RoleVariant{SizeClass::Compact, compact}};
  EXPECT_TRUE(role_style_eq(a, a));
  EXPECT_FALSE(role_style_eq(a, b));

  auto with_a = std::make_shared<Theme>();
  auto with_b = std::make_shared<Theme>();
  with_a->role_styles.emplace("card", a);
  with_b->role_styles.emplace("card", a);
  EXPECT_TRUE(theme_eq(with_a, with_b));
  // The key stays the same and only the style behind it changes, so comparing the maps' keys would
  // not be enough.
  with_b->role_styles["card"] = b;
  EXPECT_FALSE(theme_eq(with_a, with_b));
}

}  // namespace
