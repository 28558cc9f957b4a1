#pragma once
// What the container passes (flex, wrap, stack) share: children laid out at (0, 0) and moved into
// place afterwards, and the finished container node.
#include <cmath>
#include <vector>

#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

// A child laid out through the driver at (0, 0), under the container's theme and cache.
LayoutNode layout_child(const PassRequest& request, const Element& child, const Style& style,
                        LayoutConstraint constraint);
inline LayoutNode layout_child(const PassRequest& request, const Element& child, LayoutConstraint constraint) {
  return layout_child(request, child, child.style, constraint);
}

// `layout_child` of a child this pass measured, `measured` that measure's inputs: see
// `layout_dispatch_measured`.
LayoutNode layout_child_measured(const PassRequest& request, const Element& child, LayoutConstraint constraint,
                                 const LaidMeasure& measured);

// A node made straight in its place in a list, `nodes.emplace_back(MadeInPlace{make})`: the list
// converts it into the node `make` returns, which is then neither moved in nor torn down after
// (a compiler that did not make it in place would move it, as a push_back does).
template <class Make>
struct MadeInPlace {
  Make make;
  operator LayoutNode() const { return make(); }
};
template <class Make>
MadeInPlace(Make) -> MadeInPlace<Make>;

// The same read only for its size: see `measure_dispatch`.
StoredMeasure measure_child(const PassRequest& request, const Element& child, LayoutConstraint constraint,
                            const StyleReads* reads = nullptr);

// Moves a laid-out child with its subtree so that its margin box starts at (x, y).
void move_margin_box_to(LayoutNode& child, float x, float y);

// The container's own node: the element's kind, key and style, its border box at (x, y) past its
// margins with the given size, the children as given, then mirrored for a right-to-left direction.
LayoutNode container_node(const PassRequest& request, float width, float height, std::vector<LayoutNode> children);
// `container_node` of an element laid out with no children, from the parts of the request it reads:
// its border box `width` by `height` past `margin` from (x, y), recording `received`. Mirroring
// moves nothing.
LayoutNode childless_container_node(const Element& element, const LayoutConstraint& received, const Edges& margin,
                                    float x, float y, float width, float height);

}  // namespace vesk_ui
