#pragma once
// Reactive elements: an element whose binding slot holds a tracking closure and a builder. The
// tracking closure reads, inside the running computation, the Signals the element shows; the
// builder builds it. The runtime mounts such an element as a region of its own, so that it is
// built with the builder and rebuilt when a Signal the tracking closure read changes.
#include <functional>
#include <memory>
#include <optional>

#include "framework/ui/element/element.h"

namespace vesk_ui {

using TrackingClosure = std::function<void()>;
using ElementBuilder = std::function<Element()>;

// The two closures of a reactive element; null for any other element.
std::shared_ptr<const TrackingClosure> tracking_of(const Element& element);
std::shared_ptr<const ElementBuilder> builder_of(const Element& element);
// Runs the builder of a reactive element; none for any other element.
std::optional<Element> build_reactive(const Element& element);

// For the projection: takes the binding out of a reactive element that has both closures and
// gives the region that stands for it, tracked by the one and built by the other. The element
// keeps its name, style and handlers, which the region lends to what the builder builds; without
// its binding, what was built is not taken for reactive again. None, and the element untouched,
// for any other element.
std::optional<RegionPart> take_reactive_region(Element& element);

}  // namespace vesk_ui
