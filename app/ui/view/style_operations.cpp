/*
 * Implements the styling and container helpers as functions that take an element by value and
 * return it, so calls nest and the element is moved through them. Most property changes go through
 * restyle, which does the fold and write-back in one place. The containers build on flex and fill
 * in the children afterwards.
 */
#include "app/ui/view/style_operations.h"

#include <cmath>
#include <utility>
#include <variant>

#include "framework/base/saturating.h"
#include "framework/ui/style/style_schema.h"

namespace murmel_app::ui::view {
namespace {

using vesk_ui::ComputedStyle;
using vesk_ui::Element;

// One fold, edit and write-back of the element's style.
template <class Edit>
Element restyle(Element element, Edit&& edit) {
  // Starting from all existing entries is what lets properties the edit does not touch survive the
  // write-back, so nested calls add up.
  ComputedStyle computed = ComputedStyle::from_style(element.style.entries());
  std::forward<Edit>(edit)(computed);
  element.style = vesk_ui::Style::new_style_arc(ComputedStyle::to_style(std::move(computed)));
  return element;
}

Element flex(vesk_ui::Axis axis, vesk_ui::Justify main, vesk_ui::AlignItems cross) {
  return Element(vesk_ui::ElementKind{vesk_ui::ElementKind::Flex{axis, main, cross}});
}

}  // namespace

std::uint32_t leading_per_mille(float size, float line_height) {
  // 18 over 13 gives 1384.6, stored as 1385. A size of 0 makes the ratio infinite, which
  // saturates, unless the line height is 0 too: that is NaN and gives 0.
  const float ratio = line_height / size * 1000.0f;
  return vesk::saturating_cast<std::uint32_t>(std::round(ratio));
}

Element gap(Element element, float gap) {
  return restyle(std::move(element), [gap](ComputedStyle& style) { style.gap = gap; });
}

Element background(Element element, Colour colour) {
  return Element::background_rgba(std::move(element), colour.r, colour.g, colour.b, colour.a);
}

Element border(Element element, Colour colour) {
  // Colour and width are set in one edit, so the style is folded and rebuilt once, not twice.
  return restyle(std::move(element), [colour](ComputedStyle& style) {
    style.border_color = vesk_ui::ColorValue::fixed(colour);
    style.border_width = 1.0f;
  });
}

Element padding(Element element, float horizontal, float vertical) {
  return restyle(std::move(element), [horizontal, vertical](ComputedStyle& style) {
    style.padding = vesk_ui::Edges{horizontal, vertical, horizontal, vertical};
  });
}

Element text_style(Element element, float size, float line_height, Colour colour) {
  return restyle(std::move(element), [size, line_height, colour](ComputedStyle& style) {
    style.font_size = size;
    // A text of a given size leaves its theme role: the host writes a role's type-scale size over
    // the element's own every frame, which would draw a caption, a body line and a title alike.
    style.theme_role = std::nullopt;
    style.leading = leading_per_mille(size, line_height);
    style.fg = vesk_ui::ColorValue::fixed(colour);
  });
}

Element text_style(Element element, TextStyle style, Colour colour) {
  return text_style(std::move(element), style.size, style.line_height, colour);
}

Element one_line(Element element) {
  // The line limit belongs to the text kind and not to the style, so it is set in place without a
  // restyle.
  if (auto* text = std::get_if<vesk_ui::ElementKind::Text>(&element.kind.value)) text->max_lines = 1;
  return element;
}

Element no_wrap(Element element) {
  // A style property, unlike the limit in one_line, so it is set whatever the element's kind.
  return restyle(std::move(element), [](ComputedStyle& style) { style.text.white_space = vesk_ui::WhiteSpace::NoWrap; });
}

Element row(std::vector<Element> children, float gap_between) {
  Element container = flex(vesk_ui::Axis::Horizontal, vesk_ui::Justify::Start, vesk_ui::AlignItems::Center);
  container.children = std::move(children);
  return gap(std::move(container), gap_between);
}

Element center_box(Element child) {
  Element container = flex(vesk_ui::Axis::Horizontal, vesk_ui::Justify::Center, vesk_ui::AlignItems::Center);
  container.children.push_back(std::move(child));
  return container;
}

Element stack(std::optional<Element> first, std::optional<Element> second, std::optional<Element> third,
              std::optional<Element> fourth) {
  // No gap is set here; a caller that wants space between the children wraps the result in gap().
  Element container = flex(vesk_ui::Axis::Vertical, vesk_ui::Justify::Start, vesk_ui::AlignItems::Stretch);
  // Walks pointers because the elements of an initializer list are const and could not be moved
  // from. A first and third child with no second give a container of two, with no empty place
  // between them.
  for (std::optional<Element>* child : {&first, &second, &third, &fourth}) {
    if (*child) container.children.push_back(std::move(**child));
  }
  return container;
}

}  // namespace murmel_app::ui::view
