// The built-in recipe: what a variant and a state give, read off the restyled element.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/ui/kit/kit_context.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui::kit {
namespace {

// These three helpers set one field and leave the others at their defaults, so a case shows the
// effect of that field alone.
RecipeState active(bool on) {
  RecipeState state;
  state.active = on;
  return state;
}

RecipeState with_progress(std::optional<float> progress) {
  RecipeState state;
  state.progress = progress;
  return state;
}

RecipeState disabled() {
  RecipeState state;
  state.disabled = true;
  return state;
}

// Styles a fresh box whose style starts empty, as the case for variant 11 confirms, so whatever a
// check reads was put there by the recipe.
Element restyled(std::uint8_t variant, const RecipeState& state) {
  return BuiltInRecipe().style(variant, state, Element::new_named(ElementKind{ElementKind::Box{}}, "part"));
}

std::optional<std::string> surface(const Style& style) { return style.surface(); }

TEST(BuiltInRecipe, VariantsAndStatesGiveTheirLooks) {
  // Read from the theme in force instead of written as a number; the check for the active variant
  // 9 captures it by value.
  const float size = theme::current_theme()->control_height;
  struct Case {
    const char* what;
    std::uint8_t variant;
    RecipeState state;
    std::function<void(const Style&)> check;
  };
  const Case cases[] = {
      {"1: skeleton, then radius 6", 1, {}, [](const Style& s) {
         EXPECT_EQ(surface(s), "skeleton");
         EXPECT_EQ(s.radius(), 6.0f);
       }},
      {"2: success metric", 2, {}, [](const Style& s) {
         EXPECT_EQ(surface(s), "metric");
         // Compares with the colour role and not with a resolved colour, so the check does not
         // depend on the theme's palette.
         EXPECT_EQ(s.background(), ColorValue::token(ColorRole::Success));
         EXPECT_EQ(s.radius(), 6.0f);
       }},
      {"3: info metric", 3, {}, [](const Style& s) {
         EXPECT_EQ(surface(s), "metric");
         EXPECT_EQ(s.background(), ColorValue::token(ColorRole::Info));
       }},
      {"4: warning metric", 4, {}, [](const Style& s) {
         EXPECT_EQ(surface(s), "metric");
         EXPECT_EQ(s.background(), ColorValue::token(ColorRole::Warning));
       }},
      {"9 active", 9, active(true), [size](const Style& s) {
         EXPECT_EQ(surface(s), "btn-secondary");
         EXPECT_EQ(s.height(), size);
       }},
      {"9 inactive", 9, active(false), [](const Style& s) { EXPECT_EQ(surface(s), "btn-ghost"); }},
      {"18: three quarters of the control size", 18, {}, [](const Style& s) {
         // Three quarters of a control size of 48: 48 × 0.75 = 36.
         EXPECT_EQ(s.min_height(), 36.0f);
         EXPECT_EQ(s.gap(), 4.0f);
       }},
      {"20 at 0.42", 20, with_progress(0.42f), [](const Style& s) {
         // A fatal check inside a lambda leaves that lambda only. It guards the dereference on the
         // next line, and the loop still goes on to the remaining cases.
         ASSERT_TRUE(s.basis_percent());
         // 0.42 becomes 42 per cent, compared with a tolerance because the float product need not
         // be exact. The cases after it fix the limits: 1.7 stops at 100, while missing progress
         // and NaN both give 0.
         EXPECT_FLOAT_EQ(*s.basis_percent(), 42.0f);
         EXPECT_EQ(surface(s), "metric");
         EXPECT_EQ(s.background(), ColorValue::token(ColorRole::Primary));
       }},
      {"20 past the end", 20, with_progress(1.7f), [](const Style& s) { EXPECT_EQ(s.basis_percent(), 100.0f); }},
      {"20 without progress", 20, with_progress(std::nullopt),
       [](const Style& s) { EXPECT_EQ(s.basis_percent(), 0.0f); }},
      {"20 with a NaN", 20, with_progress(std::numeric_limits<float>::quiet_NaN()),
       [](const Style& s) { EXPECT_EQ(s.basis_percent(), 0.0f); }},
      {"58 active", 58, active(true), [](const Style& s) {
         EXPECT_EQ(surface(s), "input");
         EXPECT_EQ(s.border_color(), ColorValue::token(ColorRole::Primary));
         EXPECT_EQ(s.border_width(), 2.0f);
       }},
      {"58 inactive", 58, active(false), [](const Style& s) {
         EXPECT_EQ(s.border_color(), ColorValue::token(ColorRole::Outline));
         EXPECT_EQ(s.border_width(), 1.0f);
       }},
      {"60 active", 60, active(true), [](const Style& s) {
         EXPECT_EQ(surface(s), "sheet");
         EXPECT_EQ(s.width(), 360.0f);
         EXPECT_EQ(s.z_index(), 41);
       }},
      {"60 inactive", 60, active(false), [](const Style& s) {
         EXPECT_EQ(s.min_height(), 160.0f);
         // The fixed width belongs to the active state; the inactive one leaves the property unset
         // instead of setting it to zero.
         EXPECT_EQ(s.width(), std::nullopt);
       }},
      {"11 changes nothing", 11, {}, [](const Style& s) { EXPECT_TRUE(s.empty()); }},
      {"disabled after the steps", 1, disabled(), [](const Style& s) {
         // Disabling adds to the variant's look and does not replace it: the opacity is halved and
         // the surface stays.
         EXPECT_EQ(s.opacity(), 0.5f);
         EXPECT_EQ(surface(s), "skeleton");
       }},
      {"disabled on a variant without steps", 11, disabled(), [](const Style& s) { EXPECT_EQ(s.opacity(), 0.5f); }},
      {"past the last variant only disabled applies", 87, disabled(), [](const Style& s) {
         EXPECT_EQ(s.opacity(), 0.5f);
         // Exactly one property, the opacity, so a variant number past the end adds nothing and is
         // not an error.
         EXPECT_EQ(s.size(), 1u);
       }},
  };
  for (const Case& c : cases) {
    // The checks run in lambdas shared by one loop, so without the trace a failure would not say
    // which case it belongs to.
    SCOPED_TRACE(c.what);
    c.check(restyled(c.variant, c.state).style);
  }
}

TEST(BuiltInRecipe, ATabCentresAFlexAndTheSwitchVisualIsTheThemesSwitch) {
  // Unlike the cases above, this one starts from a flex, because the tab variant is applied to a
  // flex container.
  Element tab = BuiltInRecipe().style(
      13, active(true),
      Element::new_named(ElementKind{ElementKind::Flex{Axis::Horizontal, Justify::Start, AlignItems::Stretch}}, "tab"));
  EXPECT_EQ(tab.style.flex(), 1.0f);
  EXPECT_EQ(tab.style.surface(), "tab-active");

  // Takes a name and no element: the recipe builds the visual itself, and `active` in the state
  // decides whether the switch is on.
  const Element visual = BuiltInRecipe().switch_visual("wifi.thumb", active(true));
  EXPECT_EQ(visual.name_text(), "wifi.thumb");
  // Gives null when the element is of another kind, so the fatal check has to come before `on` is
  // read.
  const auto* kind = std::get_if<ElementKind::Switch>(&visual.kind.value);
  ASSERT_NE(kind, nullptr);
  EXPECT_TRUE(kind->on);
  EXPECT_EQ(visual.style.surface(), "switch");
}

}  // namespace
}  // namespace vesk_ui::kit
