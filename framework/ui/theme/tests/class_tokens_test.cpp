/*
 * Checks how a token name becomes a role style and how an extent becomes a number. A lookup tries
 * the theme's own role_styles first and then falls back to the built-in tokens, whose rows are
 * filled from the colours and spacing of the theme passed in. The extent cases need only a Theme,
 * because its viewport and spacing supply the inputs. No state is shared between the tests: each
 * builds its own Theme.
 */
#include <limits>

#include <gtest/gtest.h>

#include "framework/ui/theme/class_tokens.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::theme;

TEST(ClassTokens, LookupTrimsOnlyForTheBuiltIns) {
  Theme theme;
  RoleStyle own;
  own.radius = 3.0f;
  theme.role_styles.emplace("card", own);
  struct Case {
    const char* name;
    bool found;
    bool borrowed;
  };
  // The theme's own entry matches the exact string only, so "card" is borrowed from role_styles,
  // while " card" misses it, is trimmed and finds the built-in. Case counts on both paths: "Card"
  // finds nothing.
  for (const Case& c : {Case{"  card\n", true, false}, Case{"Card", false, false}, Case{"card", true, true},
                        Case{" card", true, false}, Case{"nothing", false, false}}) {
    const RoleStyleRef found = theme.lookup_class_token(c.name);
    EXPECT_EQ(static_cast<bool>(found), c.found) << c.name;
    EXPECT_EQ(found.is_borrowed(), c.borrowed) << c.name;
  }
  // The radius tells which of the two styles answered: 3 comes from the theme's own entry,
  // radius_lg from the built-in one.
  EXPECT_EQ(theme.lookup_class_token("card").get()->radius, 3.0f);
  EXPECT_EQ(theme.lookup_class_token(" card").get()->radius, theme.radius_lg);
}

TEST(ClassTokens, EveryKitRoleNamesABuiltInToken) {
  const Theme theme;
  // The cast from an index relies on the KitRole values running from 0 to kit_role_count - 1
  // without gaps.
  for (std::size_t i = 0; i < kit_role_count; ++i) {
    const auto name = kit_role_name(static_cast<KitRole>(i));
    EXPECT_TRUE(built_in_token(theme, name).has_value()) << name;
  }
  EXPECT_EQ(kit_role_name(KitRole::BtnPrimary), "btn-primary");
  EXPECT_EQ(kit_role_name(KitRole::Card), "card");
  EXPECT_EQ(kit_role_name(KitRole::Input), "input");
}

TEST(ClassTokens, BuiltInRows) {
  const Theme theme;
  const RoleStyle outline = *built_in_token(theme, "btn-outline");
  // An outline button carries no border in its role style, and its fill is fully transparent
  // rather than absent.
  EXPECT_FALSE(outline.border.has_value());
  EXPECT_EQ(outline.fill, (Rgba{0, 0, 0, 0}));
  ASSERT_TRUE(outline.states.has_value());
  EXPECT_EQ(outline.states->active->scale, 0.97f);

  const RoleStyle divider = *built_in_token(theme, "divider");
  EXPECT_EQ(divider.fill, theme.color(ColorRole::Outline));
  EXPECT_FALSE(divider.padding.has_value());
  EXPECT_EQ(divider.min_height, (ExtentSpec{ExtentSpec::Length{ThemeLength::px(1.0f)}}));

  const RoleStyle primary = *built_in_token(theme, "btn-primary");
  ASSERT_TRUE(primary.padding.has_value());
  EXPECT_EQ((*primary.padding)[0], ThemeLength::px(8.0f));   // top
  EXPECT_EQ((*primary.padding)[1], ThemeLength::px(16.0f));  // right
  EXPECT_EQ(primary.radius, 999.0f);
  EXPECT_EQ(primary.text_role->text(), "button");
  EXPECT_EQ(primary.min_height, (ExtentSpec{ExtentSpec::Length{ThemeLength::px(48.0f)}}));

  const RoleStyle card = *built_in_token(theme, "card");
  ASSERT_TRUE(card.border.has_value());
  EXPECT_EQ(card.border->color[3], 0.14f);
  ASSERT_TRUE(card.states.has_value());
  EXPECT_EQ(card.states->selected->fill, (Srgba{126.0f / 255, 194.0f / 255, 1.0f, 1.0f}));
  EXPECT_EQ(card.states->motion, DurationToken::Fast);
  EXPECT_FALSE(card.states->release.has_value());

  // Built from the theme asked.
  Theme roomy;
  // space_md feeds the card's padding, so raising it to 20 must show in the bottom side, index 2
  // of top, right, bottom, left.
  roomy.space_md = 20.0f;
  roomy.palette[static_cast<std::size_t>(ColorRole::Surface)] = Rgba{1, 1, 1, 1};
  const RoleStyle roomy_card = *built_in_token(roomy, "card");
  EXPECT_EQ((*roomy_card.padding)[2], ThemeLength::px(20.0f));
  EXPECT_EQ(roomy_card.fill, (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(built_in_token(theme, "tooltip")->fg, theme.color(ColorRole::OnSurface));
}

TEST(ClassTokens, ExtentResolution) {
  Theme theme;  // viewport height 800
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    ExtentSpec extent;
    ResolvedExtent expected;
  };
  // A fraction stays relative, flagged true. The others become pixels: 25 percent of 800 is 200. A
  // length paired with a viewport share gives the smaller: 500 against 400 gives 400, 100 against
  // 400 gives 100. A NaN length loses to the viewport share.
  const Case cases[] = {
      {ExtentSpec{ExtentSpec::Fraction{50.0f}}, {true, 50.0f}},
      {ExtentSpec{ExtentSpec::Length{ThemeLength::named("lg")}}, {false, 24.0f}},
      {ExtentSpec{ExtentSpec::ViewportPercent{25.0f}}, {false, 200.0f}},
      {ExtentSpec{ExtentSpec::LengthAndViewport{ThemeLength::px(500.0f), 50.0f}}, {false, 400.0f}},
      {ExtentSpec{ExtentSpec::LengthAndViewport{ThemeLength::px(100.0f), 50.0f}}, {false, 100.0f}},
      {ExtentSpec{ExtentSpec::LengthAndViewport{ThemeLength::px(nan), 50.0f}}, {false, 400.0f}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(theme.resolve_extent(cases[i].extent), cases[i].expected) << i;
}

}  // namespace
