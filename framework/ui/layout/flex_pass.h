#pragma once
// The flex pass: one line of children along an axis, grown, justified and aligned across; and, for
// a row whose style sets `wrap`, the wrap mode that breaks its children into lines.
#include <array>
#include <vector>

#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

// What both modes derive from the container before laying anything out.
struct FlexContent {
  ContainerParams::Flex params;
  float max_width = 0.0f;   // W: the widest the content box may be
  float max_height = 0.0f;  // H
  float min_width = 0.0f;
  float min_height = 0.0f;
  float gap = 0.0f;  // never negative
  std::vector<const Element*> children;  // the flow children in their visual order
  // Each flow child's style reads, child for child: the order was read from them, and the line
  // reads them again.
  std::vector<const StyleReads*> reads;
};

FlexContent flex_content(const PassRequest& request);

// The border-box extent a single line takes along one side, `content` long with its padding
// `before` and `after`, within the side's bounds: the maximum itself when they are tight.
// Inline: the driver sizes every box with nothing in it by it, twice per call.
inline float flex_line_extent(float content, float before, float after, float min, float max) {
  return min != max ? clamp_extent(content + before + after, min, max) : max;
}

// Whether the flex pass lays the element out as one line with nothing in it: no children at all,
// and not a wrapping row. Such a node reads nothing of its constraint but its two line extents.
// Inline: the driver asks it at every call of the flex pass's kinds.
inline bool is_empty_flex_line(const Element& element, const ContainerParams& params) {
  if (!element.children.empty()) return false;
  const auto* flex = std::get_if<ContainerParams::Flex>(&params.value);
  return flex != nullptr && !(flex->axis == Axis::Horizontal && flex->wrap);
}
// Those two extents, width and height: the line's padding within the constraint's bounds.
inline std::array<float, 2> empty_flex_line_size(const Edges& padding, const LayoutConstraint& constraint) {
  return {flex_line_extent(0.0f, padding[0], padding[2], constraint.min_width, constraint.max_width),
          flex_line_extent(0.0f, padding[1], padding[3], constraint.min_height, constraint.max_height)};
}
// The node the flex pass makes of a line with nothing in its flow, without the steps that would
// measure, place and total nothing.
LayoutNode empty_flex_line_node(const PassRequest& request);

// Runs the mode the parameters ask for.
LayoutNode layout_flex(const PassRequest& request);
LayoutNode layout_wrap(const PassRequest& request, const FlexContent& content);

}  // namespace vesk_ui
