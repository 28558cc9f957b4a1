#include <memory>
#include <utility>

#include "framework/ui/element/element.h"
#include "framework/ui/element/view_template.h"

namespace vesk_ui {

Element::Element(const Element& source, WithoutChildren)
    : scope(source.scope),
      kind(source.kind),
      name(source.name),
      style(source.style),
      class_bindings(source.class_bindings ? std::make_unique<ClassBindings>(*source.class_bindings) : nullptr),
      binding(source.binding),
      binding_kind(source.binding_kind),
      layout_role(source.layout_role),
      text(source.text),
      handlers(source.handlers),
      editor_rules(source.editor_rules),
      interaction(source.interaction),
      tag(source.tag),
      slot_origin(source.slot_origin),
      order(source.order),
      wrapper_flag(source.wrapper_flag),
      slot_marker(source.slot_marker),
      // The copy holds the same style list, so the hashes taken of it hold for the copy too.
      kept_style(source.kept_style) {}

Element Element::clone_without_children() const { return Element(*this, WithoutChildren{}); }

Element Element::clone() const {
  Element copy = clone_without_children();
  copy.children.reserve(children.size());
  for (const Element& child : children) copy.children.push_back(child.clone());
  if (template_instance) {
    auto instance = std::make_unique<TemplateInstance>();
    instance->slots.reserve(template_instance->slots.size());
    for (const SlotValue& slot : template_instance->slots) instance->slots.push_back(slot.clone_or_empty());
    instance->slot_bindings = template_instance->slot_bindings;
    instance->keys = template_instance->keys;
    instance->view = template_instance->view;
    copy.template_instance = std::move(instance);
  }
  // A shared mount reference is shared like every other shared record; the owned mounts are not.
  copy.runtime_ref = runtime_ref;
  return copy;
}

}  // namespace vesk_ui
