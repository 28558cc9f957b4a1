/*
 * Routes one host input event either to the window's own element tree or to a hosted application.
 * dispatch_host_input builds the UI host if needed, brings the input modality up to date and then
 * picks a handler by event type. Keys, pointers, wheel turns and touches are offered to the tree
 * first or judged by what was hit, and what the tree does not take goes into the application's
 * HostInput resource. Presses, touches and consumed keys are remembered in the input interaction,
 * so the events that follow reach the side that took the first one.
 */
#include "framework/app/window_input/host_input_dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "framework/app/blank_text.h"
#include "framework/app/product_root/host_environment_values.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/app/window_input/container_scrolling.h"
#include "framework/app/window_input/pointer_dispatch.h"
#include "framework/ui/focus/focus_notify.h"
#include "framework/ui/input/key_routing.h"
#include "framework/ui/input/key_tracking.h"
#include "framework/ui/input/pointer_gestures.h"
#include "framework/ui/input/tree_utilities.h"
#include "framework/ui/layout/tree_queries.h"
#include "framework/base/diagnostics.h"

namespace vesk_app {
namespace {

constexpr std::string_view kLastInputGroup = "last_input";

// Every hosted application of the root in visiting order: its own Runtime Views, then each
// region output's.
template <typename Visit>
void for_each_hosted(ProductRoot& root, const Visit& visit) {
  // The visit returns false to stop the walk, which then skips the region outputs as well. Entries
  // that hold no application are passed over.
  for (RuntimeViewEntry& entry : root.runtime_views) {
    if (entry.app && !visit(*entry.app)) return;
  }
  for (RegionOutput& output : root.region_outputs) {
    for (RuntimeViewEntry& entry : output.runtime_views) {
      if (entry.app && !visit(*entry.app)) return;
    }
  }
}

// The world of the application the entry names, or of the first of the host's type; the visit
// runs under its guard.
template <typename Use>
void with_app_world(ProductRoot& root, const std::optional<PointerAppEntry>& entry, const Use& use) {
  for_each_hosted(root, [&](HostedApp& app) {
    // With an entry given, both type and name must match. Without one, the first application whose
    // downcast succeeds is used.
    if (entry && (app.app_type() != entry->type || app.name() != entry->name)) return true;
    std::optional<HostAppGuard> guard = downcast_hosted_app(app);
    if (!guard) return true;
    use(guard->world());
    // Stopping here means that the use runs at most once. If no application fits, it does not run
    // at all and the caller is not told.
    return false;
  });
}

void report_modality_failure(const vesk_ui::TargetTagError& error) {
  vesk::diagnostic(fmt::format("vesk: host.input: {}", debug_text(error)));
  std::fflush(stderr);
}

void sync_modality(ProductRoot& root, std::uint8_t modality) {
  // The range check has to come before the cast, since the raw byte may be the no-modality marker
  // or a number beyond the last enumerator.
  if (modality == kNoModality || modality > static_cast<std::uint8_t>(InputModality::Gamepad)) return;
  const auto wanted = static_cast<InputModality>(modality);
  // Without this check every event would advance the environment revision, even when the user
  // stays with the same device.
  if (environment_snapshot(root).last_input == wanted) return;
  // A failure is only reported; the event that carried the modality is still dispatched.
  if (auto applied = apply_input_modality(root, wanted); !applied) report_modality_failure(applied.error());
}

bool is_modifier(const vesk_ui::EditorKey& key) { return std::holds_alternative<vesk_ui::editor_key::Modifier>(key); }

// Shift is left out, because Shift with a key counts as ordinary typing or navigation, not as a
// command.
bool command_held(const vesk_ui::KeyModifiers& modifiers) {
  return modifiers.control || modifiers.alt || modifiers.meta;
}

bool is_enter(const vesk_ui::EditorKey& key) { return std::holds_alternative<vesk_ui::editor_key::Enter>(key); }
bool is_space(const vesk_ui::EditorKey& key) {
  const std::string* text = vesk_ui::editor_key_text(key);
  return text != nullptr && *text == " ";
}

void append_key_log(HostInputInteraction& input, const vesk_ui::KeyRouteResult& routed) {
  if (const auto* activated = std::get_if<vesk_ui::key_route::Activated>(&routed)) log_press_bytes(input, activated->record);
}

DispatchOutcome deliver_key(ProductRoot& root, const host_event::Key& key, bool repeat) {
  host_event::Key delivered = key;
  delivered.repeat = repeat;
  push_host_event_to_app(root, delivered, std::nullopt);
  return {};
}

// The order matters: the tree's handlers see the key first, then focus movement, then container
// scrolling, then the anchor of the focused element. The application gets the key only if none of
// these used it.
DispatchOutcome key_pressed(HostWindow& window, const host_event::Key& key) {
  ProductRoot& root = window.product_root;
  UiHostState& state = root.ui_host;
  const vesk_ui::Element* tree = mounted_tree(root);
  if (tree == nullptr) return deliver_key(root, key, false);
  const std::optional<vesk_ui::FocusCandidates> focusables = UiHost::focusable_nodes(state);
  HostInputInteraction& input = state.interaction.input;
  vesk_ui::FocusState& focus = state.interaction.surface.focus;
  const std::vector<vesk_ui::FocusEntry> no_entries;
  const std::vector<vesk_ui::FocusEntry>& entries = focusables ? focusables->entries : no_entries;

  // Tracking comes first because the modifiers tested and passed on below are those of the event
  // it returns.
  const vesk_ui::KeyEvent event = vesk_ui::track_key_event(input.keyboard, key.key, key.physical, true);
  // Using the keyboard makes the focus mark visible, but a modifier pressed alone or a command
  // chord does not.
  if (!is_modifier(key.key) && !command_held(event.modifiers)) {
    focus.focus_visible = true;
    vesk_ui::notify_focus_visible(*tree, focus.focused, true);
  }

  // A copy, since the focus may change below and the old value is needed for the change notice and
  // for telling whether the focus moved.
  const std::optional<std::string> before = focus.focused;
  const vesk_ui::KeyRouteResult routed = vesk_ui::route_key_event(
      *tree, focus.focused ? std::optional<std::string_view>(*focus.focused) : std::nullopt, event);
  const bool handler_handled = !std::holds_alternative<vesk_ui::key_route::NotHandled>(routed);
  const auto* activated = std::get_if<vesk_ui::key_route::Activated>(&routed);
  // An activated element that names a target asks for the focus to go there. Otherwise the key may
  // move the focus, but only if no handler took it, so a handled key does not also navigate.
  if (activated != nullptr && activated->record.target) {
    vesk_ui::focus_request(focus, entries, *activated->record.target, false);
  } else if (!handler_handled) {
    vesk_ui::focus_move(focus, entries, key.key, event.modifiers, false);
  }
  vesk_ui::notify_focus_change(*tree, before, focus.focused);
  vesk_ui::notify_focus_visible(*tree, focus.focused, focus.focus_visible);

  // Space and Enter show the focused element as pressed until the same key is released. The focus
  // is read after the moves above, so the mark belongs to the element that has it now.
  if ((is_space(key.key) || is_enter(key.key)) && focus.focused && !command_held(event.modifiers)) {
    input.keyboard_pressed = KeyboardPressed{key.key, *focus.focused};
  }
  const bool moved = focus.focused != before;
  // Runs only when the focus landed on another element; losing the focus altogether needs neither
  // a text input nor scrolling.
  if (moved && focus.focused) {
    UiHost::focus_text_input(state, *focus.focused);
    scroll_into_view(state, *focus.focused);
  }
  append_key_log(input, routed);

  // A key nothing took pages the scroll container the user is in; behind an open trap the
  // containers under it stay where they are.
  bool scrolled = false;
  if (!handler_handled && !moved && !vesk_ui::innermost_trap(focus.scopes)) {
    if (const std::optional<ScrollKeyMove> move = scroll_key_move(key.key, event.modifiers)) {
      scrolled = key_scroll_containers(state, *move);
    }
  }

  bool anchored = false;
  // Enter that nothing else used follows the focused element's anchor. An open focus trap prevents
  // this, as it does the scrolling above.
  if (is_enter(key.key) && !moved && !handler_handled && !vesk_ui::innermost_trap(focus.scopes) && focus.focused) {
    anchored = scroll_to_anchor(window, *focus.focused);
  }
  publish_pointer_state(state);
  if (handler_handled || moved || anchored || scrolled) {
    // Remembered so that key_repeated can withhold this key's repeats from the application, which
    // never saw the press. key_released removes it again.
    input.consumed_keys.push_back(key.key);
    return {std::nullopt, true};
  }
  return deliver_key(root, key, false);
}

DispatchOutcome key_released(HostWindow& window, const host_event::Key& key) {
  ProductRoot& root = window.product_root;
  UiHostState& state = root.ui_host;
  HostInputInteraction& input = state.interaction.input;
  const vesk_ui::KeyEvent event = vesk_ui::track_key_event(input.keyboard, key.key, key.physical, false);
  bool handled = false;
  if (const vesk_ui::Element* tree = mounted_tree(root)) {
    const std::optional<std::string>& focused = state.interaction.surface.focus.focused;
    const vesk_ui::KeyRouteResult routed =
        vesk_ui::route_key_event(*tree, focused ? std::optional<std::string_view>(*focused) : std::nullopt, event);
    handled = !std::holds_alternative<vesk_ui::key_route::NotHandled>(routed);
  }
  // Only the key that caused the mark clears it: with Space held, releasing Enter leaves the
  // element pressed.
  if (input.keyboard_pressed && input.keyboard_pressed->key == key.key) input.keyboard_pressed.reset();
  // This comes before the handled return below, or a release taken by the tree would leave the key
  // listed and its later repeats swallowed.
  std::erase(input.consumed_keys, key.key);
  publish_pointer_state(state);
  if (handled) return {std::nullopt, true};
  return deliver_key(root, key, false);
}

// Repeats are not routed to the tree. They are swallowed if the first press was used there, and
// otherwise go to the application marked as repeats.
DispatchOutcome key_repeated(ProductRoot& root, const host_event::Key& key) {
  const auto& consumed = root.ui_host.interaction.input.consumed_keys;
  if (std::find(consumed.begin(), consumed.end(), key.key) != consumed.end()) return {std::nullopt, true};
  return deliver_key(root, key, true);
}

PointerKind tree_kind(std::uint8_t phase) {
  switch (phase) {
    case kPointerCancel:
      return PointerKind::Cancel;
    case kPointerPrimaryPress:
      return PointerKind::Press;
    case kPointerRelease:
      return PointerKind::Release;
    case kPointerSecondaryPress:
      return PointerKind::SecondaryPress;
    default:
      return PointerKind::Move;
  }
}

void deliver_to_app(ProductRoot& root, const PointerHit& hit, HostEvent event) {
  // The region is written before the event is queued, so an application that reads the event finds
  // the region belonging to it.
  set_app_pointer_region(root, hit.region, hit.app);
  push_host_event_to_app(root, std::move(event), hit.app);
}

DispatchOutcome pointer(HostWindow& window, const host_event::Pointer& event) {
  ProductRoot& root = window.product_root;
  HostInputInteraction& input = root.ui_host.interaction.input;
  // Without a recorded press there is nothing to release, as after reset_input_interaction has
  // dropped it.
  if (event.phase == kPointerRelease && !input.pressed_pointer) return {};
  const PointerHit fresh = hit_test_point(window, event.x, event.y);
  bool to_tree = true;
  if (event.phase == kPointerPrimaryPress) {
    // Whether the host's own tree owns the press starts from the hit itself and may be raised
    // below if a handler takes it.
    input.pressed_pointer = PressedPointer{fresh, fresh.host_node};
  } else if (input.pressed_pointer) {
    // Once a press is recorded, its owner decides: events of a press that went to the application
    // are not offered to the tree.
    to_tree = input.pressed_pointer->ui_took_press;
  }
  const bool pressed_record = event.phase != kPointerPrimaryPress && input.pressed_pointer.has_value();
  // While a press lasts, its events keep the target and application hit at the start, even when
  // the pointer has moved off them. A hover without a press uses the fresh hit.
  const PointerHit hit = pressed_record ? input.pressed_pointer->hit : fresh;

  bool handled = false;
  if (to_tree) {
    handled = dispatch_pointer(window, tree_kind(event.phase), hit.target, event.x, event.y, 0.0F, 0.0F);
    if (handled && event.phase == kPointerPrimaryPress) input.pressed_pointer->ui_took_press = true;
  }
  // Read before the record is dropped on the next line; otherwise a release would lose track of
  // who took the press. Without a press, the element under the pointer decides.
  const bool ui_flag = input.pressed_pointer ? input.pressed_pointer->ui_took_press : hit.host_node;
  if (event.phase == kPointerCancel || event.phase == kPointerRelease) input.pressed_pointer.reset();
  if (!handled && !ui_flag) {
    // The application has the press: no element of the host's own shows pressed.
    if (event.phase == kPointerPrimaryPress) {
      root.ui_host.interaction.input.last_pressed.reset();
      publish_pointer_state(root.ui_host);
    }
    deliver_to_app(root, hit, event);
    return {};
  }
  return {hit.target, true};
}

DispatchOutcome wheel(HostWindow& window, const host_event::Wheel& event) {
  ProductRoot& root = window.product_root;
  const PointerHit hit = hit_test_point(window, event.x, event.y);
  const bool handled = dispatch_pointer(window, PointerKind::Wheel, hit.target, event.x, event.y, event.dx, event.dy);
  // An open focus trap takes the wheel even when nothing scrolled, so the content behind it does
  // not move.
  if (handled || vesk_ui::innermost_trap(root.ui_host.interaction.surface.focus.scopes)) return {hit.target, true};
  constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
  // A turn that is zero on both axes is not worth an event to the application.
  if (std::fabs(event.dx) > kEpsilon || std::fabs(event.dy) > kEpsilon) deliver_to_app(root, hit, event);
  return {};
}

DispatchOutcome touch(HostWindow& window, const host_event::Touch& event) {
  ProductRoot& root = window.product_root;
  UiHostState& state = root.ui_host;
  HostInputInteraction& input = state.interaction.input;
  const PointerHit hit = hit_test_point(window, event.x, event.y);
  // Phase 1 starts a touch and fixes its hit and owner. A second start with the same id replaces
  // the old record.
  if (event.phase == 1) input.touches.insert_or_assign(event.id, PressedPointer{hit, hit.host_node});
  const auto found = input.touches.find(event.id);
  // A move or end whose start is not on record is ignored, as when a reset came in between.
  if (found == input.touches.end()) return {};
  // Copied because the erase below invalidates the iterator while the record is still needed.
  const PressedPointer record = found->second;
  // Any phase other than 1 or 2 ends the touch, so its id is free for the next one.
  if (event.phase != 1 && event.phase != 2) input.touches.erase(found);
  // Ownership comes from the first hit alone. Unlike a pointer press, a touch is not offered to
  // the tree when it began over an application.
  if (!record.ui_took_press) {
    deliver_to_app(root, record.hit, event);
    return {};
  }
  if (const vesk_ui::Element* tree = mounted_tree(root)) {
    const vesk_ui::LayoutRectQuery rects = layout_rect_query(state.frame.last_roots);
    const auto kind = event.phase == 1   ? vesk_ui::PointerEventKind::Down
                      : event.phase == 2 ? vesk_ui::PointerEventKind::Move
                      : event.phase == 3 ? vesk_ui::PointerEventKind::Up
                                         : vesk_ui::PointerEventKind::Cancel;
    const std::optional<std::string_view> target =
        record.hit.target ? std::optional<std::string_view>(*record.hit.target) : std::nullopt;
    vesk_ui::process_pointer_gestures(state.interaction.surface, *tree, event.id, kind, target, event.x, event.y, rects);
    // Applied after the gesture step and before the pointer state is published, so the published
    // state already reflects it.
    apply_pending_gesture(window);
    if (event.phase == 1 && record.hit.target) input.touch_presses.insert_or_assign(event.id, *record.hit.target);
    // An ended touch presses nothing any more, or its element would show pressed until a cancel.
    if (event.phase != 1 && event.phase != 2) input.touch_presses.erase(event.id);
    publish_pointer_state(state);
  }
  return {record.hit.target, true};
}

// Ends the tree's gestures first, then clears the remembered input, and then passes the event to
// the host applications rather than to a single one, since any of them may be holding input.
DispatchOutcome cancel(HostWindow& window, const HostEvent& event) {
  ProductRoot& root = window.product_root;
  dispatch_pointer(window, PointerKind::Cancel, std::nullopt, 0.0F, 0.0F, 0.0F, 0.0F);
  reset_input_interaction(root.ui_host);
  for_each_host_app(root, [&event](HostAppGuard& guard) { host_input_push_event(guard.world(), event); });
  return {};
}

}  // namespace

void push_host_event_to_app(ProductRoot& root, HostEvent event, const std::optional<PointerAppEntry>& entry) {
  // Moving out of the capture is sound because with_app_world runs the use at most once. With no
  // matching application, the event is dropped.
  with_app_world(root, entry, [&event](vesk_ecs::World& world) { host_input_push_event(world, std::move(event)); });
}

void set_app_pointer_region(ProductRoot& root, HostPointerRegion region, const std::optional<PointerAppEntry>& entry) {
  with_app_world(root, entry, [region](vesk_ecs::World& world) { set_host_pointer_region(world, region); });
}

namespace {

// A click that assistive technology asks for on an element of the window's own tree presses that
// element, as a pointer's tap or the keyboard's Enter would. Without it the adapter answered the
// screen reader's click as done while the press reached only the hosted application, which does
// not own these elements. None when neither the node nor an element around it takes presses.
std::optional<DispatchOutcome> click_on_tree(HostWindow& window, const AccessibilityActionRequest& request) {
  const auto* plain = std::get_if<accessibility_request::Plain>(&request.action);
  // Other actions fall through to the application, as does a click whose target is not in the
  // tree.
  if (plain == nullptr || plain->action != AccessibilityAction::Click) return std::nullopt;
  const vesk_ui::Element* tree = mounted_tree(window.product_root);
  if (tree == nullptr) return std::nullopt;
  // The innermost element on the node's path that takes presses, as a pointer's press would pick
  // it: a switch's row takes the press for the switch it shows.
  const auto path = vesk_ui::element_path_to_key(*tree, request.target);
  if (!path) return std::nullopt;
  const auto pressable = std::find_if(path->rbegin(), path->rend(),
                                      [](const vesk_ui::Element* element) { return element->handlers().press != nullptr; });
  if (pressable == path->rend()) return std::nullopt;
  std::optional<vesk_ui::HandlerResponse> record = vesk_ui::activate_element(**pressable, std::monostate{});
  if (record) log_press_bytes(window.product_root.ui_host.interaction.input, *record);
  publish_pointer_state(window.product_root.ui_host);
  // The returned optional is filled even if the press gave no response, so dispatch_host_input
  // does not forward a click on an element of the tree to the application.
  return DispatchOutcome{std::nullopt, record.has_value()};
}

}  // namespace

std::expected<void, SemanticInputError> validate_accessibility_request(const AccessibilityActionRequest& request) {
  return check_action_request(request);
}

// Checks and queues first and commits afterwards, so an error return leaves both the stored
// revision and the root's counter as they were.
std::expected<void, vesk_ui::TargetTagError> apply_input_modality(ProductRoot& root, InputModality modality) {
  HostEnvironmentRevisions& revisions = root.environment.revisions;
  const std::uint64_t revision = next_environment_revision(revisions, kLastInputGroup);
  // A revision has to be greater than the stored one. If the counter can go no further, the change
  // is refused before anything is touched.
  if (const auto current = revisions.find(kLastInputGroup); current != revisions.end() && revision <= current->second) {
    return std::unexpected(vesk_ui::TargetTagError{std::string(kHostInputTag), "the revision does not advance"});
  }
  // A root without a surface still records the new revision; only the queueing and the surface
  // update are skipped.
  vesk_ui::SurfaceEnvironmentCell* surface = root.surface ? root.surface->environment.get() : nullptr;
  if (surface != nullptr) {
    auto queued = vesk_ui::queue_environment_change(
        surface->borrow_mut()->pending,
        {std::string(kHostInputTag), vesk_ui::LastInputEnvironment{modality}, 1});
    if (!queued) return std::unexpected(std::move(queued.error()));
  }
  revisions.insert_or_assign(std::string(kLastInputGroup), revision);
  // The counter stops at its maximum instead of wrapping to zero, which would make a newer
  // environment look older.
  if (root.environment_revision != std::numeric_limits<std::uint64_t>::max()) root.environment_revision += 1;
  // Must follow the increment, because the surface is updated under the new number.
  if (surface != nullptr) vesk_ui::update_surface_environment(*surface->borrow_mut(), root.environment_revision);
  return {};
}

// Forgets all presses, touches, drags and consumed keys in one step, so that releases arriving
// later find no record and are ignored. Focus is left as it was. Publishing comes last so that the
// visible state matches the cleared fields.
void reset_input_interaction(UiHostState& state) {
  state.interaction.surface.gesture = vesk_ui::GestureState{};
  HostInputInteraction& input = state.interaction.input;
  input.capture.reset();
  input.hover_target.reset();
  input.keyboard_pressed.reset();
  input.last_pressed.reset();
  input.touch_presses.clear();
  input.pointer_inside = false;
  input.consumed_keys.clear();
  input.pressed_pointer.reset();
  input.touches.clear();
  input.scroll_bar_drag.reset();
  publish_pointer_state(state);
}

DispatchOutcome dispatch_host_input(HostWindow& window, const HostEvent& event, std::uint8_t modality) {
  ProductRoot& root = window.product_root;
  // The handlers below read the mounted tree and its layout, so the build comes before any
  // routing.
  ui_host_ensure_built(root);
  sync_modality(root, modality);

  if (const auto* key = std::get_if<host_event::Key>(&event)) {
    // The release test comes first, so a key that is up counts as a release whatever its repeat
    // flag says.
    if (!key->pressed) return key_released(window, *key);
    if (key->repeat) return key_repeated(root, *key);
    return key_pressed(window, *key);
  }
  if (const auto* pointer_event = std::get_if<host_event::Pointer>(&event)) return pointer(window, *pointer_event);
  if (const auto* wheel_event = std::get_if<host_event::Wheel>(&event)) return wheel(window, *wheel_event);
  if (const auto* touch_event = std::get_if<host_event::Touch>(&event)) return touch(window, *touch_event);
  if (std::holds_alternative<host_event::Gamepad>(event)) {
    // Gamepad input has no position to hit test, so it goes to the first application that can take
    // it.
    push_host_event_to_app(root, event, std::nullopt);
    return {};
  }
  if (const auto* lifecycle = std::get_if<host_event::Lifecycle>(&event)) {
    // Suspension may cut off releases that would otherwise arrive, so it is treated as a cancel.
    // Other lifecycle events are simply passed on.
    if (lifecycle->kind == kLifecycleSuspended) return cancel(window, event);
    push_host_event_to_app(root, event, std::nullopt);
    return {};
  }
  if (const auto* message = std::get_if<host_event::TextMessage>(&event)) {
    // A message whose name is blank is dropped here.
    if (!is_blank(text_message_name(message->message))) push_host_event_to_app(root, event, std::nullopt);
    return {};
  }
  if (const auto* request = std::get_if<host_event::Accessibility>(&event)) {
    // An invalid request is dropped before the tree or the application can act on it.
    if (!validate_accessibility_request(request->request)) return {};
    if (auto clicked = click_on_tree(window, request->request)) return *clicked;
    push_host_event_to_app(root, event, std::nullopt);
    return {};
  }
  // Event types not matched above end here and are treated as a cancel.
  return cancel(window, event);
}

}  // namespace vesk_app
