/*
 * Reads the two type-erased pointers of an element's binding back as closures, then runs the
 * builder or packs both into a region. The Reactive kind vouches for the casts, since
 * static_pointer_cast checks nothing at run time.
 */
#include "framework/ui/element/reactive_binding.h"

#include <utility>

namespace vesk_ui {

std::shared_ptr<const TrackingClosure> tracking_of(const Element& element) {
  if (element.binding_kind != BindingKind::Reactive || !element.binding()) return nullptr;
  return std::static_pointer_cast<const TrackingClosure>(element.binding()->first);
}

std::shared_ptr<const ElementBuilder> builder_of(const Element& element) {
  if (element.binding_kind != BindingKind::Reactive || !element.binding()) return nullptr;
  return std::static_pointer_cast<const ElementBuilder>(element.binding()->second);
}

std::optional<Element> build_reactive(const Element& element) {
  const std::shared_ptr<const ElementBuilder> builder = builder_of(element);
  if (!builder) return std::nullopt;
  return (*builder)();
}

std::optional<RegionPart> take_reactive_region(Element& element) {
  std::shared_ptr<const TrackingClosure> tracking = tracking_of(element);
  std::shared_ptr<const ElementBuilder> builder = builder_of(element);
  if (!tracking || !builder) return std::nullopt;
  // Both closures are already held by the local pointers, so they outlive the reset. With the kind
  // cleared too, tracking_of and builder_of return null for this element.
  element.binding_mut().reset();
  element.binding_kind = BindingKind::None;
  return RegionPart{0, [tracking = std::move(tracking)] { (*tracking)(); },
                    [builder = std::move(builder)] { return (*builder)(); }};
}

}  // namespace vesk_ui
