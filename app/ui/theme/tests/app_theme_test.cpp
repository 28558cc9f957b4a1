/*
 * Checks the theme built from a window palette in three parts: the colour roles taken from the
 * palette, the roles it does not cover, and the sizes and text steps. The first and last run over
 * both the light and the dark palette. Expected values are written out as tables or taken from a
 * default-constructed theme, so a change to a mapping or a size has to be made here as well.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "app/ui/theme/app_theme.h"

namespace murmel_app::ui::theme {
namespace {

using vesk_ui::ColorRole;
using vesk_ui::theme::Rgba;
using vesk_ui::theme::Theme;
using view::Colour;
using view::WindowPalette;

// Repeats the conversion locally, because the one the theme code uses sits in an unnamed namespace
// and cannot be called from here.
Rgba rgba(const Colour& colour) { return Rgba{colour.r, colour.g, colour.b, colour.a}; }
Rgba role(const Theme& theme, ColorRole which) { return theme.palette[static_cast<std::size_t>(which)]; }

// A role can share its palette member with others: the background colour, for instance, must reach
// both Background and Sidebar.
TEST(AppThemeTest, EveryMappedRoleCarriesItsPaletteMember) {
  struct Case {
    ColorRole role;
    // A pointer to member names the colour without fixing the palette, so one table serves both
    // palettes.
    Colour WindowPalette::* member;
  };
  const Case cases[] = {
      {ColorRole::Background, &WindowPalette::background}, {ColorRole::Sidebar, &WindowPalette::background},
      {ColorRole::Surface, &WindowPalette::surface},       {ColorRole::SurfaceHigh, &WindowPalette::surface},
      {ColorRole::Popover, &WindowPalette::surface},       {ColorRole::OnSurface, &WindowPalette::text},
      {ColorRole::OnPopover, &WindowPalette::text},        {ColorRole::OnSidebar, &WindowPalette::text},
      {ColorRole::OnSurfaceVariant, &WindowPalette::text_muted},
      {ColorRole::Outline, &WindowPalette::hairline},      {ColorRole::SidebarBorder, &WindowPalette::hairline},
      {ColorRole::Muted, &WindowPalette::fill},            {ColorRole::Primary, &WindowPalette::accent},
      {ColorRole::Accent, &WindowPalette::accent},         {ColorRole::Ring, &WindowPalette::accent},
      {ColorRole::OnPrimary, &WindowPalette::on_accent},   {ColorRole::OnAccent, &WindowPalette::on_accent},
      {ColorRole::Danger, &WindowPalette::danger},         {ColorRole::Warning, &WindowPalette::warning},
  };
  for (const WindowPalette* palette : {&view::LIGHT_PALETTE, &view::DARK_PALETTE}) {
    const Theme theme = app_theme(*palette);
    for (const Case& c : cases) {
      EXPECT_EQ(role(theme, c.role), rgba(palette->*c.member))
          << "role " << static_cast<int>(c.role) << " dark " << int{palette->dark};
    }
  }
}

// Covers the roles that no palette member feeds. The dark theme is compared with the framework's
// defaults, the light one with literal colours.
TEST(AppThemeTest, TheDarkPaletteKeepsTheDefaultRolesAndTheLightOneHasItsOwnBase) {
  const Theme defaults;
  const Theme dark = app_theme(view::DARK_PALETTE);
  const Theme light = app_theme(view::LIGHT_PALETTE);
  EXPECT_EQ(dark.light, 0);
  EXPECT_EQ(light.light, 1);
  // These are the same six roles that the light base writes. One added there belongs in this list
  // and in the table below.
  for (const ColorRole unmapped : {ColorRole::Secondary, ColorRole::OnSecondary, ColorRole::OnDanger, ColorRole::Success,
                                   ColorRole::Info, ColorRole::Scrim}) {
    EXPECT_EQ(role(dark, unmapped), role(defaults, unmapped)) << static_cast<int>(unmapped);
  }
  struct Case {
    ColorRole role;
    Rgba value;
  };
  // Channels are given as fractions of 255, so 238 stands for about 0.933. Scrim is the one entry
  // that is not opaque, with an alpha of 0.6.
  const Case light_cases[] = {
      {ColorRole::Secondary, {238.0f / 255.0f, 242.0f / 255.0f, 248.0f / 255.0f, 1.0f}},
      {ColorRole::OnSecondary, {16.0f / 255.0f, 20.0f / 255.0f, 24.0f / 255.0f, 1.0f}},
      {ColorRole::OnDanger, {1.0f, 1.0f, 1.0f, 1.0f}},
      {ColorRole::Success, {25.0f / 255.0f, 123.0f / 255.0f, 75.0f / 255.0f, 1.0f}},
      {ColorRole::Info, {36.0f / 255.0f, 91.0f / 255.0f, 219.0f / 255.0f, 1.0f}},
      {ColorRole::Scrim, {0.0f, 0.0f, 0.0f, 0.6f}},
  };
  for (const Case& c : light_cases) EXPECT_EQ(role(light, c.role), c.value) << static_cast<int>(c.role);
}

// The sizes do not depend on the palette, so both runs use the same numbers.
TEST(AppThemeTest, SizesAndTextStepsAreTheWindowsOwnWhicheverBase) {
  for (const WindowPalette* palette : {&view::LIGHT_PALETTE, &view::DARK_PALETTE}) {
    const Theme theme = app_theme(*palette);
    EXPECT_EQ(theme.radius_sm, 4.0f);
    EXPECT_EQ(theme.radius_md, 6.0f);
    EXPECT_EQ(theme.radius_lg, 10.0f);
    EXPECT_EQ(theme.space_xs, 0.0f);
    EXPECT_EQ(theme.space_sm, 8.0f) << "the size after the four stays";
    EXPECT_EQ(theme.control_height, 28.0f);
    // Holds a pointer into `theme`, which outlives the table within one pass of the loop.
    struct Step {
      const vesk_ui::theme::TextStyle* style;
      float size;
      float tracking;
      std::uint16_t weight;
    };
    const Step steps[] = {{&theme.text_display, 30.0f, -0.02f, 600},
                          {&theme.text_app, 22.0f, -0.01f, 600},
                          {&theme.text_body, 13.0f, 0.0f, 600},
                          {&theme.text_label, 11.0f, 0.01f, 600},
                          {&theme.text_caption, 10.0f, 0.02f, 500}};
    for (const Step& step : steps) {
      EXPECT_EQ(step.style->size, step.size);
      EXPECT_EQ(step.style->tracking, step.tracking) << step.size;
      EXPECT_EQ(step.style->line_height, 1.35f) << step.size;
      EXPECT_EQ(step.style->weight, step.weight) << step.size;
    }
    // Everything else is the default theme's.
    Theme expected;
    // Colours and the light flag are copied from the result because the tests above check them.
    // The text styles are copied too, after their four set fields were checked in the loop. The
    // remaining assignments repeat the expected sizes, so the comparison fails when the theme
    // changes some further field, such as another spacing.
    expected.palette = theme.palette;
    expected.light = theme.light;
    expected.radius_sm = 4.0f;
    expected.radius_md = 6.0f;
    expected.radius_lg = 10.0f;
    expected.space_xs = 0.0f;
    expected.text_display = theme.text_display;
    expected.text_app = theme.text_app;
    expected.text_body = theme.text_body;
    expected.text_label = theme.text_label;
    expected.text_caption = theme.text_caption;
    expected.control_height = 28.0f;
    // The casts select the comparison of the `ThemeFields` base, which takes in its fields at once
    // instead of one by one.
    EXPECT_TRUE(static_cast<const vesk_ui::theme::ThemeFields&>(expected) ==
                static_cast<const vesk_ui::theme::ThemeFields&>(theme));
  }
}

}  // namespace
}  // namespace murmel_app::ui::theme
