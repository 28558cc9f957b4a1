/*
 * Small builders that return text elements and a vertical container. caption and bound_text both
 * go through styled_text, so a text gets its style and colour in one place.
 */
#include "app/ui/widgets/text_widgets.h"

#include <memory>
#include <utility>
#include <variant>

#include "framework/ui/kit/kit_context.h"

namespace murmel_app::ui::widgets {

using vesk_ui::Element;

Element styled_text(std::string text, view::TextStyle style, view::Colour colour) {
  return view::text_style(Element::text_element(std::move(text)), style, colour);
}

Element caption(std::string text, const view::WindowPalette& palette) {
  return styled_text(std::move(text), view::CAPTION_TEXT, palette.text_muted);
}

Element bound_text(vesk_ui::Signal<std::string> text, view::TextStyle style, view::Colour colour) {
  // The tracking closure reads the Signal; the builder reads it untracked, so only a change of the
  // text rebuilds the element.
  auto tracking = std::make_shared<const vesk_ui::kit::TrackingClosure>([text] { text.with([](const std::string&) {}); });
  // The style and colour are copied when the element is made and stay fixed; a later change of
  // palette needs a new bound_text. The text is read again at each build.
  auto builder = std::make_shared<const vesk_ui::kit::ElementBuilder>(
      [text, style, colour] { return styled_text(text.get_untracked(), style, colour); });
  return vesk_ui::kit::element_with_handlers(std::move(tracking), std::move(builder));
}

// Stretch is what gives the children the full width. The gap lies between children, so none is
// added before the first or after the last.
Element column(std::vector<Element> children, float gap) {
  Element container(vesk_ui::ElementKind{
      vesk_ui::ElementKind::Flex{vesk_ui::Axis::Vertical, vesk_ui::Justify::Start, vesk_ui::AlignItems::Stretch}});
  container.children = std::move(children);
  return view::gap(std::move(container), gap);
}

}  // namespace murmel_app::ui::widgets
