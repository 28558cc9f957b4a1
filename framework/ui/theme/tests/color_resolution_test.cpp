/*
 * Checks how a stored ColorValue turns into an Rgba once a theme is supplied. A surface colour
 * holds a role name, not a colour, so the lookup happens at resolution and the same style can give
 * different results under different themes. Style::input_colors is covered as well, with its
 * fallbacks when the style sets no foreground or the theme chooses its own selection colours.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ui/style/style.h"
#include "framework/ui/theme/color_resolution.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::theme;

constexpr float u8(int v) { return static_cast<float>(v) / 255.0f; }

TEST(ColorResolution, ValuesAgainstTheBuiltInTheme) {
  const Theme theme;
  struct Case {
    const char* what;
    ColorValue value;
    Rgba expected;
  };
  // An unmatched role gives transparent for a fill but an opaque colour for text, so text stays
  // visible. A role that exists without a border, such as btn-primary, also resolves its border to
  // transparent.
  const Case cases[] = {
      {"fixed", ColorValue::fixed(Srgba{0.1f, 0.2f, 0.3f, 0.4f}), {0.1f, 0.2f, 0.3f, 0.4f}},
      {"token", ColorValue::token(ColorRole::Danger), {u8(230), u8(90), u8(90), 1.0f}},
      {"card fill", ColorValue::surface_fill(RoleId::borrowed("card")), {u8(18), u8(24), u8(38), 1.0f}},
      {"unmatched fill", ColorValue::surface_fill(RoleId::borrowed("nope")), {0, 0, 0, 0}},
      {"unmatched text", ColorValue::surface_text(RoleId::owned("nope")), {u8(238), u8(243), u8(251), 1.0f}},
      {"card border", ColorValue::surface_border(RoleId::borrowed("card")), {u8(140), u8(170), u8(220), 0.14f}},
      {"btn-primary border", ColorValue::surface_border(RoleId::borrowed("btn-primary")), {0, 0, 0, 0}},
      {"btn-primary text", ColorValue::surface_text(RoleId::borrowed("btn-primary")), {u8(7), u8(11), u8(20), 1.0f}},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_color_value(c.value, theme), c.expected) << c.what;
}

TEST(ColorResolution, RoleColoursIgnoreResponsiveVariants) {
  Theme theme;
  // A width of 300 falls in the Compact class, so the green variant would apply if colour
  // resolution looked at variants. The base fill, red, must win.
  theme.viewport[0] = 300.0f;
  RoleStyle base;
  base.fill = Rgba{1, 0, 0, 1};
  RoleStyle compact;
  compact.fill = Rgba{0, 1, 0, 1};
  base.variants.push_back(RoleVariant{SizeClass::Compact, compact});
  theme.role_styles.emplace("tile", base);
  EXPECT_EQ(resolve_color_value(ColorValue::surface_fill(RoleId::borrowed("tile")), theme), (Rgba{1, 0, 0, 1}));
}

TEST(ColorResolution, ReplacingCardRecoloursExistingStyles) {
  std::vector<Style> styles(3);
  // Each style keeps the name "card", which is why the loop below can resolve the same objects
  // against both themes without touching them.
  for (Style& style : styles) style.set_background(ColorValue::surface_fill(RoleId::borrowed("card")));
  Theme replaced;
  RoleStyle card;
  card.fill = Rgba{0.5f, 0.5f, 0.5f, 1.0f};
  replaced.role_styles.emplace("card", card);
  const Theme plain;
  for (const Style& style : styles) {
    EXPECT_EQ(resolve_color_value(style.background(), plain), plain.color(ColorRole::Surface));
    EXPECT_EQ(resolve_color_value(style.background(), replaced), card.fill);
  }
}

// Tells whether the property is really stored in the style, which a getter's return value alone
// may not reveal.
bool has(const Style& style, PropertyId id) { return Style::find(style.entries(), id).found; }

TEST(ColorResolution, InputColours) {
  const Theme theme;
  Style red;
  red.set_fg(ColorValue::fixed(Srgba{1, 0, 0, 0.5f}));
  ASSERT_FALSE(has(red, 14));
  const auto derived = red.input_colors(theme);
  EXPECT_EQ(derived[0], (Rgba{1, 0, 0, 0.5f}));
  // With a foreground set, the second colour is derived from it: the red stays and alpha drops
  // from 0.5 to 0.3. The third colour is the theme's Ring even so.
  EXPECT_EQ(derived[1], (Rgba{1, 0, 0, 0.3f}));
  EXPECT_EQ(derived[2], theme.color(ColorRole::Ring));

  const Style plain;
  const auto fallback = plain.input_colors(theme);
  EXPECT_EQ(fallback[0], theme.color(ColorRole::OnSurface));
  // Without a foreground, the second colour is a separate opaque one, not a faded copy of the
  // first.
  EXPECT_EQ(fallback[1], (Rgba{u8(147), u8(160), u8(181), 1.0f}));
  EXPECT_EQ(fallback[3], (Rgba{u8(126), u8(194), u8(255), 0.28f}));

  Theme chosen;
  // The first member stays empty; the second alone replaces the built-in colour in slot 3.
  chosen.selection_colors = SelectionColors{std::nullopt, Rgba{0.2f, 0.2f, 0.2f, 0.5f}};
  EXPECT_EQ(plain.input_colors(chosen)[3], (Rgba{0.2f, 0.2f, 0.2f, 0.5f}));
}

}  // namespace
