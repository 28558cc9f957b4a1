#pragma once
// The accessibility-tree adapter of one native window: the platform's side of the window's
// accessibility tree. The host attaches it before the window is first shown and hands it complete
// tree updates; the platform's requests come back through the shared accessibility state
// (`request_initial_tree`, `queue_accessibility_action`). Calls are made on the main thread.
#include <expected>
#include <string>
#include <string_view>

#include "framework/app/accessibility/accessibility_host_state.h"
#include "framework/app/accessibility/accessibility_tree.h"
#include "framework/app/shell/main_queue.h"
#include "framework/app/shell/window_queries.h"

namespace vesk_app {

inline constexpr std::string_view kAdapterAttachFailure = "the platform accessibility adapter could not attach";

// The platform refused the adapter (no window to attach to, or one that was already shown).
struct AdapterAttachFailure {
  bool operator==(const AdapterAttachFailure&) const = default;
};
inline std::string to_string(AdapterAttachFailure) { return std::string(kAdapterAttachFailure); }

class AccessibilityAdapter {
 public:
  virtual ~AccessibilityAdapter() = default;
  // Refuses a window that has been shown already: the platform may have asked it for its tree.
  virtual std::expected<void, AdapterAttachFailure> attach(MainQueue& queue, const NativeWindow& window,
                                                           SharedAccessibilityHost host, RedrawTarget redraw) = 0;
  // The whole tree; the adapter replaces what it held.
  virtual std::expected<void, std::string> update_tree(TreeUpdate update) = 0;
  // The native window gained or lost the keyboard focus.
  virtual void update_window_focus(bool focused) = 0;
  // Gives the window back as it was before the adapter attached; the slot calls it once.
  virtual void detach() = 0;
};

}  // namespace vesk_app
