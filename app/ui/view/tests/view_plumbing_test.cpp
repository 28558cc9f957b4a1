/*
 * Checks the palettes, the style helpers, the level meter and the copying of a view context
 * against values written out by hand. Expected numbers are mostly repeated here instead of read
 * from the code under test, so a changed constant shows up as a failure. Small helpers unpack
 * colours, child texts and flex settings from an element, and give a stand-out or default value
 * when the element holds something else.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/ui/view/level_bars.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/view/view_context.h"
#include "app/ui/view/window_palette.h"

namespace murmel_app::ui::view {
namespace {

using vesk_ui::Element;

// One row of the expected table. The member pointer lets the same row read its field from both
// palettes; the colours are packed as 0xRRGGBB with the alpha kept apart.
struct PaletteCase {
  const char* member;
  Colour WindowPalette::* field;
  std::uint32_t light_rgb;
  float light_alpha;
  std::uint32_t dark_rgb;
  float dark_alpha;
};

// Compares exactly, without tolerance, so each channel has to be the float nearest to its byte
// over 255: 0xf6 is 246, and 246 / 255 is about 0.9647. A channel typed in as a rounded decimal
// would fail.
void expect_colour(const Colour& colour, std::uint32_t rgb, float alpha, const std::string& what) {
  EXPECT_EQ(colour.r, static_cast<float>((rgb >> 16) & 0xff) / 255.0f) << what;
  EXPECT_EQ(colour.g, static_cast<float>((rgb >> 8) & 0xff) / 255.0f) << what;
  EXPECT_EQ(colour.b, static_cast<float>(rgb & 0xff) / 255.0f) << what;
  EXPECT_EQ(colour.a, alpha) << what;
}

TEST(WindowPaletteTest, EveryColourIsItsEightBitValueOver255WithTheTablesAlpha) {
  const PaletteCase cases[] = {
      {"background", &WindowPalette::background, 0xf7f6f2, 1.0f, 0x16181d, 1.0f},
      {"surface", &WindowPalette::surface, 0xffffff, 1.0f, 0x1e2127, 1.0f},
      {"surface_sunken", &WindowPalette::surface_sunken, 0xeeede8, 1.0f, 0x1b1d22, 1.0f},
      {"text", &WindowPalette::text, 0x0b0d12, 1.0f, 0xececec, 1.0f},
      {"text_muted", &WindowPalette::text_muted, 0x0b0d12, 0.55f, 0xececec, 0.55f},
      {"hairline", &WindowPalette::hairline, 0x0b0d12, 0.08f, 0xf7f6f2, 0.10f},
      {"fill", &WindowPalette::fill, 0x0b0d12, 0.06f, 0xf7f6f2, 0.10f},
      {"fill_hover", &WindowPalette::fill_hover, 0x0b0d12, 0.07f, 0xf7f6f2, 0.09f},
      {"accent", &WindowPalette::accent, 0x00c2a8, 1.0f, 0x00c2a8, 1.0f},
      {"on_accent", &WindowPalette::on_accent, 0x0b0d12, 1.0f, 0x0b0d12, 1.0f},
      {"warning", &WindowPalette::warning, 0xc77800, 1.0f, 0xf5a524, 1.0f},
      {"danger", &WindowPalette::danger, 0xe5484d, 1.0f, 0xe5484d, 1.0f},
  };
  // The member name goes into the message with its palette, since a failure in the helper would
  // otherwise not tell which row it came from.
  for (const PaletteCase& c : cases) {
    expect_colour(LIGHT_PALETTE.*c.field, c.light_rgb, c.light_alpha, std::string("light ") + c.member);
    expect_colour(DARK_PALETTE.*c.field, c.dark_rgb, c.dark_alpha, std::string("dark ") + c.member);
  }
  EXPECT_EQ(LIGHT_PALETTE.dark, 0);
  EXPECT_EQ(DARK_PALETTE.dark, 1);
  // The table's four-digit values are roundings of the same colours.
  EXPECT_NEAR(LIGHT_PALETTE.background.g, 0.9647f, 5e-5f);
  // 0x27 is 39, and 39 / 255 is about 0.15294. The tolerance is half a unit of the fourth decimal,
  // just what rounding to four digits can lose.
  EXPECT_NEAR(DARK_PALETTE.surface.b, 0.1529f, 5e-5f);
}

// The light values are 128 / 255 for green and 111 / 255 for blue, against 194 and 168 in the
// accent itself.
TEST(WindowPaletteTest, AccentTextIsTheAccentWhenDarkAndADarkerOpaqueTealWhenLight) {
  EXPECT_EQ(accent_text_colour(DARK_PALETTE), DARK_PALETTE.accent);
  const Colour light = accent_text_colour(LIGHT_PALETTE);
  EXPECT_FLOAT_EQ(light.r, 0.0f);
  EXPECT_FLOAT_EQ(light.g, 0.5019608f);
  EXPECT_FLOAT_EQ(light.b, 0.4352941f);
  EXPECT_FLOAT_EQ(light.a, 1.0f);
}

// A value that is not fixed gives -1 in every channel, which no palette colour has, so the
// comparison fails cleanly instead of reading through a null pointer.
Colour fixed_colour(const vesk_ui::ColorValue& value) {
  const auto* fixed = std::get_if<vesk_ui::ColorValue::Fixed>(&value.value);
  return fixed != nullptr ? fixed->value : Colour{-1.0f, -1.0f, -1.0f, -1.0f};
}

TEST(StyleOperationsTest, TextStyleStoresSizeColourAndLeadingInThousandthsSaturated) {
  struct Case {
    float size;
    float line_height;
    std::uint32_t leading;
  };
  // 14 / 11 and 28 / 22 are the same ratio, about 1272.7 thousandths, so both give 1273. The last
  // three rows do not fit the unsigned result: 18 / 0 is infinite, 18 / -13 is about -1384.6, and
  // NaN stays NaN until the cast.
  const Case cases[] = {
      {13.0f, 18.0f, 1385},
      {11.0f, 14.0f, 1273},
      {22.0f, 28.0f, 1273},
      {13.0f, 16.0f, 1231},
      {0.0f, 18.0f, std::numeric_limits<std::uint32_t>::max()},
      {-13.0f, 18.0f, 0},
      {std::nanf(""), 18.0f, 0},
  };
  for (const Case& c : cases) {
    const Element styled = text_style(Element::text_element("a"), c.size, c.line_height, DARK_PALETTE.text);
    EXPECT_EQ(styled.style.leading(), c.leading) << c.size << "/" << c.line_height;
    // The bare function is checked beside the styled element, so a failure of the style check
    // alone points at the write-back in text_style.
    EXPECT_EQ(leading_per_mille(c.size, c.line_height), c.leading);
  }
  const Element body = text_style(Element::text_element("a"), BODY_TEXT, LIGHT_PALETTE.text_muted);
  EXPECT_EQ(body.style.font_size(), 13.0f);
  EXPECT_EQ(body.style.leading(), 1385u);
  EXPECT_EQ(fixed_colour(body.style.fg()), LIGHT_PALETTE.text_muted);
  EXPECT_EQ(leading_per_mille(CAPTION_TEXT.size, CAPTION_TEXT.line_height), 1273u);
  EXPECT_EQ(leading_per_mille(TITLE_TEXT.size, TITLE_TEXT.line_height), 1273u);
  EXPECT_EQ(SECTION_HEADING_TEXT.size, 13.0f);
  EXPECT_EQ(SECTION_HEADING_TEXT.line_height, 16.0f);
}

TEST(StyleOperationsTest, GapBorderAndPaddingSetTheirPropertiesAndKeepTheRest) {
  // The width is set first so that the test can see a property none of the three later operations
  // names come through all of them.
  const Element before = Element::width(Element::default_element(), 40.0f);
  // The clone is styled and the first element kept, so the last checks can show that restyling one
  // leaves the other's style alone.
  Element shared = before.clone();
  Element styled = padding(border(gap(std::move(shared), 12.0f), DARK_PALETTE.hairline), 16.0f, 4.0f);
  EXPECT_EQ(styled.style.gap(), 12.0f);
  EXPECT_EQ(fixed_colour(styled.style.border_color()), DARK_PALETTE.hairline);
  EXPECT_EQ(styled.style.border_width(), 1.0f);
  // The edges are in the order left, top, right, bottom, so the horizontal 16 comes first and
  // third.
  EXPECT_EQ(styled.style.padding(), (vesk_ui::Edges{16.0f, 4.0f, 16.0f, 4.0f}));
  EXPECT_EQ(styled.style.width(), std::optional<float>(40.0f));
  // The element the style was shared with keeps its own.
  EXPECT_EQ(before.style.gap(), 0.0f);
  EXPECT_EQ(before.style.padding(), (vesk_ui::Edges{}));
}

std::vector<std::string> child_texts(const Element& element) {
  std::vector<std::string> texts;
  for (const Element& child : element.children) {
    const auto* text = std::get_if<vesk_ui::ElementKind::Text>(&child.kind.value);
    // A child that is not a text still takes a place in the list, so a wrong kind shows up as "?"
    // and the count stays true.
    texts.push_back(text != nullptr ? text->value : "?");
  }
  return texts;
}

vesk_ui::ElementKind::Flex flex_of(const Element& element) {
  const auto* flex = std::get_if<vesk_ui::ElementKind::Flex>(&element.kind.value);
  return flex != nullptr ? *flex : vesk_ui::ElementKind::Flex{};
}

TEST(StyleOperationsTest, RowCenterBoxAndStackAreFlexContainersOverTheirChildrenInOrder) {
  std::vector<Element> items;
  // Pushed one at a time because building the vector from an initializer list would copy the
  // elements.
  items.push_back(Element::text_element("a"));
  items.push_back(Element::text_element("b"));
  const Element side_by_side = row(std::move(items), 6.0f);
  EXPECT_EQ(flex_of(side_by_side),
            (vesk_ui::ElementKind::Flex{vesk_ui::Axis::Horizontal, vesk_ui::Justify::Start, vesk_ui::AlignItems::Center}));
  EXPECT_EQ(side_by_side.style.gap(), 6.0f);
  EXPECT_EQ(child_texts(side_by_side), (std::vector<std::string>{"a", "b"}));

  const Element centred = center_box(Element::text_element("c"));
  EXPECT_EQ(flex_of(centred), (vesk_ui::ElementKind::Flex{vesk_ui::Axis::Horizontal, vesk_ui::Justify::Center,
                                                          vesk_ui::AlignItems::Center}));
  EXPECT_EQ(child_texts(centred), (std::vector<std::string>{"c"}));

  // The hole in the middle shows that absent children are dropped and the rest keep their order;
  // the fourth is absent by default.
  const Element column = stack(Element::text_element("1"), std::nullopt, Element::text_element("3"));
  EXPECT_EQ(flex_of(column), (vesk_ui::ElementKind::Flex{vesk_ui::Axis::Vertical, vesk_ui::Justify::Start,
                                                         vesk_ui::AlignItems::Stretch}));
  EXPECT_EQ(child_texts(column), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(child_texts(stack(Element::text_element("1"), Element::text_element("2"), Element::text_element("3"),
                              Element::text_element("4"))),
            (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(LevelBarsTest, HeightsAreWeightTimesTheHeldLevelTimes17Plus3) {
  // Written out again instead of read from LEVEL_BAR_WEIGHTS, so a change to that table fails
  // here.
  const float weights[] = {0.45f, 0.7f, 0.9f, 1.0f, 0.9f, 0.7f, 0.45f};
  struct Case {
    float level;
    float used;
  };
  // The second number is the level after it is held to 0..1: 2.5 counts as 1, while -0.3 and NaN
  // count as 0 and leave every bar at 3 points.
  const Case cases[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {2.5f, 1.0f}, {-0.3f, 0.0f}, {std::nanf(""), 0.0f}};
  for (const Case& c : cases) {
    const auto heights = bar_heights(c.level);
    for (std::size_t i = 0; i < heights.size(); ++i) {
      EXPECT_FLOAT_EQ(heights[i], weights[i] * c.used * 17.0f + 3.0f) << c.level << " bar " << i;
    }
  }
  // The middle bar has weight 1, so a full level gives 17 + 3 = 20, the tallest a bar can be.
  EXPECT_FLOAT_EQ(bar_heights(1.0f)[3], 20.0f);
  // An outer bar at a low level: 0.45 × 0.1 × 17 is 0.765, so the bar is 3.765 points high.
  EXPECT_FLOAT_EQ(bar_heights(0.1f)[0], 0.45f * 1.7f + 3.0f);
}

TEST(WelcomeViewContextTest, CopiesShareTheHandleAndTheStateSignal) {
  auto [sender, inbox] = service_inbox();
  UiHandle handle{sender, std::make_shared<state::SharedUiState>(), {}, {}, {}};
  state::UiState shown;
  shown.phase = state::OverlayPhase::Listening;
  const WelcomeViewContext context{handle, vesk_ui::Signal<state::UiState>(shown), 0, DARK_PALETTE, 2};
  const WelcomeViewContext copy = context;
  EXPECT_EQ(copy.ui_state, context.ui_state);
  EXPECT_EQ(copy.ui_state.get_untracked().phase, state::OverlayPhase::Listening);
  // Shared pointers compare by address, so this asks for the very same SharedUiState object and
  // not for one with equal contents.
  EXPECT_EQ(copy.handle.state, handle.state);
  EXPECT_EQ(copy.start_step, 0u);
  EXPECT_EQ(copy.palette.dark, 1);
  EXPECT_EQ(copy.language, 2);
}

}  // namespace
}  // namespace murmel_app::ui::view
