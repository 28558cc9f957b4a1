/*
 * Both makers take their elements by value and move them on, into the children of a new column or
 * into a vector.
 */
#include "framework/ui/kit/element_makers.h"

#include <utility>

namespace vesk_ui::kit {

Element box_with_two_children(Element first, Element second) {
  Element column = Element::new_element(
      ElementKind{ElementKind::Flex{Axis::Vertical, Justify::Start, AlignItems::Stretch}}, std::string());
  column = Element::child(std::move(column), std::move(first));
  return Element::child(std::move(column), std::move(second));
}

std::vector<Element> pair_to_children(std::optional<Element> first, std::optional<Element> second) {
  std::vector<Element> children;
  // An absent first gives an empty list even when second holds an element.
  if (!first) return children;
  children.push_back(std::move(*first));
  if (second) children.push_back(std::move(*second));
  return children;
}

}  // namespace vesk_ui::kit
