/*
 * Moves the scroll containers of the laid-out tree for the wheel, the scroll bar, the paging keys
 * and keyboard focus. The entry points look up candidate containers in the layout, skip the
 * document's own container and hand the wanted shift or offset to the element scrolls held in the
 * UI host state. The wheel and the keys try candidates in turn until one accepts the move. A
 * scroll bar drag spans several events, so its state stays in the input interaction between calls.
 */
#include "framework/app/window_input/container_scrolling.h"

#include <cmath>

#include "framework/app/product_root/host_text_queries.h"
#include "framework/app/product_root/ui_frame.h"
#include "framework/ui/layout/element_scroll.h"
#include "framework/ui/layout/tree_queries.h"

namespace vesk_app {
namespace {

// The document's container is told apart by its key alone. The callers skip it, so a gesture
// handled here does not move the document.
bool is_document_container(const vesk_ui::LayoutNode& node) {
  return vesk_ui::text_of(node.key) == kDocumentScrollName;
}

// Searches the roots in order and returns the first match. The pointer refers into the given
// roots, so it must not outlive them.
const vesk_ui::LayoutNode* laid_node_by_key(const std::vector<vesk_ui::LayoutNode>& roots, std::string_view key) {
  for (const vesk_ui::LayoutNode& root : roots) {
    if (const vesk_ui::LayoutNode* node = vesk_ui::find_layout_node_by_key(root, key)) return node;
  }
  return nullptr;
}

struct ScrollBarUnderPointer {
  const vesk_ui::LayoutNode* container = nullptr;
  vesk_ui::ScrollBarGeometry bar;
};

std::optional<vesk_ui::ScrollBarGeometry> drawn_scroll_bar(const vesk_ui::LayoutNode& node) {
  const std::optional<float> width = vesk_ui::scroll_bar_width(node);
  return width ? vesk_ui::scroll_bar_geometry(node, *width) : std::nullopt;
}

// Tests the bar's horizontal span with the right edge excluded: a bar at x 100 with width 8 takes
// 100 up to, but not including, 108. A container without a drawn bar is passed over and the next
// one is tried.
std::optional<ScrollBarUnderPointer> scroll_bar_under(const std::vector<vesk_ui::LayoutNode>& roots, float x, float y) {
  for (const vesk_ui::LayoutNode* node : vesk_ui::scroll_containers_at(roots, x, y)) {
    if (is_document_container(*node)) continue;
    const std::optional<vesk_ui::ScrollBarGeometry> bar = drawn_scroll_bar(*node);
    if (bar && x >= bar->x && x < bar->x + bar->width) return ScrollBarUnderPointer{node, *bar};
  }
  return std::nullopt;
}

bool move_container_by_key(vesk_ui::ElementScrolls& scrolls, const vesk_ui::LayoutNode& node, ScrollKeyMove move) {
  const std::optional<vesk_ui::ScrollExtent> extent = vesk_ui::scroll_extent(node);
  if (!extent) return false;
  // A viewport 300 high pages by 260, leaving one line of overlap. One only 60 high would page by
  // 20, so the step is raised to the 40 of a single line.
  const float page = std::fmax(extent->viewport_bottom - extent->viewport_top - kScrollKeyLine, kScrollKeyLine);
  switch (move) {
    case ScrollKeyMove::LineUp: return vesk_ui::scroll_container_by(scrolls, node, -kScrollKeyLine);
    case ScrollKeyMove::LineDown: return vesk_ui::scroll_container_by(scrolls, node, kScrollKeyLine);
    case ScrollKeyMove::PageUp: return vesk_ui::scroll_container_by(scrolls, node, -page);
    case ScrollKeyMove::PageDown: return vesk_ui::scroll_container_by(scrolls, node, page);
    case ScrollKeyMove::Start: return vesk_ui::scroll_container_to(scrolls, node, 0.0F);
    case ScrollKeyMove::End: return vesk_ui::scroll_container_to(scrolls, node, extent->max_offset);
  }
  return false;
}

}  // namespace

std::optional<ScrollKeyMove> scroll_key_move(const vesk_ui::EditorKey& key, const vesk_ui::KeyModifiers& modifiers) {
  // Shift is left out of this test, so Shift with an arrow scrolls like the plain arrow; for Space
  // it reverses the direction.
  if (modifiers.control || modifiers.alt || modifiers.meta) return std::nullopt;
  namespace ek = vesk_ui::editor_key;
  if (std::holds_alternative<ek::ArrowUp>(key)) return ScrollKeyMove::LineUp;
  if (std::holds_alternative<ek::ArrowDown>(key)) return ScrollKeyMove::LineDown;
  if (std::holds_alternative<ek::PageUp>(key)) return ScrollKeyMove::PageUp;
  if (std::holds_alternative<ek::PageDown>(key)) return ScrollKeyMove::PageDown;
  if (std::holds_alternative<ek::Home>(key)) return ScrollKeyMove::Start;
  if (std::holds_alternative<ek::End>(key)) return ScrollKeyMove::End;
  if (const std::string* text = vesk_ui::editor_key_text(key); text != nullptr && *text == " ") {
    return modifiers.shift ? ScrollKeyMove::PageUp : ScrollKeyMove::PageDown;
  }
  return std::nullopt;
}

bool wheel_scroll_containers(UiHostState& state, const std::vector<vesk_ui::LayoutNode>& roots, float x, float y,
                             float dy) {
  for (const vesk_ui::LayoutNode* node : vesk_ui::scroll_containers_at(roots, x, y)) {
    if (is_document_container(*node)) continue;
    // A container that cannot move that way reports false and the walk goes on, so a wheel turn at
    // the end of an inner list reaches the one around it.
    if (vesk_ui::scroll_container_by(state.frame.element_scrolls, *node, dy)) return true;
  }
  return false;
}

bool scroll_bar_pointer(UiHostState& state, const std::vector<vesk_ui::LayoutNode>& roots, PointerKind kind, float x,
                        float y) {
  std::optional<ScrollBarDrag>& drag = state.interaction.input.scroll_bar_drag;
  vesk_ui::ElementScrolls& scrolls = state.frame.element_scrolls;
  if (kind == PointerKind::Press) {
    // A press starts afresh, so a drag whose release never arrived cannot go on after it.
    drag.reset();
    const std::optional<ScrollBarUnderPointer> under = scroll_bar_under(roots, x, y);
    if (!under) return false;
    const std::optional<vesk_ui::ScrollExtent> extent = vesk_ui::scroll_extent(*under->container);
    if (!extent) return false;
    const vesk_ui::ScrollBarGeometry& bar = under->bar;
    // The layout still holds the old offset while a scroll waits for the next one. With 100 laid
    // out and 40 pending, the drag must start at 140, or the container would jump back.
    float start = extent->offset + vesk_ui::pending_scroll_shift(scrolls, *under->container);
    if (y < bar.thumb_top || y >= bar.thumb_top + bar.thumb_length) {
      // On the track, the distance is taken from the thumb's middle. For a thumb at 20 with length
      // 40 and a press at 100, that is 100 - 40 = 60. The resulting offset also becomes the start
      // of the drag.
      start = vesk_ui::offset_for_thumb_drag(bar, *extent, start, y - (bar.thumb_top + bar.thumb_length / 2.0F));
      vesk_ui::scroll_container_to(scrolls, *under->container, start);
    }
    // The key is stored instead of the node, because later moves arrive with other roots in which
    // the node has to be found again.
    drag = ScrollBarDrag{std::string(vesk_ui::text_of(under->container->key)), y, start};
    return true;
  }
  if (!drag) return false;
  if (kind == PointerKind::Release || kind == PointerKind::Cancel) {
    drag.reset();
    return true;
  }
  if (kind != PointerKind::Move) return false;
  const vesk_ui::LayoutNode* node = laid_node_by_key(roots, drag->container);
  const std::optional<vesk_ui::ScrollBarGeometry> bar = node ? drawn_scroll_bar(*node) : std::nullopt;
  const std::optional<vesk_ui::ScrollExtent> extent = node ? vesk_ui::scroll_extent(*node) : std::nullopt;
  // The container has gone or no longer shows a bar, so the drag ends and the event is left for
  // others.
  if (!bar || !extent) {
    drag.reset();
    return false;
  }
  // The offset is worked out from the press each time rather than added up move by move, so
  // rounding does not build up and returning to the start position restores the start offset.
  vesk_ui::scroll_container_to(scrolls, *node,
                               vesk_ui::offset_for_thumb_drag(*bar, *extent, drag->start_offset, y - drag->start_y));
  return true;
}

// Candidates are collected by preference: around the focus, then under the pointer, then all the
// rest. A container can appear more than once, which costs no more than another refused attempt.
bool key_scroll_containers(UiHostState& state, ScrollKeyMove move) {
  const std::vector<vesk_ui::LayoutNode>& roots = state.frame.last_roots;
  const std::optional<std::string>& focused = state.interaction.surface.focus.focused;
  std::vector<const vesk_ui::LayoutNode*> candidates;
  if (focused) {
    if (const vesk_ui::LayoutNode* node = laid_node_by_key(roots, *focused); node != nullptr && is_text_input_node(*node)) {
      return false;
    }
    candidates = vesk_ui::scroll_containers_around(roots, *focused);
  }
  const HostInputInteraction& input = state.interaction.input;
  if (input.pointer_inside) {
    for (const vesk_ui::LayoutNode* node : vesk_ui::scroll_containers_at(roots, input.pointer_x, input.pointer_y)) {
      candidates.push_back(node);
    }
  }
  for (const vesk_ui::LayoutNode* node : vesk_ui::scroll_containers(roots)) candidates.push_back(node);
  for (const vesk_ui::LayoutNode* node : candidates) {
    if (is_document_container(*node)) continue;
    if (move_container_by_key(state.frame.element_scrolls, *node, move)) return true;
  }
  return false;
}

void scroll_into_view(UiHostState& state, std::string_view key) {
  const std::vector<vesk_ui::LayoutNode>& roots = state.frame.last_roots;
  const vesk_ui::LayoutNode* target = laid_node_by_key(roots, key);
  if (target == nullptr) return;
  // The walk ends at the first container that is not the document's, so containers further out
  // keep their positions. A key that is not in the layout changes nothing.
  for (const vesk_ui::LayoutNode* node : vesk_ui::scroll_containers_around(roots, key)) {
    if (is_document_container(*node)) continue;
    vesk_ui::scroll_span_into_view(state.frame.element_scrolls, *node, target->y0, target->y1, kFocusScrollMargin);
    return;
  }
}

}  // namespace vesk_app
