/*
 * Lets adapter callbacks and the window's frame trade flags, the published snapshot and action
 * requests through one mutex-guarded state. The platform side enters through the initial-tree
 * request and the action queue, which write under the lock and ask for a redraw once it is
 * released. The frame side reads or clears flags through the small accessors, which turn a
 * poisoned lock into an error.
 */
#include "framework/app/accessibility/accessibility_host_state.h"

#include <utility>

namespace vesk_app {

void request_window_redraw(const RedrawTarget& target) {
  const std::shared_ptr<ShellWindow> window = target.window.lock();
  if (!window || target.queue == nullptr) return;
  // The strong reference keeps the window alive for the task, and capturing it by reference works
  // because the caller waits until the task has run.
  target.queue->run("request_window_redraw", [&window] { window->request_redraw(); });
}

std::expected<void, SemanticError> mark_attached(AccessibilityHost& host) {
  return with_accessibility_state(host, [](AccessibilityHostState& state) { state.attached = true; });
}

std::expected<bool, SemanticError> semantics_active(AccessibilityHost& host) {
  return with_accessibility_state(host, [](AccessibilityHostState& state) { return state.active; });
}

std::expected<bool, SemanticError> semantics_republish_requested(AccessibilityHost& host) {
  return with_accessibility_state(host, [](AccessibilityHostState& state) { return state.republish_requested; });
}

std::expected<bool, SemanticError> take_semantics_redraw_request(AccessibilityHost& host) {
  // Reading and clearing share one lock, so a request set by another thread in between cannot be
  // lost.
  return with_accessibility_state(
      host, [](AccessibilityHostState& state) { return std::exchange(state.redraw_requested, false); });
}

std::optional<TreeUpdate> request_initial_tree(AccessibilityHost& host, const RedrawTarget& redraw) {
  std::optional<TreeUpdate> answer;
  {
    auto locked = host.lock();
    if (!locked.poisoned) {
      AccessibilityHostState& state = *locked.guard;
      state.active = true;
      if (state.attached) {
        state.republish_requested = true;
      } else if (state.snapshot) {
        answer = project_accessibility_tree(*state.snapshot, state.registry, state.transform);
      }
    }
  }
  // Outside the lock: the redraw may wait for the main thread, which takes the lock every frame.
  request_window_redraw(redraw);
  return answer;
}

void queue_accessibility_action(AccessibilityHost& host, AccessibilityActionRequest request,
                                const RedrawTarget& redraw) {
  {
    auto locked = host.lock();
    // Leaves before the redraw, unlike the initial-tree request, which asks for one even when the
    // state is poisoned.
    if (locked.poisoned) return;
    locked.guard->action_requests.push_back(std::move(request));
    locked.guard->redraw_requested = true;
  }
  request_window_redraw(redraw);
}

}  // namespace vesk_app
