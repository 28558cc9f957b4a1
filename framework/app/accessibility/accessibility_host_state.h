#pragma once
// The accessibility state one window shares with its adapter's callbacks: the published snapshot,
// the id registry, the coordinate transform, the flags both sides set and clear, and the queue of
// action requests. Every access takes its mutex only to copy in or take out; a holder that failed
// poisons it, and every operation then reports the poisoned state instead of using it.
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <type_traits>

#include "framework/app/accessibility/accessibility_action_request.h"
#include "framework/app/accessibility/accessibility_projection.h"
#include "framework/app/accessibility/semantic_error.h"
#include "framework/app/accessibility/semantic_ids.h"
#include "framework/app/shell/main_queue.h"
#include "framework/app/shell/shell.h"
#include "framework/base/poison_mutex.h"
#include "framework/ui/semantics/semantics_build.h"

namespace vesk_app {

struct AccessibilityHostState {
  // What the adapter was last given (the window's first snapshot until the first export).
  std::optional<vesk_ui::SemanticsSnapshot> snapshot;
  SemanticIdRegistry registry;
  AccessibilityTransform transform;
  // The platform has asked for the tree: the window exports from now on.
  bool active = false;
  // Set when the adapter attaches; the first export clears it. While it is set an initial-tree
  // request is answered by the next export instead of at once.
  bool attached = false;
  // The platform asked for the whole tree: the next export publishes even an unchanged snapshot.
  bool republish_requested = false;
  // The platform side wants the window drawn again after the next export.
  bool redraw_requested = false;
  std::deque<AccessibilityActionRequest> action_requests;
};

using AccessibilityHost = vesk::PoisonMutex<AccessibilityHostState>;
using SharedAccessibilityHost = std::shared_ptr<AccessibilityHost>;

// Runs `use` on the state under its lock and gives what it returns; a poisoned lock is the error
// and `use` does not run.
template <class Use>
auto with_accessibility_state(AccessibilityHost& host, Use&& use)
    -> std::expected<std::invoke_result_t<Use&, AccessibilityHostState&>, SemanticError> {
  auto locked = host.lock();
  if (locked.poisoned) return std::unexpected(state_poisoned());
  if constexpr (std::is_void_v<std::invoke_result_t<Use&, AccessibilityHostState&>>) {
    use(*locked.guard);
    return {};
  } else {
    return use(*locked.guard);
  }
}

// The window whose redraw the accessibility side asks for; the window may already be gone.
struct RedrawTarget {
  MainQueue* queue = nullptr;
  std::weak_ptr<ShellWindow> window;
};

// Asks the shell to draw the window again (which also wakes the loop), under the main-queue rule:
// directly on the main thread, else run there while the caller waits. No window: nothing.
void request_window_redraw(const RedrawTarget& target);

std::expected<void, SemanticError> mark_attached(AccessibilityHost& host);
std::expected<bool, SemanticError> semantics_active(AccessibilityHost& host);
std::expected<bool, SemanticError> semantics_republish_requested(AccessibilityHost& host);
// Reads the redraw-requested flag and clears it.
std::expected<bool, SemanticError> take_semantics_redraw_request(AccessibilityHost& host);

// The assistive side's first request for the tree. Marks the state active; while the adapter is
// freshly attached the next export answers (none here, the request is recorded), else the
// projection of the published snapshot. A poisoned state answers none. The window is asked for a
// redraw in every case, so that the next frame exports.
std::optional<TreeUpdate> request_initial_tree(AccessibilityHost& host, const RedrawTarget& redraw);

// The assistive side's action: queued for the next export's drain, which the redraw brings about.
// A poisoned state drops the request.
void queue_accessibility_action(AccessibilityHost& host, AccessibilityActionRequest request,
                                const RedrawTarget& redraw);

}  // namespace vesk_app
