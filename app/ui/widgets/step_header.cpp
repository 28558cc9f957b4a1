/*
 * Draws the title and the row of step markers, with the subtitle beneath. `step_header` walks the
 * steps in order, placing a connector before each marker but the first, and `marker` and
 * `connector` choose their colours by comparing their position with `step`.
 */
#include "app/ui/widgets/step_header.h"

#include <utility>
#include <vector>

#include "app/ui/icons/icon_set.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/text_widgets.h"

namespace murmel_app::ui::widgets {
namespace {

using vesk_ui::Element;

// Positions count from 0 and the shown numbers from 1. With `step` 2, markers 0 and 1 get a check,
// marker 2 shows "3" in the background colour on the text colour, and marker 3 shows a muted "4".
Element marker(std::size_t index, std::size_t step, const view::WindowPalette& palette) {
  Element content = Element::default_element();
  view::Colour fill = palette.fill;
  const std::string number = std::to_string(index + 1);
  if (index < step) {
    fill = palette.accent;
    content = icons::icon(icons::CHECK, palette.on_accent, 12.0f);
  } else {
    fill = index == step ? palette.text : palette.fill;
    const view::Colour colour = index == step ? palette.background : palette.text_muted;
    content = Element::semibold(styled_text(number, view::CAPTION_TEXT, colour));
  }
  Element circle = view::center_box(std::move(content));
  circle = Element::height(Element::width(std::move(circle), 20.0f), 20.0f);
  return view::background(Element::radius(std::move(circle), 999.0f), fill);
}

// `next` is the marker the line leads to. With `step` 2, the lines to markers 1 and 2 take the
// accent and the one to marker 3 stays a hairline.
Element connector(std::size_t next, std::size_t step, const view::WindowPalette& palette) {
  Element line = Element::height(Element::width(Element::default_element(), 16.0f), 1.0f);
  return view::background(std::move(line), next <= step ? palette.accent : palette.hairline);
}

}  // namespace

// A `step` of 4 or more is not rejected: all markers are then checked and none stands out as
// current.
Element step_header(std::string title, std::string subtitle, std::size_t step, const view::WindowPalette& palette) {
  std::vector<Element> markers;
  for (std::size_t index = 0; index < WELCOME_STEP_COUNT; ++index) {
    if (index > 0) markers.push_back(connector(index, step, palette));
    markers.push_back(marker(index, step, palette));
  }
  std::vector<Element> top;
  top.push_back(Element::semibold(styled_text(std::move(title), view::TITLE_TEXT, palette.text)));
  top.push_back(Element::spacer());
  top.push_back(view::row(std::move(markers), 4.0f));

  std::vector<Element> parts;
  parts.push_back(view::row(std::move(top), 12.0f));
  parts.push_back(one_line(styled_text(std::move(subtitle), view::BODY_TEXT, palette.text_muted)));
  return column(std::move(parts), 4.0f);
}

}  // namespace murmel_app::ui::widgets
