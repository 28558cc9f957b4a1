/*
 * Carries a window's semantics to the platform's accessibility adapter and brings the platform's
 * action requests back. Attaching builds a shared host state with a one-node placeholder tree,
 * hands it to the adapter and wraps both in a slot. From then on, each frame publishes a new tree
 * if one is needed, drains the queued actions and asks for a redraw if the state wants one.
 * Failures while attaching mean no slot; later ones are reported through the slot and the frame
 * goes on or returns early.
 */
#include "framework/app/accessibility/accessibility_export.h"

#include <fmt/format.h>

#include <utility>

#include "framework/app/accessibility/semantic_action_drain.h"
#include "framework/app/accessibility/semantic_ids.h"
#include "framework/app/accessibility/window_semantics.h"
#include "framework/base/diagnostics.h"

namespace vesk_app {
namespace {

// Under the lock, without copying the published snapshot out: the comparison runs every frame.
std::expected<bool, SemanticError> published_unchanged(AccessibilityHost& host,
                                                       const vesk_ui::SemanticsSnapshot& snapshot) {
  // With nothing published yet the result is false, so the first snapshot goes out.
  return with_accessibility_state(host, [&snapshot](AccessibilityHostState& state) {
    return state.snapshot && *state.snapshot == snapshot;
  });
}

std::expected<void, SemanticError> end_attached_state(AccessibilityHost& host) {
  return with_accessibility_state(host, [](AccessibilityHostState& state) { state.attached = false; });
}

// A republish request skips the comparison, so even an identical tree is delivered again. The
// comparison has to come before publish_semantics, which takes the snapshot by move. The attached
// flag is cleared last, only after the adapter has accepted the tree.
void export_snapshot(AccessibilityAdapterSlot& slot, vesk_ui::SemanticsSnapshot snapshot) {
  AccessibilityHost& host = slot.host();
  const std::expected<bool, SemanticError> republish = semantics_republish_requested(host);
  if (!republish) return slot.report(to_string(republish.error()));
  if (!*republish) {
    const std::expected<bool, SemanticError> unchanged = published_unchanged(host, snapshot);
    if (!unchanged) return slot.report(to_string(unchanged.error()));
    if (*unchanged) return;
  }
  std::expected<TreeUpdate, SemanticError> update = publish_semantics(host, std::move(snapshot));
  if (!update) return slot.report(to_string(update.error()));
  const std::expected<void, std::string> delivered = slot.adapter().update_tree(std::move(*update));
  if (!delivered) return slot.report(delivered.error());
  if (auto ended = end_attached_state(host); !ended) slot.report(to_string(ended.error()));
}

}  // namespace

AccessibilityAdapterSlot::AccessibilityAdapterSlot(std::unique_ptr<AccessibilityAdapter> adapter,
                                                   SharedAccessibilityHost host, NativeWindow view, RedrawTarget redraw)
    : adapter_(std::move(adapter)), host_(std::move(host)), view_(std::move(view)), redraw_(std::move(redraw)) {}

AccessibilityAdapterSlot& AccessibilityAdapterSlot::operator=(AccessibilityAdapterSlot&& other) noexcept {
  if (this != &other) {
    // The old adapter must be detached before its pointer is overwritten; a plain member move
    // would destroy it without calling detach(). The moved-from slot is left with a null adapter,
    // so its destructor does not detach the window a second time.
    release();
    adapter_ = std::move(other.adapter_);
    host_ = std::move(other.host_);
    view_ = std::move(other.view_);
    redraw_ = std::move(other.redraw_);
    reported_ = std::move(other.reported_);
  }
  return *this;
}

AccessibilityAdapterSlot::~AccessibilityAdapterSlot() { release(); }

// Can run repeatedly: after the first call the adapter is null, so detach() is not called again.
void AccessibilityAdapterSlot::release() {
  // The state first, then the adapter's own detachment from the window, then the window.
  host_.reset();
  if (adapter_) adapter_->detach();
  adapter_.reset();
  view_.reset();
  redraw_ = {};
}

void AccessibilityAdapterSlot::report(const std::string& failure) {
  // The insert succeeds only for a text not seen before, so a failure that recurs every frame is
  // logged once per slot.
  if (reported_.insert(failure).second) vesk::diagnostic(fmt::format("vesk: screen reader bridge: {}", failure));
}

vesk_ui::SemanticsSnapshot initial_window_snapshot() {
  vesk_ui::SemanticNode window;
  window.id = std::string(kInitialSemanticRoot);
  window.label = std::string();
  window.role = static_cast<std::uint8_t>(vesk_ui::SemanticRole::GenericContainer);
  vesk_ui::SemanticsSnapshot snapshot;
  // The id is copied before the node is moved into the list, since the root must name a node of
  // the snapshot.
  snapshot.root = window.id;
  snapshot.nodes.push_back(std::move(window));
  return snapshot;
}

// The state is complete before attach() runs, because the platform may ask for the tree as soon as
// the adapter is in place. Any failure logs its reason and returns an empty optional, leaving the
// window to run without a bridge.
std::optional<AccessibilityAdapterSlot> attach_accessibility_adapter(MainQueue& queue, const NativeWindow& window,
                                                                     std::unique_ptr<AccessibilityAdapter> adapter) {
  const auto unavailable = [](const std::string& reason) {
    vesk::diagnostic(fmt::format("vesk: screen reader bridge unavailable: {}", reason));
    return std::nullopt;
  };
  vesk_ui::SemanticsSnapshot snapshot = initial_window_snapshot();
  SemanticIdRegistry registry;
  if (auto checked = check_snapshot(snapshot); !checked) return unavailable(to_string(checked.error()));
  if (auto registered = register_snapshot_ids(registry, snapshot); !registered) {
    return unavailable(to_string(registered.error()));
  }
  AccessibilityHostState state;
  state.snapshot = std::move(snapshot);
  state.registry = std::move(registry);
  auto host = std::make_shared<AccessibilityHost>(std::move(state));
  if (auto marked = mark_attached(*host); !marked) return unavailable(to_string(marked.error()));
  RedrawTarget redraw{&queue, window};
  if (!adapter) return unavailable(to_string(AdapterAttachFailure{}));
  // The host is passed by copy, so the adapter and the slot can share the one state; the slot then
  // takes this function's reference.
  if (auto attached = adapter->attach(queue, window, host, redraw); !attached) {
    return unavailable(to_string(attached.error()));
  }
  return AccessibilityAdapterSlot(std::move(adapter), std::move(host), window, std::move(redraw));
}

// A null slot or inactive semantics returns before the snapshot is built, which spares that work
// on frames where nobody listens.
std::vector<AccessibilityActionRequest> export_accessibility_frame(AccessibilityAdapterSlot* slot,
                                                                   const UiFrameState& frame, double scale_factor) {
  if (slot == nullptr) return {};
  AccessibilityHost& host = slot->host();
  const std::expected<bool, SemanticError> active = semantics_active(host);
  if (!active) {
    slot->report(to_string(active.error()));
    return {};
  }
  if (!*active) return {};
  std::expected<std::optional<vesk_ui::SemanticsSnapshot>, std::string> semantics =
      window_semantics(frame, scale_factor);
  if (semantics && *semantics) export_snapshot(*slot, std::move(**semantics));
  std::vector<AccessibilityActionRequest> requests;
  // Draining follows the export, so the requests meet the state this frame has just published. It
  // runs even when there was no snapshot to export.
  std::expected<std::vector<AccessibilityActionRequest>, ActionDrainError> drained = drain_semantic_actions(host);
  if (drained) {
    requests = std::move(*drained);
  } else {
    slot->report(to_string(drained.error()));
  }
  // Taken even if the drain failed, so a pending wake-up is not held back by that error.
  const std::expected<bool, SemanticError> wake = take_semantics_redraw_request(host);
  if (wake && *wake) request_window_redraw(slot->redraw());
  return requests;
}

}  // namespace vesk_app
