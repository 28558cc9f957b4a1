#include "framework/ui/layout/element_scroll.h"

#include <algorithm>
#include <cmath>

#include "framework/ui/layout/layout_constraint.h"

namespace vesk_ui {
namespace {

const ElementKind::Scroll* scroll_kind_of(const LayoutNode& node) {
  return std::get_if<ElementKind::Scroll>(&node.kind.value);
}

bool keyed_scroll_container(const LayoutNode& node) {
  return scroll_kind_of(node) != nullptr && !text_of(node.key).empty();
}

std::string first_child_key(const LayoutNode& node) {
  return node.children.empty() ? std::string() : std::string(text_of(node.children.front().key));
}

// The lowest child edge as it would lie at offset 0.
float unscrolled_content_bottom(const LayoutNode& node, float offset) {
  float bottom = node.y0;
  for (const LayoutNode& child : node.children) bottom = std::fmax(bottom, child.y1 + offset);
  return bottom;
}

float clamp_scroll_offset(float offset, float max_offset) {
  if (!std::isfinite(offset)) return 0.0f;
  return std::clamp(offset, 0.0f, std::fmax(max_offset, 0.0f));
}

void apply_to_node(LayoutNode& node, ElementScrolls& scrolls, std::string_view skip) {
  if (auto* scroll = std::get_if<ElementKind::Scroll>(&node.kind.value);
      scroll != nullptr && !text_of(node.key).empty() && text_of(node.key) != skip) {
    if (const auto kept = scrolls.find(text_of(node.key)); kept != scrolls.end()) {
      if (kept->second.asked != scroll->offset_y || kept->second.content != first_child_key(node)) {
        scrolls.erase(kept);
      } else if (const std::optional<ScrollExtent> extent = scroll_extent(node)) {
        const float target = clamp_scroll_offset(kept->second.offset, extent->max_offset);
        const float shift = target - extent->offset;
        for (LayoutNode& child : node.children) child.offset_subtree(0.0f, -shift);
        scroll->offset_y = target;
        kept->second.offset = target;
      }
    }
  }
  for (LayoutNode& child : node.children) apply_to_node(child, scrolls, skip);
}

bool holds_point(const LayoutNode& node, float x, float y) {
  return node.x0 <= x && x < node.x1 && node.y0 <= y && y < node.y1;
}

void containers_at(const LayoutNode& node, float x, float y, std::vector<const LayoutNode*>& out) {
  const bool scroll = keyed_scroll_container(node);
  // A container clips its content: what lies outside its viewport is not under the point.
  if (scroll && !holds_point(node, x, y)) return;
  if (scroll) out.push_back(&node);
  for (const LayoutNode& child : node.children) containers_at(child, x, y, out);
}

bool containers_to(const LayoutNode& node, std::string_view key, std::vector<const LayoutNode*>& out) {
  if (text_of(node.key) == key) return true;
  for (const LayoutNode& child : node.children) {
    if (containers_to(child, key, out)) {
      if (keyed_scroll_container(node)) out.push_back(&node);
      return true;
    }
  }
  return false;
}

void all_containers(const LayoutNode& node, std::vector<const LayoutNode*>& out) {
  if (keyed_scroll_container(node)) out.push_back(&node);
  for (const LayoutNode& child : node.children) all_containers(child, out);
}

ElementScroll& kept_scroll(ElementScrolls& scrolls, const LayoutNode& node) {
  const auto [entry, inserted] = scrolls.try_emplace(std::string(text_of(node.key)));
  if (inserted) {
    entry->second.asked = scroll_kind_of(node)->offset_y;
    entry->second.offset = std::fmax(entry->second.asked, 0.0f);
  }
  entry->second.content = first_child_key(node);
  return entry->second;
}

// Where the container will be at the next layout: a position kept since this layout, else where
// it was laid out.
float next_offset(const ElementScrolls& scrolls, const LayoutNode& node, const ScrollExtent& extent) {
  const auto kept = scrolls.find(text_of(node.key));
  if (kept == scrolls.end() || kept->second.content != first_child_key(node)) return extent.offset;
  return clamp_scroll_offset(kept->second.offset, extent.max_offset);
}

}  // namespace

float pending_scroll_shift(const ElementScrolls& scrolls, const LayoutNode& node) {
  const std::optional<ScrollExtent> extent = scroll_extent(node);
  return extent ? next_offset(scrolls, node, *extent) - extent->offset : 0.0f;
}

std::optional<ScrollExtent> scroll_extent(const LayoutNode& node) {
  const ElementKind::Scroll* scroll = scroll_kind_of(node);
  if (scroll == nullptr) return std::nullopt;
  const float offset = std::isfinite(scroll->offset_y) ? std::fmax(scroll->offset_y, 0.0f) : 0.0f;
  const float content = unscrolled_content_bottom(node, offset) - node.y0 + node.style.padding()[3];
  return ScrollExtent{offset, std::fmax(content - node.height(), 0.0f), node.y0, node.y1};
}

void apply_element_scrolls(std::span<LayoutNode> roots, ElementScrolls& scrolls, std::string_view skip) {
  if (scrolls.empty()) return;
  for (LayoutNode& root : roots) apply_to_node(root, scrolls, skip);
}

std::vector<const LayoutNode*> scroll_containers_at(std::span<const LayoutNode> roots, float x, float y) {
  std::vector<const LayoutNode*> out;
  for (const LayoutNode& root : roots) containers_at(root, x, y, out);
  std::reverse(out.begin(), out.end());
  return out;
}

std::vector<const LayoutNode*> scroll_containers_around(std::span<const LayoutNode> roots, std::string_view key) {
  std::vector<const LayoutNode*> out;
  for (const LayoutNode& root : roots) {
    if (containers_to(root, key, out)) break;
  }
  return out;
}

std::vector<const LayoutNode*> scroll_containers(std::span<const LayoutNode> roots) {
  std::vector<const LayoutNode*> out;
  for (const LayoutNode& root : roots) all_containers(root, out);
  return out;
}

bool scroll_container_to(ElementScrolls& scrolls, const LayoutNode& node, float offset) {
  const std::optional<ScrollExtent> extent = scroll_extent(node);
  if (!extent || !keyed_scroll_container(node)) return false;
  const float target = clamp_scroll_offset(offset, extent->max_offset);
  if (target == next_offset(scrolls, node, *extent)) return false;
  kept_scroll(scrolls, node).offset = target;
  return true;
}

bool scroll_container_by(ElementScrolls& scrolls, const LayoutNode& node, float dy) {
  if (!std::isfinite(dy) || dy == 0.0f) return false;
  const std::optional<ScrollExtent> extent = scroll_extent(node);
  return extent && scroll_container_to(scrolls, node, next_offset(scrolls, node, *extent) + dy);
}

bool scroll_span_into_view(ElementScrolls& scrolls, const LayoutNode& node, float top, float bottom, float margin) {
  const std::optional<ScrollExtent> extent = scroll_extent(node);
  if (!extent) return false;
  // The span as it will lie once the positions kept since the layout are laid out.
  const float shift = next_offset(scrolls, node, *extent) - extent->offset;
  top -= shift;
  bottom -= shift;
  const float viewport = extent->viewport_bottom - extent->viewport_top;
  const float spare = std::fmax(std::fmin(margin, (viewport - (bottom - top)) / 2.0f), 0.0f);
  float dy = 0.0f;
  if (bottom + spare > extent->viewport_bottom) dy = bottom + spare - extent->viewport_bottom;
  // The top wins: a span taller than the viewport shows from its start.
  if (top - dy - spare < extent->viewport_top) dy = top - spare - extent->viewport_top;
  return scroll_container_by(scrolls, node, dy);
}

std::optional<float> scroll_bar_width(const LayoutNode& node) {
  const std::optional<Scrollbar>& bar = node.style.box_style().scrollbar;
  if (!bar || bar->width == ScrollbarWidth::None) return std::nullopt;
  return bar->width == ScrollbarWidth::Thin ? 6.0f : 12.0f;
}

std::optional<ScrollBarGeometry> scroll_bar_geometry(const LayoutNode& node, float bar_width) {
  const ElementKind::Scroll* scroll = scroll_kind_of(node);
  if (scroll == nullptr) return std::nullopt;
  float content_bottom = node.y0;
  for (const LayoutNode& child : node.children) content_bottom = std::max(content_bottom, child.y1);
  const float viewport = node.height();
  const float offset = scroll->offset_y;
  const float content = std::max(offset, 0.0f) + content_bottom - node.y0;
  if (!(viewport + 0.5f < content)) return std::nullopt;
  // A viewport shorter than twice the bar's width would ask for a thumb longer than the viewport:
  // the clamp lets the upper bound win, so the thumb fills the viewport.
  const float length = clamp_extent(viewport * viewport / content, 2.0f * bar_width, viewport);
  const float top = node.y0 + (viewport - length) * clamp_extent(offset / (content - viewport), 0.0f, 1.0f);
  return ScrollBarGeometry{node.x1 - bar_width, bar_width, node.y0, viewport, top, length};
}

float offset_for_thumb_drag(const ScrollBarGeometry& bar, const ScrollExtent& extent, float start_offset,
                            float pointer_dy) {
  const float travel = bar.track_height - bar.thumb_length;
  if (!(travel > 0.0f)) return start_offset;
  return clamp_scroll_offset(start_offset + pointer_dy * extent.max_offset / travel, extent.max_offset);
}

}  // namespace vesk_ui
