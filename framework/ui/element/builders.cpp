// The constructors and fluent setters of elements that live with the style code. Each setter
// writes only when the value changes, so a view rebuilt with the same numbers never copies a style.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <utility>

#include "framework/ui/element/element.h"
#include "framework/ui/element/name_table.h"
#include "framework/ui/style/same_bits.h"
#include "framework/ui/style/text_input_identity.h"

namespace vesk_ui {
namespace {

constexpr std::uint32_t kTextMaxLines = 32;

}  // namespace

Element Element::new_element(ElementKind kind, std::string name) {
  Element element(std::move(kind));
  element.name = element_name_owned(std::move(name));
  // Starting on the shared empty style is what lets with_theme_role give a fresh text element the
  // cached style of its role.
  element.style = Style::shared_empty();
  return element;
}

Element Element::new_named(ElementKind kind, std::string_view name) {
  return new_element(std::move(kind), std::string(name));
}

Element Element::text_element(std::string text) {
  return with_theme_role(new_element(ElementKind{ElementKind::Text{std::move(text), kTextMaxLines}}, std::string()),
                         TextRoleIndex::Body);
}

Element Element::text_named(std::string_view name, std::string text) {
  return with_theme_role(new_named(ElementKind{ElementKind::Text{std::move(text), kTextMaxLines}}, name),
                         TextRoleIndex::Body);
}

Element Element::icon(std::string_view name, std::string_view icon_name) {
  Element element = new_named(ElementKind{ElementKind::Icon{std::string(icon_name)}}, name);
  // Replaces the whole style, so it comes before any other setter. A shared list is never written,
  // so a later width(element, 32) changes this icon alone.
  element.style = Style::icon_preset();
  return element;
}

Element Element::width(Element element, float value) {
  element.style.update_width(value);
  return element;
}

Element Element::height(Element element, float value) {
  const OptionalFloat& current = element.style.height();
  // Compared by bits: an unset height is always written, 0.0 replaces -0.0, and a NaN with the
  // same bits counts as unchanged.
  if (!current || !same_bits(*current, value)) element.style.set_height(value);
  return element;
}

Element Element::role(Element element, std::uint8_t role) {
  // An absent entry reads as 255, so asking for 255 on an element without a role writes nothing.
  if (element.style.role() != role) element.style.put<70>(role);
  return element;
}

Element Element::label(Element element, std::optional<std::string> label) {
  element.style.update_label(std::move(label));
  return element;
}

Element Element::live(Element element, std::string_view politeness) {
  const OptionalText& current = element.style.live();
  if (!current || *current != politeness) element.style.put<66>(std::string(politeness));
  return element;
}

Element Element::child(Element element, Element child) {
  // Taken before the move, so the hashes travel into the tree inside the child.
  kept_style_hashes(child);
  if (element.children.capacity() == 0) element.children.reserve(1);
  element.children.push_back(std::move(child));
  return element;
}

Element Element::append_children(Element element, std::vector<Element> children) {
  for (const Element& child : children) kept_style_hashes(child);
  // Tests capacity, not size: a list that was emptied but kept its storage takes the insert path
  // below, and only one without storage adopts the incoming vector.
  if (element.children.capacity() == 0) {
    element.children = std::move(children);
    return element;
  }
  // Elements cannot be copied, so the range has to be inserted through move iterators.
  element.children.insert(element.children.end(), std::make_move_iterator(children.begin()),
                          std::make_move_iterator(children.end()));
  return element;
}

// Only alpha is held to its range: 1.5 becomes 1 and -0.2 becomes 0, while r, g and b are stored
// as given.
Element Element::background_rgba(Element element, float r, float g, float b, float a) {
  // std::clamp passes a NaN through, as the colour's readers expect.
  element.style.update_background(ColorValue::fixed(Srgba{r, g, b, std::clamp(a, 0.0f, 1.0f)}));
  return element;
}

Element Element::background_token(Element element, ColorRole role) {
  element.style.update_background(ColorValue::token(role));
  return element;
}

// Compares type ids instead of casting and returns the widget as its base type, sharing ownership
// with the element. A kind other than Leaf, a Leaf without a widget and a widget of another type
// all give nullptr.
std::shared_ptr<CustomWidget> Element::downcast_payload(const Element& element) {
  const auto* leaf = std::get_if<ElementKind::Leaf>(&element.kind.value);
  if (leaf == nullptr || !leaf->widget) return nullptr;
  if (leaf->widget->type_id() != widget_type_id<TextInput>()) return nullptr;
  return leaf->widget;
}

}  // namespace vesk_ui
