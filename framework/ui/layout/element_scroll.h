#pragma once
// Where the user has scrolled a surface's scroll containers to. The element tree says where a
// container starts (its kind's offset); the wheel, the keys and the scroll bar move it from there,
// and the surface keeps the position by container key from one layout to the next. A position
// belongs to the content it was scrolled over: when the container's first child changes key (a
// new page in the same container), or the tree asks for another starting offset, the container
// starts again from what the tree says.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

struct ElementScroll {
  float offset = 0.0f;
  // The kind's offset the tree asked for when the user took over.
  float asked = 0.0f;
  // The key of the container's first child.
  std::string content;
  bool operator==(const ElementScroll&) const = default;
};

using ElementScrolls = std::map<std::string, ElementScroll, std::less<>>;

// A laid-out Scroll node's position and how far it can go, in points.
struct ScrollExtent {
  float offset = 0.0f;
  float max_offset = 0.0f;
  float viewport_top = 0.0f;
  float viewport_bottom = 0.0f;
  bool operator==(const ScrollExtent&) const = default;
};

// For a Scroll node: its offset as laid out, and the content below its top (its top padding, its
// children and its bottom padding) less its height, at least 0.
std::optional<ScrollExtent> scroll_extent(const LayoutNode& node);

// Lays every kept position onto the laid-out roots: each keyed Scroll node's children move up by
// the kept offset (clamped to the content), and its kind carries the offset painting and the
// timelines read. Kept positions whose content changed are dropped; `skip` names a container the
// caller scrolls itself (the document).
void apply_element_scrolls(std::span<LayoutNode> roots, ElementScrolls& scrolls, std::string_view skip = {});

// The keyed Scroll nodes whose rectangle holds the point, innermost first.
std::vector<const LayoutNode*> scroll_containers_at(std::span<const LayoutNode> roots, float x, float y);

// The keyed Scroll nodes around the node keyed `key`, innermost first; empty when no node has it.
std::vector<const LayoutNode*> scroll_containers_around(std::span<const LayoutNode> roots, std::string_view key);

// Every keyed Scroll node, in tree order.
std::vector<const LayoutNode*> scroll_containers(std::span<const LayoutNode> roots);

// How far the container's content will move up at the next layout, for the positions kept since
// `node` was laid out (several wheel turns or keys can arrive between two layouts).
float pending_scroll_shift(const ElementScrolls& scrolls, const LayoutNode& node);

// Moves the container `node` (laid out) by `dy` points within its range; the next layout shows it.
// False when it cannot move that way (already at its end, or no finite, non-zero delta).
bool scroll_container_by(ElementScrolls& scrolls, const LayoutNode& node, float dy);

// Sets the container's position (clamped); false when that is where it will be.
bool scroll_container_to(ElementScrolls& scrolls, const LayoutNode& node, float offset);

// Scrolls the container just far enough that [top, bottom] (laid-out coordinates) shows, with
// `margin` points to spare where the viewport has room; the top wins when the span is taller than
// the viewport. False when it already shows.
bool scroll_span_into_view(ElementScrolls& scrolls, const LayoutNode& node, float top, float bottom, float margin);

// The scroll bar a container draws at its right edge when it overflows: the strip, and the thumb
// in it. `bar_width` is the bar's thickness.
struct ScrollBarGeometry {
  float x = 0.0f;
  float width = 0.0f;
  float track_top = 0.0f;
  float track_height = 0.0f;
  float thumb_top = 0.0f;
  float thumb_length = 0.0f;
  bool operator==(const ScrollBarGeometry&) const = default;
};
std::optional<ScrollBarGeometry> scroll_bar_geometry(const LayoutNode& node, float bar_width);

// The bar's thickness for a node whose box style asks for a scroll bar; none when it asks for none.
std::optional<float> scroll_bar_width(const LayoutNode& node);

// The offset a thumb dragged from `start_offset` by `pointer_dy` points puts the container at.
float offset_for_thumb_drag(const ScrollBarGeometry& bar, const ScrollExtent& extent, float start_offset,
                            float pointer_dy);

}  // namespace vesk_ui
