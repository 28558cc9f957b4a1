/*
 * Expands a shared, read-only view template into real elements, filling its numbered slots from
 * one use's table. Expansion is recursive and depth first: a row's children are produced, the row
 * is built around them, its modifiers run, and the result joins the caller's list. The context is
 * passed by value but holds references, so the whole recursion draws on one slot table and the
 * first reader of a slot empties it for later ones.
 */
#include "framework/ui/element/view_template.h"

#include <fmt/format.h>

#include <utility>

#include "framework/base/fatal.h"

namespace vesk_ui {

SlotValue SlotValue::clone_or_empty() const {
  return std::visit(
      [](const auto& held) -> SlotValue {
        using T = std::decay_t<decltype(held)>;
        // The choice is made at compile time, so the copying branch is not compiled for these two;
        // Modify holds a move-only function and could not be copied there. An already empty slot
        // takes the other branch and stays empty.
        if constexpr (std::is_same_v<T, Children> || std::is_same_v<T, Modify>) {
          return SlotValue{};
        } else {
          return SlotValue{held};
        }
      },
      value);
}

namespace {

SlotValue take_slot(SlotTable& slots, std::uint16_t index) {
  if (index >= slots.size()) return SlotValue{};
  return slots[index].take();
}

// The kind-4 row: a Stack sharing the process-wide fill style, not a wrapper.
Element fill_stack(std::vector<Element> children) {
  Element element(ElementKind{ElementKind::Stack{}});
  element.style = Style::fill_preset();
  element.children = std::move(children);
  return element;
}

void apply_slot(Element& element, SlotValue value) {
  if (auto* name = std::get_if<SlotValue::Name>(&value.value)) {
    element.name = std::move(name->name);
  } else if (auto* press = std::get_if<SlotValue::Press>(&value.value)) {
    element = Element::on_press(std::move(element), std::move(press->handler));
  } else if (auto* binding = std::get_if<SlotValue::Class>(&value.value)) {
    if (!element.class_bindings()) element.class_bindings_mut() = std::make_unique<ClassBindings>();
    element.class_bindings()->push_back(std::move(binding->binding));
  } else if (auto* modify = std::get_if<SlotValue::Modify>(&value.value)) {
    if (modify->apply) modify->apply(element);
  }
  // Value variants and empty slots leave the element unchanged.
}

}  // namespace

void instantiate_template(TemplateContext context, std::uint16_t flag, std::uint16_t index, std::vector<Element>& out) {
  if (flag == 1) {
    // The slot is emptied even when it holds something other than Children, in which case nothing
    // is appended.
    SlotValue value = take_slot(context.slots, index);
    if (auto* children = std::get_if<SlotValue::Children>(&value.value)) {
      for (Element& element : children->elements) {
        element.slot_origin = SlotOrigin{1, index};
        out.push_back(std::move(element));
      }
    }
    return;
  }
  if (index >= context.view.rows.size()) {
    vesk::fatal(fmt::format("index out of bounds: the len is {} but the index is {}", context.view.rows.size(), index));
  }
  const TemplateRow& row = context.view.rows[index];
  std::vector<Element> children;
  // Children expand before this row reads its own slots: if a child and this row name the same
  // slot, the child gets the value and the row finds it empty.
  for (const TemplateRef& child : row.children) instantiate_template(context, child.flag, child.index, children);

  std::optional<Element> built;
  switch (row.kind) {
    case TemplateRow::Column:
      built = element_with_children(std::move(children));
      break;
    case TemplateRow::Row:
      built = row_with_children(std::move(children));
      break;
    case TemplateRow::Stack:
      built = fill_stack(std::move(children));
      break;
    default: {
      if (row.kind == TemplateRow::BuiltFromSlot) {
        // The value is taken before it is tested, so a Name or Press here is used up and the
        // result is a default element without a slot origin.
        SlotValue value = take_slot(context.slots, row.slot);
        if (value.is_value() && row.build_from_slot) {
          built = row.build_from_slot(std::move(value), context.slots);
          built->slot_origin = SlotOrigin{1, row.slot};
        } else {
          built = Element::default_element();
        }
      } else {
        built = row.build ? row.build() : Element::default_element();
      }
      for (Element& child : children) built->children.push_back(std::move(child));
      break;
    }
  }

  // Modifiers run in template order on the built element with its children attached; of two filled
  // Name slots the later one wins.
  for (const TemplateModifier& modifier : row.modifiers) {
    if (const auto* function = std::get_if<void (*)(Element&)>(&modifier.apply)) {
      if (*function) (*function)(*built);
    } else {
      apply_slot(*built, take_slot(context.slots, std::get<TemplateModifier::SlotRef>(modifier.apply).slot));
    }
  }
  out.push_back(std::move(*built));
}

Element instantiate_roots(TemplateContext context) {
  std::vector<Element> produced;
  // Every root is expanded, and uses up its slots, though one element is returned: roots yielding
  // a, then b and c, give c.
  for (const TemplateRef& root : context.view.roots) instantiate_template(context, root.flag, root.index, produced);
  if (produced.empty()) return Element::default_element();
  return std::move(produced.back());
}

std::vector<Element> collect_children(std::vector<std::optional<Element>> entries) {
  std::vector<Element> children;
  for (std::optional<Element>& entry : entries) {
    if (!entry) break;
    children.push_back(std::move(*entry));
  }
  return children;
}

}  // namespace vesk_ui
