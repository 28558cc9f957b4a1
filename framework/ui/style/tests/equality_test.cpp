/*
 * Builds pairs of style records that differ in one chosen respect and checks whether equality sees
 * it. Plain records go through their own operators, while surface states, interaction styles and
 * state motions go through named functions, some of which also take an absent side. The cases pin
 * down number comparison for floats, presence as part of an optional's value, the alternative as
 * part of a variant's value, and content rather than address for shared widgets.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "framework/ui/style/color_value.h"
#include "framework/ui/style/effect.h"
#include "framework/ui/style/element_kind.h"
#include "framework/ui/style/equality.h"
#include "framework/ui/style/records.h"
#include "framework/ui/style/tests/test_widget.h"
#include "framework/ui/tests/special_floats.h"

namespace {

using namespace vesk_ui;
using vesk_ui_test_floats::kNaN;

TEST(StyleEquality, FloatsCompareAsNumbers) {
  // Zero and negative zero have different bits but are equal as numbers, so a bytewise comparison
  // would fail here.
  EXPECT_EQ((Outline{0.0f, {}, 1.0f}), (Outline{-0.0f, {}, 1.0f}));
  const Outline with_nan{kNaN, {}, 1.0f};
  EXPECT_NE(with_nan, with_nan);
  SurfaceState look;
  look.scale = kNaN;
  // Both arguments are the same object, so a shortcut that answers true for equal addresses would
  // break this.
  EXPECT_FALSE(surface_state_eq(look, look));
  // A shared path holding NaN is unequal to itself even though both sides are one block.
  const VectorPath path({PathEl{PathEl::MoveTo{{kNaN, 0.0f}}}});
  const VectorPath copy = path;
  EXPECT_NE(path, copy);
}

TEST(StyleEquality, AbsentDiffersFromAPresentDefault) {
  BoxStyle absent;
  BoxStyle zero;
  // The field is now present and holds zero. Treating a missing value as zero would make the two
  // styles equal.
  zero.width_percent = 0.0f;
  EXPECT_NE(absent, zero);
  A11yState unnamed;
  A11yState empty_name;
  empty_name.controls = "";
  EXPECT_NE(unnamed, empty_name);
  FocusSpec focus;
  FocusSpec tabbed;
  tabbed.tab_index = 0;
  EXPECT_NE(focus, tabbed);
  EXPECT_EQ(BoxStyle{}, absent);
}

TEST(StyleEquality, SurfaceStatesAndInteractionStyles) {
  SurfaceStates near;
  near.source.value = StateSource::Ancestor{1};
  SurfaceStates far = near;
  EXPECT_TRUE(surface_states_eq(near, far));
  far.source.value = StateSource::Ancestor{2};
  EXPECT_FALSE(surface_states_eq(near, far));
  // A present value never equals a missing one here, while two missing ones are equal.
  EXPECT_FALSE(surface_states_eq(near, std::nullopt));
  EXPECT_TRUE(surface_states_eq(std::nullopt, std::nullopt));

  UiInteractionStyle a;
  a.hoverable = true;
  a.pressable = true;
  UiInteractionStyle b = a;
  EXPECT_TRUE(interaction_style_eq(a, b));
  b.disabled = true;
  EXPECT_FALSE(interaction_style_eq(a, b));
  // Start again from a, so that the look alone, and not the disabled flag set above, causes the
  // next inequality.
  b = a;
  b.look = SurfaceStates{};
  EXPECT_FALSE(interaction_style_eq(a, b));

  const std::optional<StateMotion> fast = StateMotion{MotionDuration{MotionDuration::Ms{120}}, {}};
  EXPECT_TRUE(state_motion_eq(fast, fast));
  EXPECT_FALSE(state_motion_eq(fast, StateMotion{}));
}

TEST(StyleEquality, VariantsListsAndNames) {
  const Shadow shadow{0.0f, 2.0f, 8.0f, Srgba{0, 0, 0, 0.25f}};
  // Both effects hold the same shadow, so only the alternative chosen tells them apart.
  EXPECT_NE(Effect{Effect::DropShadow{shadow}}, Effect{Effect::InnerShadow{shadow}});
  const std::vector<Effect> blur_then_glow{Effect{Effect::Blur{4}}, Effect{Effect::OpacityGroup{0.5f}}};
  const std::vector<Effect> glow_then_blur{Effect{Effect::OpacityGroup{0.5f}}, Effect{Effect::Blur{4}}};
  EXPECT_NE(blur_then_glow, glow_then_blur);
  EXPECT_EQ(RoleId::borrowed("card"), RoleId::owned("card"));
  EXPECT_NE(RoleId::borrowed("card"), RoleId::owned("Card"));
  EXPECT_EQ(ColorValue::surface_fill(RoleId::borrowed("card")), ColorValue::surface_fill(RoleId::owned("card")));
  EXPECT_NE(ColorValue::surface_fill(RoleId::borrowed("card")), ColorValue::surface_text(RoleId::borrowed("card")));
  // An unset colour is not the same as a fixed colour that holds the default Srgba.
  EXPECT_NE(ColorValue{}, ColorValue::fixed(Srgba{}));
  TransitionSpec spec;
  TransitionSpec other = spec;
  EXPECT_EQ(spec, other);
  other.further_u32 = 2;  // carried values count too
  EXPECT_NE(spec, other);
}

TEST(StyleEquality, LeafWidgetsCompareByContent) {
  using style_tests::FirstWidget;
  using style_tests::SecondWidget;
  const auto widget = std::make_shared<FirstWidget>("a");
  EXPECT_EQ(ElementKind{ElementKind::Leaf{widget}}, ElementKind{ElementKind::Leaf{widget}});
  EXPECT_EQ(ElementKind{ElementKind::Leaf{widget}}, ElementKind{ElementKind::Leaf{std::make_shared<FirstWidget>("a")}});
  EXPECT_NE(ElementKind{ElementKind::Leaf{widget}}, ElementKind{ElementKind::Leaf{std::make_shared<FirstWidget>("b")}});
  // The text is "a" on both sides, so the widget's type has to count as well as its content.
  EXPECT_NE(ElementKind{ElementKind::Leaf{widget}}, ElementKind{ElementKind::Leaf{std::make_shared<SecondWidget>("a")}});
  EXPECT_NE(ElementKind{ElementKind::Leaf{widget}}, ElementKind{ElementKind::Leaf{}});
}

}  // namespace
