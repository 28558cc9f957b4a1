/*
 * Checks what class_token_style and apply_class_token leave behind in an element. Most tests fill
 * a RoleStyle by hand, write it through the apply helper into a fresh element and read the
 * properties back; others start from a token or a kit role. Colours land as references to the
 * role's name, while lengths, text metrics and states land as plain values. The rounding helpers
 * and make_transition are also tested directly, since the writing step depends on their edge
 * cases.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "framework/ui/style/style.h"
#include "framework/ui/theme/class_tokens.h"
#include "framework/ui/theme/role_style_apply.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::theme;

Element box_element() { return Element(ElementKind{ElementKind::Box{}}); }

// Every role passes under the name "probe", so a colour property written through this helper must
// refer to "probe".
void apply(const RoleStyle& role, Element& element, const Theme& theme) {
  class_token_style(role, RoleId::owned("probe"), element, theme);
}

TEST(RoleStyleApply, CompactVariantAppliesBelowTheMediumBreakpoint) {
  RoleStyle role;
  role.radius = 10.0f;
  RoleStyle compact;
  compact.radius = 2.0f;
  role.variants.push_back(RoleVariant{SizeClass::Compact, compact});
  // The breakpoint is strict: 599.9 is still Compact and takes radius 2, while exactly 600 keeps
  // the base radius of 10.
  for (const auto& [width, radius] : {std::pair{599.9f, 2.0f}, std::pair{600.0f, 10.0f}, std::pair{1280.0f, 10.0f}}) {
    Theme theme;
    theme.viewport[0] = width;
    Element element = box_element();
    apply(role, element, theme);
    EXPECT_EQ(element.style.radius(), radius) << width;
  }
}

TEST(RoleStyleApply, OverflowDecidesClip) {
  struct Case {
    std::optional<Overflow> overflow;
    bool clip_before;
    bool clip_after;
  };
  // The first two cases start from the opposite clip value, so that a missing write would show.
  // With no overflow in the role, the clip must come out as it went in, whether true or false.
  for (const Case& c : {Case{Overflow::Hidden, false, true}, Case{Overflow::Visible, true, false},
                        Case{std::nullopt, true, true}, Case{std::nullopt, false, false}}) {
    RoleStyle role;
    role.overflow = c.overflow;
    Element element = box_element();
    element.style.set_clip(c.clip_before);
    apply(role, element, Theme{});
    EXPECT_EQ(element.style.clip(), c.clip_after);
    // An overflow that is present is also recorded beside the clip, so Visible remains
    // distinguishable from a role that says nothing.
    if (c.overflow) {
      EXPECT_EQ(element.style.prop_61().overflow, c.overflow);
    }
  }
}

TEST(RoleStyleApply, ButtonOnATextElementKeepsTheKindAndWritesTheRole) {
  const Theme theme;
  const RoleStyleRef found = theme.lookup_class_token("btn-primary");
  ASSERT_TRUE(found);
  Element element(ElementKind{ElementKind::Text{}});
  class_token_style(*found.get(), RoleId::owned("btn-primary"), element, theme);
  const Style& s = element.style;
  EXPECT_TRUE(std::holds_alternative<ElementKind::Text>(element.kind.value));
  // The background and foreground hold the role's name, not the theme's current colour, so a later
  // change of theme can still recolour the element.
  EXPECT_EQ(s.background(), ColorValue::surface_fill(RoleId::owned("btn-primary")));
  EXPECT_EQ(s.fg(), ColorValue::surface_text(RoleId::owned("btn-primary")));
  // The role lists top 8 and right 16, while Edges runs left, top, right, bottom, which gives 16,
  // 8, 16, 8.
  EXPECT_EQ(s.padding(), (Edges{16.0f, 8.0f, 16.0f, 8.0f}));
  EXPECT_EQ(s.radius(), 999.0f);
  ASSERT_TRUE(s.theme_role().has_value());
  EXPECT_EQ(s.theme_role()->text(), "button");
  // Size and weight come from the theme's text style for the role's text role, "button".
  EXPECT_EQ(s.font_size(), 16.0f);
  EXPECT_EQ(s.weight(), 600);
  ASSERT_TRUE(s.states().has_value());
  EXPECT_TRUE(s.states()->hoverable);
  EXPECT_TRUE(s.states()->focusable);
  EXPECT_TRUE(s.states()->pressable);
  EXPECT_FALSE(s.states()->disabled);
  // The role's states switch on the interaction flags only; their looks are not copied into the
  // element.
  EXPECT_FALSE(s.states()->look.has_value());
  ASSERT_TRUE(s.transition().has_value());
  EXPECT_EQ(s.transition()->name, "surface.state");

  Element own(ElementKind{ElementKind::Text{}});
  // A transition that the element already has wins over the role's "surface.state", so it must be
  // set before the role is applied for this to be tested.
  own.style.put<86>(Boxed<TransitionSpec>(make_transition("mine", MotionDuration{MotionDuration::Ms{5}},
                                                          EasingValue{EasingValue::Token{EasingToken::Standard}})));
  class_token_style(*found.get(), RoleId::owned("btn-primary"), own, theme);
  EXPECT_EQ(own.style.transition()->name, "mine");
}

TEST(RoleStyleApply, SelectedOnlyStatesAddNoInteraction) {
  RoleStyle role;
  role.states = SurfaceStates{};
  // A selected state is not an interaction, so no hover, focus or press flags are written. The
  // transition is still added, because the role has states at all.
  role.states->selected = SurfaceState{};
  Element element = box_element();
  apply(role, element, Theme{});
  EXPECT_FALSE(element.style.states().has_value());
  ASSERT_TRUE(element.style.transition().has_value());
  EXPECT_EQ(element.style.transition()->name, "surface.state");
}

TEST(RoleStyleApply, AbsentMarginSidesAreAutomatic) {
  RoleStyle role;
  // The role's order is top, right, bottom, left, so right and left are the absent sides. They
  // become a margin of 0 plus an automatic flag, which keeps them apart from a real margin of 0.
  role.margin = std::array<std::optional<ThemeLength>, 4>{ThemeLength::px(4.0f), std::nullopt, ThemeLength::px(6.0f),
                                                          std::nullopt};
  Element element = box_element();
  apply(role, element, Theme{});
  // Properties hold left, top, right, bottom.
  EXPECT_EQ(element.style.margin(), (Edges{0.0f, 4.0f, 0.0f, 6.0f}));
  const Sides automatic = element.style.prop_61().margin_auto;
  EXPECT_EQ(automatic, (Sides{.top = false, .right = true, .bottom = false, .left = true}));
}

TEST(RoleStyleApply, BorderSidesOnlyWhenNotAllFour) {
  struct Case {
    std::array<bool, 4> sides;
    std::optional<Sides> expected;
  };
  // Four true sides are the plain case and leave border_sides empty; a partial set is stored
  // explicitly. Width and colour are written either way.
  for (const Case& c : {Case{{true, true, true, true}, std::nullopt},
                        Case{{true, false, false, false}, Sides{.top = true}}}) {
    RoleStyle role;
    role.border = RoleBorder{c.sides, 1.0f, {}};
    Element element = box_element();
    apply(role, element, Theme{});
    EXPECT_EQ(element.style.prop_61().border_sides, c.expected);
    EXPECT_EQ(element.style.border_width(), 1.0f);
    EXPECT_EQ(element.style.border_color(), ColorValue::surface_border(RoleId::owned("probe")));
  }
}

TEST(RoleStyleApply, RoundingHalvesAwayFromZeroAndSaturates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float value;
    std::int32_t as_i32;
    std::uint32_t as_u32;
  };
  // Halves move away from zero, so 2.5 gives 3 and -0.5 gives -1. The unsigned version turns
  // negatives into 0. Values of 5e9 either way exceed the 32-bit ranges and stop at the nearest
  // limit instead of overflowing, and NaN becomes 0 before any conversion to an integer.
  for (const Case& c : {Case{2.5f, 3, 3}, Case{-2.5f, -3, 0}, Case{1.4f, 1, 1}, Case{-0.5f, -1, 0},
                        Case{nan, 0, 0}, Case{5e9f, std::numeric_limits<std::int32_t>::max(), 4294967295u},
                        Case{-5e9f, std::numeric_limits<std::int32_t>::min(), 0}}) {
    EXPECT_EQ(round_to_i32(c.value), c.as_i32) << c.value;
    EXPECT_EQ(round_to_u32(c.value), c.as_u32) << c.value;
  }
}

TEST(RoleStyleApply, InsetTrackingAndLeadingAreRounded) {
  RoleStyle role;
  role.edge_pin_inset = ThemeLength::px(2.5f);
  role.text_role = RoleId::owned("button");
  role.tracking = -0.0625f;       // -62.5 thousandths
  role.line_height = 1.2505f;     // 1250.5 thousandths, not exact: nearest wins
  Element element = box_element();
  apply(role, element, Theme{});
  // The half-pixel inset goes up from 2.5 to 3, and tracking of -62.5 thousandths goes away from
  // zero to -63.
  EXPECT_EQ(element.style.anchor().inset, 3u);
  EXPECT_EQ(element.style.anchor().code, 3);
  EXPECT_EQ(element.style.tracking(), -63);
  // The expected value repeats the float multiplication, since the product is not exactly 1250.5
  // and a literal would have to assume which way it falls.
  EXPECT_EQ(element.style.leading(), static_cast<std::uint32_t>(std::round(1.2505f * 1000.0f)));

  RoleStyle nan_role;
  nan_role.text_role = RoleId::owned("button");
  nan_role.tracking = std::numeric_limits<float>::quiet_NaN();
  // Leading is unsigned, so -3000 thousandths is held at 0 rather than wrapping to a huge number.
  nan_role.line_height = -3.0f;
  Element cleared = box_element();
  apply(nan_role, cleared, Theme{});
  EXPECT_EQ(cleared.style.tracking(), 0);
  EXPECT_EQ(cleared.style.leading(), 0u);
}

TEST(RoleStyleApply, FlexLayoutChangesOnlyContainerKinds) {
  RoleStyle role;
  role.layout.value = RoleLayout::Flex{Axis::Horizontal, true, Justify::Start, AlignItems::Center};
  Element container = box_element();
  apply(role, container, Theme{});
  // The assertion has to come first: std::get throws if the kind is not Flex.
  ASSERT_TRUE(std::holds_alternative<ElementKind::Flex>(container.kind.value));
  EXPECT_EQ(std::get<ElementKind::Flex>(container.kind.value).axis, Axis::Horizontal);
  EXPECT_TRUE(container.style.wrap());
  Element text(ElementKind{ElementKind::Text{}});
  apply(role, text, Theme{});
  EXPECT_TRUE(std::holds_alternative<ElementKind::Text>(text.kind.value));
  // On a Text element the whole layout is skipped, wrap included, and not just the change of kind.
  EXPECT_FALSE(text.style.wrap());
}

TEST(RoleStyleApply, MakeTransitionKeepsTheDefaultsBesideItsTiming) {
  const TransitionSpec spec = make_transition("surface.state", MotionDuration{MotionDuration::Token{DurationToken::Fast}},
                                              EasingValue{EasingValue::Token{EasingToken::Standard}});
  // The curve is left at its default here although the call passed Standard, so the two specs
  // match only if Standard is also what a default spec holds.
  TransitionSpec expected;
  expected.name = "surface.state";
  expected.duration = MotionDuration{MotionDuration::Token{DurationToken::Fast}};
  EXPECT_EQ(spec, expected);
}

TEST(RoleStyleApply, KitRoleRecordsTheSurfaceAndItsRole) {
  // The element is passed in and returned, so the result must be taken from the return value.
  Element element = Element::apply_kit_role(box_element(), KitRole::Card);
  ASSERT_TRUE(element.style.surface().has_value());
  EXPECT_EQ(*element.style.surface(), "card");
  ASSERT_TRUE(element.style.surface_role().has_value());
  EXPECT_EQ(element.style.surface_role()->text(), "card");
  EXPECT_EQ(element.style.background(), ColorValue::surface_fill(RoleId::owned("card")));
}

TEST(RoleStyleApply, UnknownTokenWritesOnlyTheSurface) {
  Element element = box_element();
  apply_class_token(element, "  no-such-token\n");
  // Exactly one property proves that a failed lookup writes no part of a look. The token is
  // recorded trimmed, without its leading spaces and newline.
  EXPECT_EQ(element.style.size(), 1u);
  ASSERT_TRUE(element.style.surface().has_value());
  EXPECT_EQ(*element.style.surface(), "no-such-token");
  EXPECT_FALSE(element.style.surface_role().has_value());
}

}  // namespace
