#include "framework/ui/input/focus_sync.h"

#include <algorithm>
#include <cstddef>

#include "framework/ui/focus/focus_notify.h"
#include "framework/ui/gesture/press_tracking.h"

namespace vesk_ui {
namespace {

void focus_or_clear(FocusState& state, std::span<const FocusCandidate> candidates, const std::optional<std::string>& key) {
  if (key) {
    focus_set(state, candidates, *key);
  } else {
    state.focused.reset();
  }
}

bool scope_present(const FocusCandidates& layout, const std::string& key) {
  return std::ranges::any_of(layout.scopes, [&key](const auto& scope) { return scope.first == key; });
}

void close_scopes(FocusState& state, const FocusCandidates& layout) {
  for (std::size_t i = state.scopes.size(); i > 0; --i) {
    if (scope_present(layout, state.scopes[i - 1].scope_key)) continue;
    const std::optional<std::string> restore = std::move(state.scopes[i - 1].restore_key);
    state.scopes.erase(state.scopes.begin() + static_cast<std::ptrdiff_t>(i - 1));
    if (find_focus_candidate(layout.entries, state.focused) != nullptr) continue;
    focus_or_clear(state, layout.entries,
                   focus_allowed(state.scopes, layout.entries, restore) ? restore : std::nullopt);
  }
}

void open_scopes(FocusState& state, const FocusCandidates& layout) {
  for (const auto& [key, kind] : layout.scopes) {
    if (std::ranges::any_of(state.scopes, [&key](const FocusScopeEntry& entry) { return entry.scope_key == key; })) {
      continue;
    }
    state.scopes.push_back(FocusScopeEntry{key, state.focused, kind == FocusScope::Trap});
    const auto autofocus = std::ranges::find_if(layout.entries, [&key](const FocusCandidate& candidate) {
      return candidate.autofocus && std::ranges::find(candidate.scope_path, key) != candidate.scope_path.end();
    });
    if (autofocus != layout.entries.end()) {
      focus_set(state, layout.entries, autofocus->key);
      continue;
    }
    const std::vector<std::string> order = focus_order(layout.entries, key, std::nullopt, {});
    focus_or_clear(state, layout.entries, order.empty() ? std::nullopt : std::optional<std::string>(order.front()));
  }
}

// The focused element is gone or outside the trap: its successor in the previous order that
// survives, else the first of the new order.
void hand_on_lost_focus(FocusState& state, const FocusCandidates& layout) {
  if (!state.focused || focus_allowed(state.scopes, layout.entries, state.focused)) return;
  const std::vector<std::string> order = focus_order(layout.entries, innermost_trap(state.scopes), std::nullopt, {});
  std::optional<std::string> successor;
  if (auto at = std::ranges::find(state.order, *state.focused); at != state.order.end()) {
    const auto survivor =
        std::find_if(at, state.order.end(), [&order](const std::string& key) { return std::ranges::find(order, key) != order.end(); });
    if (survivor != state.order.end()) successor = *survivor;
  }
  if (!successor && !order.empty()) successor = order.front();
  focus_or_clear(state, layout.entries, successor);
}

void notify_after(const Element& tree, const std::optional<std::string>& old_key, const FocusState& focus) {
  notify_focus_change(tree, old_key, focus.focused);
  notify_focus_visible(tree, focus.focused, focus.focused && focus.focus_visible);
}

}  // namespace

void sync_focus(SurfaceInteraction& state, const Element& tree, const FocusCandidates& layout) {
  drop_stale_gesture_state(state.gesture, &tree);
  FocusState& focus = state.focus;
  const std::optional<std::string> old_key = focus.focused;
  close_scopes(focus, layout);
  open_scopes(focus, layout);
  hand_on_lost_focus(focus, layout);
  focus.order = focus_order(layout.entries, innermost_trap(focus.scopes), focus.focused, {});
  notify_after(tree, old_key, focus);
}

bool focus_request_notify(SurfaceInteraction& state, const Element& tree, const FocusCandidates& layout,
                          const std::string& key) {
  const std::optional<std::string> old_key = state.focus.focused;
  const bool granted = focus_request(state.focus, layout.entries, key, true);
  notify_after(tree, old_key, state.focus);
  return granted;
}

}  // namespace vesk_ui
