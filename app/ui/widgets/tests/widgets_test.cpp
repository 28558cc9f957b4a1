/*
 * Builds widgets as element trees and compares their children, styles and texts with values taken
 * from a light or dark palette. Most checks read the tree directly and reach parts by child index,
 * so an extra wrapper or separator in a widget shifts what they look at. Where a real height
 * matters, the tree goes through testing::Layout first, and the result is read by node name or
 * from the root. Button actions are run through testing::press.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/shortcut_keys/key_texts.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/keycap_row.h"
#include "app/ui/widgets/section_card.h"
#include "app/ui/widgets/step_header.h"
#include "app/ui/widgets/tests/view_fixture.h"
#include "app/ui/widgets/text_widgets.h"

namespace murmel_app::ui::widgets {
namespace {

using testing::fixed_colour;
using testing::texts_of;
using view::Colour;
using view::DARK_PALETTE;
using view::LIGHT_PALETTE;
using vesk_ui::Element;

// Hands the layout a theme made from the light palette. The section card test uses it for a dark
// card too, which works because it reads nothing but a height from that layout.
vesk_ui::ThemeHandle light_theme() {
  return std::make_shared<const vesk_ui::theme::Theme>(theme::app_theme(LIGHT_PALETTE));
}

Element named(Element element, std::string name) { return Element::set_name_owned(std::move(element), std::move(name)); }

// Gives 0 for an element that is not a text, so a check for one line also fails cleanly when a
// widget puts another kind of element in that place.
std::uint32_t max_lines(const Element& element) {
  const auto* text = std::get_if<vesk_ui::ElementKind::Text>(&element.kind.value);
  return text != nullptr ? text->max_lines : 0;
}

// The row height depends on whether a subtitle was passed, not on whether it has characters, so a
// row keeps its height while its subtitle is empty.
TEST(ListRowTest, ARowIs44HighWithoutASubtitleAnd56WithOneEvenWhenEmpty) {
  struct Case {
    std::optional<std::string> subtitle;
    float height;
    float gap_under_title;
  };
  // The middle case tells the rule apart: an empty string must give 56 and a gap of 2 like
  // "Details", while nullopt gives 44 and no gap.
  const Case cases[] = {{std::nullopt, 44.0f, 0.0f}, {std::string(), 56.0f, 2.0f}, {std::string("Details"), 56.0f, 2.0f}};
  for (const Case& c : cases) {
    // The row is named so that layout.node can find it. The trailing element is a bare default
    // one, yet it still counts as a child.
    Element row = named(list_row(std::nullopt, "Sounds", c.subtitle, named(Element::default_element(), "trailing"),
                                 LIGHT_PALETTE),
                        "row");
    testing::Layout layout(row, light_theme());
    EXPECT_EQ(layout.node("row").height(), c.height) << c.subtitle.has_value();
    // Asserted, not expected, because the lines below index into the children and would read past
    // the end if one were absent.
    ASSERT_EQ(row.children.size(), 2u) << "no leading element: the texts and the trailing element";
    const Element& texts = row.children[0];
    EXPECT_EQ(texts.style.gap(), c.gap_under_title);
    // A flex of 1 lets the texts take the width that is left, which pushes the trailing element to
    // the end of the row.
    EXPECT_EQ(texts.style.flex(), 1.0f);
    ASSERT_EQ(texts.children.size(), c.subtitle ? 2u : 1u);
    EXPECT_EQ(max_lines(texts.children[0]), 1u);
    EXPECT_EQ(fixed_colour(texts.children[0].style.fg()), LIGHT_PALETTE.text);
    if (c.subtitle) {
      EXPECT_EQ(max_lines(texts.children[1]), 1u);
      EXPECT_EQ(fixed_colour(texts.children[1].style.fg()), LIGHT_PALETTE.text_muted);
    }
    EXPECT_EQ(row.style.padding(), (vesk_ui::Edges{12.0f, 0.0f, 12.0f, 0.0f}));
    EXPECT_EQ(row.style.gap(), 12.0f);
  }
  // A leading element goes in front, so the row has three children and the texts move from index 0
  // to index 1.
  const Element with_leading = list_row(Element::with_name("icon"), "Sounds", std::nullopt,
                                        Element::default_element(), LIGHT_PALETTE);
  ASSERT_EQ(with_leading.children.size(), 3u);
  EXPECT_EQ(with_leading.children[0].name_text(), "icon");
}

// A card of n rows has 2n - 1 children, rows at even indices and hairlines at odd ones: one row
// gives 1 child, three rows give 5 with lines at 1 and 3.
TEST(SectionCardTest, RowsAreSeparatedByIndentedHairlinesInsideAClippedCard) {
  const auto rows = [](std::size_t count) {
    std::vector<Element> out;
    for (std::size_t i = 0; i < count; ++i) {
      out.push_back(list_row(std::nullopt, "Row " + std::to_string(i), std::nullopt, Element::default_element(),
                             DARK_PALETTE));
    }
    return out;
  };
  const Element single = section_card(std::nullopt, rows(1), DARK_PALETTE);
  EXPECT_EQ(single.children.size(), 1u) << "one row has no separator";
  EXPECT_TRUE(single.style.clip());
  EXPECT_EQ(single.style.radius(), 10.0f);
  EXPECT_EQ(fixed_colour(single.style.background()), DARK_PALETTE.surface);
  EXPECT_EQ(fixed_colour(single.style.border_color()), DARK_PALETTE.hairline);

  const Element three = section_card(std::nullopt, rows(3), DARK_PALETTE);
  ASSERT_EQ(three.children.size(), 5u);
  for (const std::size_t separator : {std::size_t{1}, std::size_t{3}}) {
    const Element& line = three.children[separator];
    EXPECT_EQ(line.style.height(), vesk_ui::OptionalFloat(1.0f));
    EXPECT_EQ(fixed_colour(line.style.background()), DARK_PALETTE.hairline);
    // One edge alone is inset by 12, the same distance as the row padding, so the line starts
    // where the row's content does and runs on to the other side.
    EXPECT_EQ(line.style.margin(), (vesk_ui::Edges{12.0f, 0.0f, 0.0f, 0.0f}));
  }
  // Hairlines carry no text, so this list shows that the rows kept their order around them.
  EXPECT_EQ(texts_of(three), (std::vector<std::string>{"Row 0", "Row 1", "Row 2"}));

  // Without a heading the function returns the card itself. With one it returns a wrapper with the
  // heading at index 0 and the card at index 1, so style checks on the card would need the second
  // child.
  Element headed = named(section_card(std::string("General"), rows(2), DARK_PALETTE), "section");
  ASSERT_EQ(headed.children.size(), 2u);
  EXPECT_EQ(headed.style.gap(), 8.0f);
  const Element& heading = headed.children[0];
  EXPECT_EQ(texts_of(heading), std::vector<std::string>{"General"});
  EXPECT_EQ(heading.style.weight(), 600);
  EXPECT_EQ(heading.style.padding(), (vesk_ui::Edges{12.0f, 0.0f, 12.0f, 0.0f}));
  EXPECT_EQ(fixed_colour(heading.style.fg()), DARK_PALETTE.text_muted);
  testing::Layout layout(headed, light_theme());
  // Two rows of 44 and the hairline between them; the border is drawn inside the card.
  EXPECT_EQ(layout.root().children.at(1).height(), 44.0f + 1.0f + 44.0f);
}

TEST(KeycapRowTest, EachKeyIsOneCapNamedAsThePcKeyboardNamesIt) {
  const std::uint32_t keys[] = {key_value(murmel::NamedKey::RightOption), key_value(murmel::NamedKey::Space)};
  // Both language values must give the same cap texts. The value is widened to int in the message
  // because a uint8_t would print as a character.
  for (const std::uint8_t language : {std::uint8_t{0}, std::uint8_t{2}}) {
    const Element row = keycap_row(keys, language, LIGHT_PALETTE);
    EXPECT_EQ(texts_of(row), (std::vector<std::string>{"Right Alt", "Space"})) << int{language};
    ASSERT_EQ(row.children.size(), 2u);
    const Element& cap = row.children[0];
    EXPECT_EQ(cap.style.height(), vesk_ui::OptionalFloat(22.0f));
    EXPECT_EQ(cap.style.radius(), 4.0f);
    EXPECT_EQ(cap.style.prop_30(), 1.0f);
    // The cap's border is the hairline colour at twice its alpha, so 0.1 would become 0.2. The
    // expected value is not clamped at 1.
    Colour doubled = LIGHT_PALETTE.hairline;
    doubled.a *= 2.0f;
    EXPECT_EQ(fixed_colour(cap.style.border_color()), doubled);
  }
  // Named keys and plain key codes share one array of 32-bit values. The left Shift is expected
  // without its side, unlike the right Alt above, and 0x4b comes out as "K".
  const std::uint32_t left[] = {key_value(murmel::NamedKey::LeftShift), 0x4b};
  EXPECT_EQ(texts_of(keycap_row(left, 0, LIGHT_PALETTE)), (std::vector<std::string>{"Shift", "K"}));
}

// Four markers and three connectors alternate in one strip: the marker of step s is child 2s and
// the connector after it is child 2s + 1. Steps count from 0 while the markers show 1 to 4.
TEST(StepHeaderTest, MarkersAndConnectorsFollowTheCurrentStep) {
  // The strip is the third child of the header's first child. It is cloned because the header is a
  // local that ends with the lambda.
  const auto markers = [](std::size_t step) {
    Element header = step_header("Welcome", "Let's set up", step, LIGHT_PALETTE);
    return header.children.at(0).children.at(2).clone();
  };
  const auto is_icon = [](const Element& marker) {
    return std::holds_alternative<vesk_ui::ElementKind::Icon>(marker.children.at(0).kind.value);
  };
  const Element first = markers(0);
  ASSERT_EQ(first.children.size(), 7u);
  EXPECT_EQ(first.style.gap(), 4.0f);
  EXPECT_EQ(fixed_colour(first.children[0].style.background()), LIGHT_PALETTE.text) << "marker 1 is the current one";
  EXPECT_EQ(fixed_colour(first.children[0].children[0].style.fg()), LIGHT_PALETTE.background);
  for (const std::size_t later : {2u, 4u, 6u}) {
    EXPECT_EQ(fixed_colour(first.children[later].style.background()), LIGHT_PALETTE.fill) << later;
    EXPECT_EQ(fixed_colour(first.children[later].children[0].style.fg()), LIGHT_PALETTE.text_muted) << later;
  }
  for (const std::size_t line : {1u, 3u, 5u}) {
    EXPECT_EQ(fixed_colour(first.children[line].style.background()), LIGHT_PALETTE.hairline) << line;
    EXPECT_EQ(first.children[line].style.width(), vesk_ui::OptionalFloat(16.0f));
  }
  EXPECT_EQ(texts_of(first), (std::vector<std::string>{"1", "2", "3", "4"}));

  // At the last step the three earlier markers show an icon in place of their number, so "4" is
  // the one text left in the strip.
  const Element last = markers(3);
  for (const std::size_t done : {0u, 2u, 4u}) {
    EXPECT_EQ(fixed_colour(last.children[done].style.background()), LIGHT_PALETTE.accent) << done;
    EXPECT_TRUE(is_icon(last.children[done])) << done;
  }
  for (const std::size_t line : {1u, 3u, 5u}) {
    EXPECT_EQ(fixed_colour(last.children[line].style.background()), LIGHT_PALETTE.accent) << line;
  }
  EXPECT_EQ(fixed_colour(last.children[6].style.background()), LIGHT_PALETTE.text);
  EXPECT_EQ(texts_of(last), std::vector<std::string>{"4"});

  // A connector takes the accent once the step it leads to is reached: at step 1, child 1 is
  // coloured and child 3, which leads on to step 2, is still a hairline.
  const Element middle = markers(1);
  EXPECT_EQ(fixed_colour(middle.children[1].style.background()), LIGHT_PALETTE.accent) << "into the current step";
  EXPECT_EQ(fixed_colour(middle.children[3].style.background()), LIGHT_PALETTE.hairline);

  const Element header = step_header("Welcome", "Let's set up", 0, LIGHT_PALETTE);
  EXPECT_EQ(header.style.gap(), 4.0f);
  EXPECT_EQ(texts_of(header.children.at(1)), std::vector<std::string>{"Let's set up"});
  EXPECT_EQ(max_lines(header.children.at(1)), 1u);
}

TEST(ButtonTest, TheFourColouringsShareTheRecipeAndEveryPressCallsTheAction) {
  struct Case {
    ButtonColouring colouring;
    // Empty means the button must leave its background unset, which is checked separately from
    // having some transparent colour.
    std::optional<Colour> background;
    Colour label;
  };
  const Case cases[] = {
      {ButtonColouring::Primary, LIGHT_PALETTE.accent, LIGHT_PALETTE.on_accent},
      {ButtonColouring::Quiet, LIGHT_PALETTE.fill, LIGHT_PALETTE.text},
      {ButtonColouring::Plain, std::nullopt, view::accent_text_colour(LIGHT_PALETTE)},
      {ButtonColouring::Danger, LIGHT_PALETTE.danger, Colour{1.0f, 1.0f, 1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so the count starts at 0 for each colouring, and before the
    // button, so it outlives the action that refers to it.
    int presses = 0;
    const Element made =
        button("Sign in", std::string("account.sign-in"), press_action([&presses] { ++presses; }), c.colouring, LIGHT_PALETTE);
    const int which = static_cast<int>(c.colouring);
    EXPECT_EQ(made.name_text(), "account.sign-in");
    if (c.background) {
      EXPECT_EQ(fixed_colour(made.style.background()), *c.background) << which;
    } else {
      EXPECT_FALSE(made.style.background().is_set()) << which;
    }
    EXPECT_EQ(made.style.height(), vesk_ui::OptionalFloat(28.0f));
    EXPECT_EQ(made.style.radius(), 6.0f);
    EXPECT_EQ(made.style.padding(), (vesk_ui::Edges{12.0f, 0.0f, 12.0f, 0.0f}));
    EXPECT_EQ(made.style.role(), 4);
    EXPECT_EQ(made.style.label(), vesk_ui::OptionalText(std::string("Sign in")));
    const Element& label = made.children.at(0);
    EXPECT_EQ(fixed_colour(label.style.fg()), c.label) << which;
    EXPECT_EQ(label.style.weight(), 600);
    EXPECT_EQ(max_lines(label), 1u);
    // Pressed twice on the same element, since an action that was used up by its first call would
    // still pass with one press.
    testing::press(made);
    testing::press(made);
    EXPECT_EQ(presses, 2) << which;
  }
  // The shorthand must match the Quiet colouring, and it accepts a button without a name.
  const Element quiet = fill_button("Quit", std::nullopt, press_action([] {}), DARK_PALETTE);
  EXPECT_EQ(fixed_colour(quiet.style.background()), DARK_PALETTE.fill);
}

}  // namespace
}  // namespace murmel_app::ui::widgets
