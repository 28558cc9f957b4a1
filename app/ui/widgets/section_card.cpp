/*
 * Lays out settings rows and groups them into cards. `list_row` puts an optional leading element,
 * the texts and a trailing element side by side at one of two fixed heights. `section_card` takes
 * finished rows, puts hairlines between them and wraps the card in a column only when there is a
 * heading.
 */
#include "app/ui/widgets/section_card.h"

#include <utility>

#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/text_widgets.h"

namespace murmel_app::ui::widgets {

using vesk_ui::Element;

Element list_row(std::optional<Element> leading, std::string title, std::optional<std::string> subtitle,
                 Element trailing, const view::WindowPalette& palette) {
  const bool has_subtitle = subtitle.has_value();
  std::optional<Element> subtitle_text;
  if (subtitle) subtitle_text = one_line(caption(std::move(*subtitle), palette));
  Element texts = view::stack(one_line(styled_text(std::move(title), view::BODY_TEXT, palette.text)),
                              std::move(subtitle_text));
  texts = Element::flex_one(view::gap(std::move(texts), has_subtitle ? 2.0f : 0.0f));

  std::vector<Element> children;
  if (leading) children.push_back(std::move(*leading));
  children.push_back(std::move(texts));
  children.push_back(std::move(trailing));
  Element row = view::padding(view::row(std::move(children), 12.0f), 12.0f, 0.0f);
  // The height depends on the subtitle being given, not on its text: an empty string still makes
  // the row 56 high, none makes it 44.
  return Element::height(std::move(row), has_subtitle ? ROW_WITH_SUBTITLE_HEIGHT : ROW_HEIGHT);
}

Element section_card(std::optional<std::string> heading, std::vector<Element> rows, const view::WindowPalette& palette) {
  std::vector<Element> separated;
  for (Element& row : rows) {
    // A separator goes before each row but the first, so three rows give five children and no rows
    // an empty card.
    if (!separated.empty()) {
      Element separator = Element::height(Element::default_element(), 1.0f);
      separator = view::background(std::move(separator), palette.hairline);
      // The left margin of 12 equals the side padding in `list_row`, so the line starts where the
      // row's content does.
      separated.push_back(Element::margin(std::move(separator), vesk_ui::Edges{12.0f, 0.0f, 0.0f, 0.0f}));
    }
    separated.push_back(std::move(row));
  }
  Element card = column(std::move(separated), 0.0f);
  card = view::background(std::move(card), palette.surface);
  card = view::border(Element::radius(std::move(card), 10.0f), palette.hairline);
  card.style.set_clip(true);
  if (!heading) return card;

  Element title = Element::semibold(styled_text(std::move(*heading), view::SECTION_HEADING_TEXT, palette.text_muted));
  std::vector<Element> parts;
  parts.push_back(view::padding(std::move(title), 12.0f, 0.0f));
  parts.push_back(std::move(card));
  return column(std::move(parts), 8.0f);
}

}  // namespace murmel_app::ui::widgets
