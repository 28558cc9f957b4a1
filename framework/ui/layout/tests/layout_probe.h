#pragma once
// A counting stand-in for the flex pass: places the element's children one below the other through
// the driver, so the cache, the direction and the style rules can be watched from outside.
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "framework/ui/layout/layout_direction.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/node_measures.h"

namespace vesk_ui::testing {

struct ProbePass {
  int calls = 0;
  std::vector<LayoutConstraint> constraints;  // what each call received after the prologue
  std::vector<std::uint8_t> directions;       // the thread's direction byte during each call
  // When set, the node gets this style instead of the element's.
  std::function<Style()> own_style;

  LayoutNode operator()(const PassRequest& request) {
    ++calls;
    constraints.push_back(request.constraint);
    directions.push_back(current_layout_direction());
    LayoutNode node;
    node.kind = request.element.kind;
    node.key = request.element.name;
    node.style = own_style ? own_style() : request.element.style;
    node.constraint = request.received;
    node.origin_x = request.x;
    node.origin_y = request.y;
    node.x0 = request.x + request.margin[0];
    node.y0 = request.y + request.margin[1];
    const float width = std::isfinite(request.constraint.max_width) ? request.constraint.max_width : 10.0f;
    float cursor = node.y0;
    for (const Element* child : order_children(request.element.children)) {
      LayoutNode laid = layout_dispatch(*child, child->style, request.theme, request.cache,
                                        LayoutConstraint{0.0f, width, 0.0f, 1000.0f}, node.x0, cursor);
      cursor = laid.y1 + 1.0f;
      node.children.push_back(std::move(laid));
    }
    node.x1 = node.x0 + width;
    node.y1 = std::fmax(cursor, node.y0 + 4.0f);
    mirror_children_rtl(node);
    return node;
  }
};

// Installs a probe for the flex pass on this thread while alive.
struct ProbeInstall {
  explicit ProbeInstall(ProbePass& probe)
      : install(LayoutPass::Flex, [&probe](const PassRequest& request) { return probe(request); }) {}
  ScopedLayoutPassOverride install;
};

inline Element box_with(std::vector<Element> children) {
  Element element = Element::new_element(ElementKind{ElementKind::Box{}}, "box");
  return Element::append_children(std::move(element), std::move(children));
}

}  // namespace vesk_ui::testing
