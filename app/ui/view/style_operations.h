#pragma once
// The style operations and layout containers every view builds with. Each operation takes an
// element and returns it restyled: the element's style is folded into its dense form, the named
// properties are set, and the result replaces the element's shared style (other holders of the
// old style keep theirs). Builders call each once per element while building, never per frame.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"

namespace murmel_app::ui::view {

// A text size with its line height, in points.
struct TextStyle {
  float size = 0.0f;
  float line_height = 0.0f;
};

// The semantic role of an element that acts as a button (SemanticRole::Button).
inline constexpr std::uint8_t BUTTON_ROLE = 4;

// The text styles the views repeat.
inline constexpr TextStyle CAPTION_TEXT{11.0f, 14.0f};          // captions and badges
inline constexpr TextStyle SECTION_HEADING_TEXT{13.0f, 16.0f};  // section headings
inline constexpr TextStyle BODY_TEXT{13.0f, 18.0f};             // body text and buttons
inline constexpr TextStyle TITLE_TEXT{22.0f, 28.0f};            // page titles

// The line height as thousandths of the size, the way the leading property stores it: computed in
// 32-bit floats, rounded half away from zero, then saturated into u32 (negative or NaN give 0, a
// size of 0 gives the largest value).
std::uint32_t leading_per_mille(float size, float line_height);

// The gap between a container's children.
vesk_ui::Element gap(vesk_ui::Element element, float gap);
// The element filled with `colour`.
vesk_ui::Element background(vesk_ui::Element element, Colour colour);
// A 1-point border in `colour`.
vesk_ui::Element border(vesk_ui::Element element, Colour colour);
// `horizontal` at the left and right edges, `vertical` at the top and bottom.
vesk_ui::Element padding(vesk_ui::Element element, float horizontal, float vertical);
// Font size, leading from the line height, and text colour.
vesk_ui::Element text_style(vesk_ui::Element element, float size, float line_height, Colour colour);
vesk_ui::Element text_style(vesk_ui::Element element, TextStyle style, Colour colour);

// A text element limited to one line; any other element is returned as it is.
vesk_ui::Element one_line(vesk_ui::Element element);
// A text that is never broken into lines, however little room it is given.
vesk_ui::Element no_wrap(vesk_ui::Element element);

// The children side by side, in order, centred vertically, `gap` apart.
vesk_ui::Element row(std::vector<vesk_ui::Element> children, float gap);
// The one child in the middle of the box on both axes.
vesk_ui::Element center_box(vesk_ui::Element child);
// The present children one below the other, each taking the full width; absent ones are skipped.
vesk_ui::Element stack(std::optional<vesk_ui::Element> first, std::optional<vesk_ui::Element> second = std::nullopt,
                       std::optional<vesk_ui::Element> third = std::nullopt,
                       std::optional<vesk_ui::Element> fourth = std::nullopt);

}  // namespace murmel_app::ui::view
