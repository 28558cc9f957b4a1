#pragma once
// A window's accessibility adapter slot, attaching the adapter at the window's first show, and the
// per-frame export: the window's snapshot published to the adapter when it changed or the
// platform asked for the whole tree, then the drained action requests handed back.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/app/accessibility/accessibility_action_request.h"
#include "framework/app/accessibility/accessibility_adapter.h"
#include "framework/app/accessibility/accessibility_host_state.h"
#include "framework/app/product_root/ui_frame_state.h"
#include "framework/app/shell/main_queue.h"
#include "framework/app/shell/window_queries.h"

namespace vesk_app {

// The attached adapter with the state it shares and the window it is attached to. Dropping or
// replacing the slot detaches the adapter and lets go of the state and the window.
class AccessibilityAdapterSlot {
 public:
  AccessibilityAdapterSlot(std::unique_ptr<AccessibilityAdapter> adapter, SharedAccessibilityHost host,
                           NativeWindow view, RedrawTarget redraw);
  AccessibilityAdapterSlot(AccessibilityAdapterSlot&& other) noexcept = default;
  AccessibilityAdapterSlot& operator=(AccessibilityAdapterSlot&& other) noexcept;
  ~AccessibilityAdapterSlot();

  AccessibilityAdapter& adapter() { return *adapter_; }
  AccessibilityHost& host() { return *host_; }
  const SharedAccessibilityHost& shared_host() const { return host_; }
  const RedrawTarget& redraw() const { return redraw_; }

  // Writes "vesk: screen reader bridge: {}" the first time this window meets a failure: a failure
  // that repeats every frame (a poisoned state) is printed once, not sixty times a second.
  void report(const std::string& failure);

 private:
  void release();

  std::unique_ptr<AccessibilityAdapter> adapter_;
  SharedAccessibilityHost host_;
  NativeWindow view_;
  RedrawTarget redraw_;
  std::set<std::string> reported_;
};

inline constexpr std::string_view kInitialSemanticRoot = "window";

// Before the UI has been laid out: one empty "window" container.
vesk_ui::SemanticsSnapshot initial_window_snapshot();

// Attaches `adapter` to a window that has not been shown yet: the first snapshot checked and
// registered from number 1, the shared state at scale 1.0 by 1.0 marked attached. On failure it
// writes "vesk: screen reader bridge unavailable: {}" with the reason and gives none; the window
// goes on without accessibility.
std::optional<AccessibilityAdapterSlot> attach_accessibility_adapter(MainQueue& queue, const NativeWindow& window,
                                                                     std::unique_ptr<AccessibilityAdapter> adapter);

// The window's export for one frame, in this order: nothing without an adapter or before the
// platform has asked for the tree; the snapshot (its failure is dropped), published and handed to
// the adapter when it changed or the platform asked for the whole tree (the first export also
// ends the attached state); the queued action requests drained; a redraw when the platform side
// asked for one. Failures of the state, the publish, the update and the drain are reported
// (`AccessibilityAdapterSlot::report`) and the frame goes on. Gives the drained requests.
std::vector<AccessibilityActionRequest> export_accessibility_frame(AccessibilityAdapterSlot* slot,
                                                                   const UiFrameState& frame, double scale_factor);

}  // namespace vesk_app
