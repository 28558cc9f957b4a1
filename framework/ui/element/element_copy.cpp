/*
 * Copies an Element in two stages. The private-tag constructor takes over the plain fields and
 * five of the rare parts, and clone() builds on it, adding children recursively, a rebuilt
 * template instance and the shared mount reference.
 */
#include <memory>
#include <utility>

#include "framework/ui/element/element.h"
#include "framework/ui/element/view_template.h"

namespace vesk_ui {

Element::Element(const Element& source, WithoutChildren)
    : kind(source.kind),
      name(source.name),
      style(source.style),
      // The copy holds the same style list, so the hashes taken of it hold for the copy too.
      kept_style(source.kept_style),
      interaction(source.interaction),
      slot_origin(source.slot_origin),
      order(source.order),
      binding_kind(source.binding_kind),
      layout_role(source.layout_role),
      wrapper_flag(source.wrapper_flag),
      slot_marker(source.slot_marker),
      scope(source.scope),
      text(source.text) {
  const ElementExtras* rare = source.extras_if_any();
  // An element whose extras hold none of these five parts, for instance just a template instance,
  // gets no extras from this constructor.
  if (rare == nullptr ||
      (!rare->class_bindings && !rare->binding && !rare->handlers.any() && !rare->editor_rules && !rare->tag))
    return;
  ElementExtras& copy = extras_mut();
  // Bindings sit behind a unique_ptr, so the copy gets its own object and later edits to one
  // element do not show in the other.
  if (rare->class_bindings) copy.class_bindings = std::make_unique<ClassBindings>(*rare->class_bindings);
  copy.binding = rare->binding;
  copy.handlers = rare->handlers;
  copy.editor_rules = rare->editor_rules;
  copy.tag = rare->tag;
}

Element Element::clone_without_children() const { return Element(*this, WithoutChildren{}); }

Element Element::clone() const {
  Element copy = clone_without_children();
  copy.children.reserve(children.size());
  for (const Element& child : children) copy.children.push_back(child.clone());
  const std::unique_ptr<TemplateInstance>& source_instance = template_instance();
  if (source_instance) {
    auto instance = std::make_unique<TemplateInstance>();
    instance->slots.reserve(source_instance->slots.size());
    // Pushes one entry for each source slot, so slot positions are the same in the copy as in the
    // source.
    for (const SlotValue& slot : source_instance->slots) instance->slots.push_back(slot.clone_or_empty());
    instance->slot_bindings = source_instance->slot_bindings;
    instance->keys = source_instance->keys;
    instance->view = source_instance->view;
    copy.template_instance_mut() = std::move(instance);
  }
  // A shared mount reference is shared like every other shared record; the owned mounts are not.
  if (runtime_ref()) copy.runtime_ref_mut() = runtime_ref();
  return copy;
}

}  // namespace vesk_ui
