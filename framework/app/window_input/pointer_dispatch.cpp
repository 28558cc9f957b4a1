/*
 * Turns one pointer event at a window point into calls on the mounted element tree, and answers
 * what lies under a point. dispatch_pointer resolves a key to a path of elements and runs its
 * stages in a fixed order: scroll bars, hover, outside dismissal, handlers, gestures, focus, and
 * scrolling as the fallback. Between events, hover, capture and press are remembered in
 * HostInputInteraction by key, not by pointer, and looked up again in the current tree. Geometry
 * comes from the last laid-out roots while handlers and focus use the element tree; the key joins
 * the two. A dispatch that finds a tree and focusables ends by publishing its state to the frame.
 */
#include "framework/app/window_input/pointer_dispatch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "framework/app/host_window/window_metrics.h"
#include "framework/app/product_root/host_text_queries.h"
#include "framework/app/product_root/runtime_view.h"
#include "framework/app/window_input/container_scrolling.h"
#include "framework/ui/focus/focus_notify.h"
#include "framework/ui/input/dismiss_callback.h"
#include "framework/ui/input/focus_sync.h"
#include "framework/ui/input/handler_delivery.h"
#include "framework/ui/input/pointer_gestures.h"
#include "framework/ui/input/tree_utilities.h"
#include "framework/ui/layout/tree_queries.h"
#include "framework/ui/widgets/text_field.h"

namespace vesk_app {
namespace {

std::string_view node_key(const vesk_ui::LayoutNode& node) {
  return node.key ? std::string_view(*node.key) : std::string_view();
}

// The last laid-out roots, laid out first when there are none yet.
const std::vector<vesk_ui::LayoutNode>& document_roots(HostWindow& window) {
  UiFrameState& frame = window.product_root.ui_host.frame;
  if (!frame.has_layout) {
    const HostTextWindow text_window{window.product_root, window.text_field, window_scale(window)};
    std::vector<vesk_ui::LayoutNode> roots = document_layout(text_window);
    // Checked again because the layout call may itself have filled the frame; its roots then stay
    // and this result is dropped.
    if (!frame.has_layout) frame.last_roots = std::move(roots);
  }
  return frame.last_roots;
}

}  // namespace

// The pointer leads into the root's own optional element, so it is good only until that element is
// replaced or reset.
const vesk_ui::Element* mounted_tree(const ProductRoot& root) {
  return root.mounted && root.ui_host.root_element ? &*root.ui_host.root_element : nullptr;
}

// The lambda holds the roots by reference and searches them in order, so the first root that has
// the key wins; an unknown key gives no rectangle.
vesk_ui::LayoutRectQuery layout_rect_query(const std::vector<vesk_ui::LayoutNode>& roots) {
  return [&roots](std::string_view key) -> std::optional<vesk_ui::ElementRect> {
    for (const vesk_ui::LayoutNode& root : roots) {
      if (const vesk_ui::LayoutNode* node = vesk_ui::find_layout_node_by_key(root, key)) {
        return vesk_ui::ElementRect{node->x0, node->y0, node->x1, node->y1};
      }
    }
    return std::nullopt;
  };
}

namespace {

// Runtime Views are recognised in the element tree but measured in the layout tree, so their names
// are gathered here to be matched against layout keys.
void collect_view_keys(const vesk_ui::Element& element, std::vector<std::string>& keys) {
  if (as_runtime_view(element) != nullptr) keys.emplace_back(element.name_text());
  for (const vesk_ui::Element& child : element.children) collect_view_keys(child, keys);
}

// Walks the whole layout tree, children included even when the parent is not under the point. A
// later match overwrites region, so a view nested in another gives the final rectangle, while
// under keeps both keys.
void collect_view_regions(const vesk_ui::LayoutNode& node, std::span<const std::string> view_keys, float x, float y,
                          HostPointerRegion& region, std::vector<std::string>& under) {
  // Half open: with one node at 0..30 and the next at 30..230, a point at y = 30 is in the second
  // only.
  const bool inside = node.x0 <= x && x < node.x1 && node.y0 <= y && y < node.y1;
  if (inside && std::find(view_keys.begin(), view_keys.end(), node_key(node)) != view_keys.end()) {
    region = HostPointerRegion{1, node.x0, node.y0, node.x1, node.y1};
    under.emplace_back(node_key(node));
  }
  for (const vesk_ui::LayoutNode& child : node.children) collect_view_regions(child, view_keys, x, y, region, under);
}

// Grows bounds to the union of the node and all its descendants. The present field doubles as the
// "nothing yet" mark, so the first node sets the rectangle instead of being joined with zeros,
// which would pull the origin in.
void extend_bounds(const vesk_ui::LayoutNode& node, HostPointerRegion& bounds) {
  if (bounds.present == 0) {
    bounds = HostPointerRegion{1, node.x0, node.y0, node.x1, node.y1};
  } else {
    bounds.x0 = std::min(bounds.x0, node.x0);
    bounds.y0 = std::min(bounds.y0, node.y0);
    bounds.x1 = std::max(bounds.x1, node.x1);
    bounds.y1 = std::max(bounds.y1, node.y1);
  }
  for (const vesk_ui::LayoutNode& child : node.children) extend_bounds(child, bounds);
}

// The root's own views are asked before those of the region outputs, and entries without an app or
// without pointer input are passed over.
std::optional<PointerAppEntry> first_pointer_app(ProductRoot& root) {
  const auto entry_of = [](const RuntimeViewEntry& entry) -> std::optional<PointerAppEntry> {
    if (!entry.app || entry.app->pointer_input() == nullptr) return std::nullopt;
    return PointerAppEntry{entry.app->app_type(), std::string(entry.app->name())};
  };
  for (const RuntimeViewEntry& entry : root.runtime_views) {
    if (auto found = entry_of(entry)) return found;
  }
  for (const RegionOutput& output : root.region_outputs) {
    for (const RuntimeViewEntry& entry : output.runtime_views) {
      if (auto found = entry_of(entry)) return found;
    }
  }
  return std::nullopt;
}

// Outermost element first, the keyed one last. No key, or a key the tree no longer has, gives an
// empty path, so callers can loop over the result without a check.
std::vector<const vesk_ui::Element*> path_to(const vesk_ui::Element& tree, const std::optional<std::string>& key) {
  if (!key) return {};
  return vesk_ui::element_path_to_key(tree, *key).value_or(std::vector<const vesk_ui::Element*>{});
}

bool path_contains(std::span<const vesk_ui::Element* const> path, const vesk_ui::Element* element) {
  return std::find(path.begin(), path.end(), element) != path.end();
}

// Packs the bit patterns, not rounded numbers, so fractions and signs survive. For dx = 1
// (0x3F800000) and dy = 2 (0x40000000) the result is 0x400000003F800000.
std::uint64_t wheel_value(float dx, float dy) {
  return static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(dx)) |
         (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(dy)) << 32U);
}

std::optional<vesk_ui::HandlerResponse> offer(const vesk_ui::LayoutRectQuery& rects, const vesk_ui::Element& element,
                                              PointerKind kind, float x, float y, std::uint64_t value = 0) {
  return vesk_ui::call_pointer_handler(rects, element, vesk_math::Vec2{x, y}, static_cast<std::uint32_t>(kind), value);
}

// Leave for every node of the old path off the new one, innermost first; then enter for every
// node of the new path off the old one, outermost first.
void update_hover(HostInputInteraction& input, const vesk_ui::Element& tree, const vesk_ui::LayoutRectQuery& rects,
                  const std::optional<std::string>& target, float x, float y) {
  if (target == input.hover_target) return;
  // Both paths are looked up in the same tree, which is what lets path_contains compare addresses.
  // If the old target has left the tree its path is empty and no leave is sent.
  const std::vector<const vesk_ui::Element*> old_path = path_to(tree, input.hover_target);
  const std::vector<const vesk_ui::Element*> new_path = path_to(tree, target);
  for (auto it = old_path.rbegin(); it != old_path.rend(); ++it) {
    if (!path_contains(new_path, *it)) offer(rects, **it, PointerKind::Leave, x, y);
  }
  for (const vesk_ui::Element* element : new_path) {
    if (!path_contains(old_path, element)) offer(rects, *element, PointerKind::Enter, x, y);
  }
  input.hover_target = target;
}

// A press on nothing has an empty path, so it counts as outside and dismisses too.
void dismiss_outside(const vesk_ui::Element& tree, std::span<const vesk_ui::Element* const> target_path) {
  const vesk_ui::Element* dismissable = vesk_ui::find_element_with_hook(tree);
  if (dismissable == nullptr || path_contains(target_path, dismissable)) return;
  if (auto callback = vesk_ui::dismiss_callback_of(*dismissable)) (*callback)(true);
}

// Enter, Leave, SecondaryPress and Wheel have no gesture counterpart; for them the recogniser is
// not called at all.
std::optional<vesk_ui::PointerEventKind> gesture_kind(PointerKind kind) {
  switch (kind) {
    case PointerKind::Cancel:
      return vesk_ui::PointerEventKind::Cancel;
    case PointerKind::Press:
      return vesk_ui::PointerEventKind::Down;
    case PointerKind::Move:
      return vesk_ui::PointerEventKind::Move;
    case PointerKind::Release:
      return vesk_ui::PointerEventKind::Up;
    default:
      return std::nullopt;
  }
}

// An open trap keeps focus from being dropped by a press, and holds back scroll bar presses, wheel
// scrolling and anchor jumps.
bool traps_focus(const UiHostState& state) {
  return vesk_ui::innermost_trap(state.interaction.surface.focus.scopes).has_value();
}

// The innermost focusable element on the pressed path gets the focus. If there is none, the press
// clears the focus, unless the focused element is itself on the path or a trap is open.
void focus_on_press(UiHostState& state, const vesk_ui::Element& tree, const vesk_ui::FocusCandidates& focusables,
                    std::span<const vesk_ui::Element* const> path) {
  const auto is_focusable = [&focusables](const vesk_ui::Element* element) {
    return std::any_of(focusables.entries.begin(), focusables.entries.end(),
                       [element](const vesk_ui::FocusEntry& entry) { return entry.key == element->name_text(); });
  };
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (is_focusable(*it)) {
      vesk_ui::focus_request_notify(state.interaction.surface, tree, focusables, std::string((*it)->name_text()));
      return;
    }
  }
  vesk_ui::FocusState& focus = state.interaction.surface.focus;
  const bool path_keeps_focus =
      focus.focused && std::any_of(path.begin(), path.end(), [&focus](const vesk_ui::Element* element) {
        return element->name_text() == *focus.focused;
      });
  if (path_keeps_focus || traps_focus(state)) return;
  // The state is cleared before anyone is notified, so a callback that reads the focus already
  // finds it gone; the old name is kept for the notice.
  const std::optional<std::string> before = std::exchange(focus.focused, std::nullopt);
  focus.focus_visible = false;
  vesk_ui::notify_focus_change(tree, before, std::nullopt);
  vesk_ui::notify_focus_visible(tree, std::nullopt, false);
}

// A NaN or negative maximum counts as 0, because std::clamp needs its upper bound to be no lower
// than its lower one. With maximum 280, 1016 gives 280 and -16 gives 0.
float clamp_offset(float value, float maximum) {
  const float limit = std::isnan(maximum) || maximum < 0.0F ? 0.0F : maximum;
  return std::clamp(value, 0.0F, limit);
}

// Returns true only when an offset really changed. At offset 0 a dy of -16 clamps back to 0 and
// returns false, so the wheel turn stays unhandled.
bool scroll_document(UiHostState& state, float dx, float dy) {
  // Non-finite deltas are refused here, since a NaN would pass through the clamp and stick in the
  // stored offset.
  if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0.0F && dy == 0.0F)) return false;
  if (!state.root_element) return false;
  DocumentScroll& scroll = state.frame.scroll;
  const float y = clamp_offset(scroll.offset_y + dy, scroll.max_y);
  const float x = clamp_offset(scroll.offset_x + dx, scroll.max_x);
  if (y == scroll.offset_y && x == scroll.offset_x) return false;
  scroll.offset_y = y;
  scroll.offset_x = x;
  scroll.second_offset_y = y;
  state.interaction.input.scroll_settled = false;
  return true;
}

// The focused text input follows focus; with nothing focused no text input keeps its flag.
void follow_focus(UiHostState& state, const std::optional<std::string>& before) {
  // Compares with the name saved before the event, so the text input flags are touched only when
  // the focus moved.
  const std::optional<std::string>& now = state.interaction.surface.focus.focused;
  if (now == before) return;
  if (now) {
    UiHost::focus_text_input(state, *now);
  } else if (state.root_element) {
    vesk_ui::clear_text_input_focus(*state.root_element);
  }
}

}  // namespace

void log_press_bytes(HostInputInteraction& input, const vesk_ui::HandlerResponse& record) {
  if (record.press_a) input.first_log.append(*record.press_a);
  if (record.press_b) input.second_log.append(*record.press_b);
}

void ByteLog::append(std::uint8_t value) {
  // The value 255 is never stored.
  if (value == 255) return;
  // The oldest entry makes room first, so the log does not grow past kCapacity.
  if (entries_.size() >= kCapacity) entries_.pop_front();
  entries_.push_back(value);
}

PointerHit hit_test_point(HostWindow& window, float x, float y) {
  const std::vector<vesk_ui::LayoutNode>& roots = document_roots(window);
  ProductRoot& root = window.product_root;
  PointerHit hit;
  hit.app = first_pointer_app(root);
  // The key is copied into the hit, which therefore does not depend on the layout nodes living on.
  if (auto key = vesk_ui::hit_test_roots(roots, x, y, true)) hit.target = std::string(*key);

  std::vector<std::string> view_keys;
  if (const vesk_ui::Element* tree = mounted_tree(root)) collect_view_keys(*tree, view_keys);
  std::vector<std::string> under;
  for (const vesk_ui::LayoutNode& node : roots) collect_view_regions(node, view_keys, x, y, hit.region, under);
  // With no Runtime View under the point the region is the union of everything laid out; it stays
  // absent when there are no roots.
  if (under.empty()) {
    hit.region = HostPointerRegion{};
    for (const vesk_ui::LayoutNode& node : roots) extend_bounds(node, hit.region);
  }
  // True only when something was hit and that something is not a Runtime View under the point. A
  // miss gives false.
  hit.host_node = hit.target && std::find(under.begin(), under.end(), *hit.target) == under.end();
  return hit;
}

bool dispatch_pointer(HostWindow& window, PointerKind kind, const std::optional<std::string>& target_in, float x,
                      float y, float dx, float dy) {
  ProductRoot& root = window.product_root;
  UiHostState& state = root.ui_host;
  const std::optional<vesk_ui::FocusCandidates> focusables = UiHost::focusable_nodes(state);
  const vesk_ui::Element* tree = mounted_tree(root);
  if (!focusables || tree == nullptr) return false;
  HostInputInteraction& input = state.interaction.input;
  const std::vector<vesk_ui::LayoutNode>& roots = document_roots(window);
  const vesk_ui::LayoutRectQuery rects = layout_rect_query(roots);
  // A leave is a move to nowhere.
  const std::optional<std::string> target = kind == PointerKind::Leave ? std::nullopt : target_in;
  // Saved before any handler runs, so that follow_focus at the end sees the net change, whichever
  // stage caused it.
  const std::optional<std::string> focused_before = state.interaction.surface.focus.focused;

  // A scroll bar lies above the content it scrolls: its press and drag reach nothing below it.
  // Behind an open trap (a menu) the bars stay still, as the wheel does there.
  const bool bar_kind = kind == PointerKind::Move || kind == PointerKind::Release || kind == PointerKind::Cancel ||
                        (kind == PointerKind::Press && !traps_focus(state));
  // A taken event returns here: no hover, handler, gesture or focus change follows. last_pressed
  // is cleared so that no element is drawn as pressed, and the state is still published because
  // the frame reads it from there.
  if (bar_kind && scroll_bar_pointer(state, roots, kind, x, y)) {
    input.pointer_inside = kind != PointerKind::Cancel && kind != PointerKind::Leave;
    input.pointer_x = x;
    input.pointer_y = y;
    input.last_pressed.reset();
    publish_pointer_state(state);
    return true;
  }

  if (kind == PointerKind::Press || kind == PointerKind::Move || kind == PointerKind::Leave) {
    // Hover follows the real target even while another element holds the capture.
    update_hover(input, *tree, rects, target, x, y);
  }
  const std::vector<const vesk_ui::Element*> target_path = path_to(*tree, target);
  // Uses the path under the pointer, and runs before the handlers, so an outside press dismisses
  // even if a handler then stops propagation.
  if (kind == PointerKind::Press) dismiss_outside(*tree, target_path);

  const bool captured_kind = kind == PointerKind::Cancel || kind == PointerKind::Move || kind == PointerKind::Release;
  // Under capture, moves, releases and cancels go to the capturing element and its ancestors
  // wherever the pointer is. If that element has left the tree the path is empty and no handler
  // hears them.
  const std::vector<const vesk_ui::Element*> path =
      input.capture && captured_kind ? path_to(*tree, input.capture) : target_path;

  bool handled = false;
  const std::uint64_t value = kind == PointerKind::Wheel ? wheel_value(dx, dy) : 0;
  // Bubbles from the innermost element outwards. Handling the event does not end the walk; only
  // stop_propagation does, so several ancestors may answer the same event.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const std::optional<vesk_ui::HandlerResponse> response = offer(rects, **it, kind, x, y, value);
    if (!response) continue;
    handled = handled || response->handled;
    // Each asking ancestor overwrites the one before: if both a button and its panel ask, the
    // panel gets the capture unless the button stops propagation.
    if (kind == PointerKind::Press && (response->word & kPointerCaptureRequest) != 0) {
      input.capture = std::string((*it)->name_text());
    }
    if (response->stop_propagation) break;
  }
  // Only after the walk, so the capturing element still hears the release or cancel that ends its
  // capture.
  if (kind == PointerKind::Cancel || kind == PointerKind::Release) input.capture.reset();

  if (const auto gesture = gesture_kind(kind)) {
    const std::optional<std::string_view> gesture_target =
        target ? std::optional<std::string_view>(*target) : std::nullopt;
    // The call stands left of the || so that it runs even when a handler took the event; swapped,
    // short-circuiting would leave the recogniser without that event.
    handled = vesk_ui::process_pointer_gestures(state.interaction.surface, *tree, 0, *gesture, gesture_target, x, y,
                                                rects) ||
              handled;
  }

  // A press is not a captured kind, so path is here the path under the pointer.
  if (kind == PointerKind::Press) focus_on_press(state, *tree, *focusables, path);

  std::optional<vesk_ui::PressActivation>& pending = state.interaction.surface.gesture.pending_activation;
  // The focus request is made here with the focusables already at hand. Emptying key_path keeps
  // apply_pending_gesture from asking a second time; it then only logs the activation's bytes.
  if (pending && !pending->key_path.empty()) {
    const std::string name = std::move(pending->key_path.back());
    pending->key_path.clear();
    vesk_ui::focus_request_notify(state.interaction.surface, *tree, *focusables, name);
  }
  apply_pending_gesture(window);

  input.pointer_inside = kind != PointerKind::Cancel && kind != PointerKind::Leave;
  input.pointer_x = x;
  input.pointer_y = y;
  // A press sets the pressed element and Move and Enter keep it; the other kinds, Wheel and
  // SecondaryPress among them, clear it.
  if (kind == PointerKind::Press) {
    input.last_pressed = target;
  } else if (kind != PointerKind::Move && kind != PointerKind::Enter) {
    input.last_pressed.reset();
  }

  // Must come after the handlers, gestures and focus requests, each of which may have moved the
  // focus.
  follow_focus(state, focused_before);

  if (!handled && !traps_focus(state)) {
    if (kind == PointerKind::Wheel) {
      // The document scrolls only if no container under the point took the turn.
      handled = wheel_scroll_containers(state, roots, x, y, dy) || scroll_document(state, dx, dy);
    }
    if (kind == PointerKind::Press && target) handled = scroll_to_anchor(window, *target) || handled;
  }
  // Last, so the frame gets the state after every stage.
  publish_pointer_state(state);
  return handled;
}

// Returns false when the name is not in the tree, is not a link, has no "#" in its href, or names
// no laid-out node. For "guide#intro" the anchor looked up is "intro"; the part before the "#" is
// not considered.
bool scroll_to_anchor(HostWindow& window, std::string_view name) {
  UiHostState& state = window.product_root.ui_host;
  const vesk_ui::Element* tree = mounted_tree(window.product_root);
  if (tree == nullptr) return false;
  const auto path = vesk_ui::element_path_to_key(*tree, name);
  if (!path) return false;
  const auto* link = std::get_if<vesk_ui::ElementKind::Link>(&path->back()->kind.value);
  if (link == nullptr) return false;
  const std::string_view href = link->href;
  const std::size_t hash = href.find('#');
  if (hash == std::string_view::npos) return false;
  const std::string_view anchor = href.substr(hash + 1);
  const vesk_ui::LayoutNode* node = nullptr;
  for (const vesk_ui::LayoutNode& root : document_roots(window)) {
    node = vesk_ui::find_layout_node_by_key(root, anchor);
    if (node != nullptr) break;
  }
  if (node == nullptr) return false;
  DocumentScroll& scroll = state.frame.scroll;
  // Laid-out tops are where the node shows now, so the current offset brings it back to the
  // document's own coordinates.
  const float offset = clamp_offset(node->y0 + scroll.offset_y, scroll.max_y);
  // A node now at y0 = -50 under an offset of 200 lies at 150 in the document, so 150 becomes the
  // offset; with max_y 120 it would stop at 120. Both vertical offsets are set alike, as in
  // scroll_document.
  scroll.second_offset_y = offset;
  scroll.offset_y = offset;
  state.interaction.input.scroll_settled = false;
  return true;
}

void apply_pending_gesture(HostWindow& window) {
  UiHostState& state = window.product_root.ui_host;
  // Taken out before anything else runs, so one activation is applied once, even if a focus
  // callback comes back here.
  std::optional<vesk_ui::PressActivation> pending = std::exchange(state.interaction.surface.gesture.pending_activation,
                                                                  std::nullopt);
  if (!pending) return;
  const vesk_ui::Element* tree = mounted_tree(window.product_root);
  if (!pending->key_path.empty() && tree != nullptr) {
    if (const std::optional<vesk_ui::FocusCandidates> focusables = UiHost::focusable_nodes(state)) {
      const std::string& name = pending->key_path.back();
      // The text input is marked only when the focus request succeeds.
      if (vesk_ui::focus_request_notify(state.interaction.surface, *tree, *focusables, name)) {
        UiHost::focus_text_input(state, name);
      }
    }
  }
  // Logged even when there is no tree or the focus request failed.
  log_press_bytes(state.interaction.input, pending->record);
}

void publish_pointer_state(UiHostState& state) {
  const HostInputInteraction& input = state.interaction.input;
  UiFrameState& frame = state.frame;
  // The stored position outlives a leave or cancel, so the frame gets one only while the pointer
  // is inside.
  frame.pointer = input.pointer_inside ? std::optional<std::array<float, 2>>({input.pointer_x, input.pointer_y})
                                       : std::nullopt;
  frame.pressed_key = input.last_pressed;
  // Rebuilt from the current touches each time, so a lifted touch disappears. Touch ids are
  // dropped: two fingers on one element give one key.
  frame.pressed_keys.clear();
  for (const auto& [id, key] : input.touch_presses) frame.pressed_keys.insert(key);
  frame.key_pressed_name = input.keyboard_pressed ? std::optional<std::string>(input.keyboard_pressed->name)
                                                  : std::nullopt;
}

}  // namespace vesk_app
