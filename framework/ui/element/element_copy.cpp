#include <memory>
#include <utility>

#include "framework/ui/element/element.h"
#include "framework/ui/element/view_template.h"

namespace vesk_ui {

Element Element::clone_without_children() const {
  Element copy(kind);
  copy.scope = scope;
  copy.tag = tag;
  copy.name = name;
  copy.style = style;
  copy.binding = binding;
  copy.binding_kind = binding_kind;
  copy.layout_role = layout_role;
  copy.text = text;
  copy.handlers = handlers;
  copy.editor_rules = editor_rules;
  copy.interaction = interaction;
  if (class_bindings) copy.class_bindings = std::make_unique<ClassBindings>(*class_bindings);
  copy.order = order;
  copy.slot_origin = slot_origin;
  copy.wrapper_flag = wrapper_flag;
  copy.slot_marker = slot_marker;
  // The copy holds the same style list, so the hashes taken of it hold for the copy too.
  copy.kept_style = kept_style;
  return copy;
}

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
