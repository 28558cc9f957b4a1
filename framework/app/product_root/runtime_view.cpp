/*
 * Wraps runtime slots and Runtime Views into ordinary elements and finds them again. A slot
 * travels in the element's runtime part and a view in a Leaf's widget, so each has its own lookup,
 * and both return null for other elements.
 */
#include "framework/app/product_root/runtime_view.h"

#include <utility>
#include <variant>

namespace vesk_app {

RuntimeSlot* runtime_slot_of(const vesk_ui::Element& element) {
  // dynamic_cast gives null for a null pointer as well as for another runtime type, so no separate
  // test is needed.
  return dynamic_cast<RuntimeSlot*>(element.runtime().get());
}

vesk_ui::Element runtime_slot_element(std::vector<std::shared_ptr<RuntimeDescriptor>> descriptors,
                                      std::string component) {
  vesk_ui::Element element = vesk_ui::Element::default_element();
  auto slot = std::make_unique<RuntimeSlot>();
  slot->descriptors = std::move(descriptors);
  slot->component = std::move(component);
  element.runtime_mut() = std::move(slot);
  return element;
}

// The value-initialised reply has kind 0 and `handled` false, which tells the caller that the
// input was not taken.
RuntimeViewReply RuntimeViewObject::handle_input(const RoutingToken&, const RuntimeViewInput&, const SurfaceProfile&,
                                                 std::uint64_t, std::uint64_t) {
  return {};
}

std::optional<std::string> RuntimeViewObject::end_input(const RoutingToken&) { return std::nullopt; }

void RuntimeViewObject::abort_input(const RoutingToken&) {}

vesk_identity::Id128 RuntimeViewPayload::type_id() const { return vesk_ui::widget_type_id<RuntimeViewPayload>(); }

void RuntimeViewPayload::describe(vesk_ui::WidgetDescription& description) const {
  description.role = vesk_ui::SemanticRole::GenericContainer;
}

RuntimeViewPayload* as_runtime_view(const vesk_ui::Element& element) {
  const auto* leaf = std::get_if<vesk_ui::ElementKind::Leaf>(&element.kind.value);
  if (leaf == nullptr || !leaf->widget) return nullptr;
  // This comparison is what makes the static_cast below valid; a widget of another type must not
  // get past it.
  if (leaf->widget->type_id() != vesk_ui::widget_type_id<RuntimeViewPayload>()) return nullptr;
  return static_cast<RuntimeViewPayload*>(leaf->widget.get());
}

vesk_ui::Element runtime_view_element(std::shared_ptr<RuntimeViewObject> view, std::string name) {
  vesk_ui::Element element(
      vesk_ui::ElementKind{vesk_ui::ElementKind::Leaf{std::make_shared<RuntimeViewPayload>(std::move(view))}});
  element.name = vesk_ui::make_shared_text(std::move(name));
  return element;
}

}  // namespace vesk_app
