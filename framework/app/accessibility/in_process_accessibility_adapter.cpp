/*
 * Keeps an accessibility tree in memory: `update_tree` and an immediate initial-tree answer both
 * replace the recorded tree through `apply`. `attach` must come first, since it supplies the
 * shared state and redraw target that the assistive-side calls work on; after `detach` those calls
 * do nothing. The record is shared, so it outlives the adapter while someone else holds it.
 */
#include "framework/app/accessibility/in_process_accessibility_adapter.h"

#include <utility>

namespace vesk_app {

// Scans in ascending id order. The pointer leads into `nodes` and dangles once the next `apply`
// clears the map.
const AccessibilityNode* InProcessAccessibilityAdapter::Record::labelled(std::string_view label) const {
  for (const auto& [id, node] : nodes) {
    if (node.label == label) return &node;
  }
  return nullptr;
}

InProcessAccessibilityAdapter::InProcessAccessibilityAdapter(std::shared_ptr<Record> record)
    : record_(std::move(record)) {}

std::expected<void, AdapterAttachFailure> InProcessAccessibilityAdapter::attach(MainQueue& queue,
                                                                                const NativeWindow& window,
                                                                                SharedAccessibilityHost host,
                                                                                RedrawTarget redraw) {
  // A refusal stores nothing and is not counted in `attaches`.
  if (!window || window_is_visible(queue, window)) return std::unexpected(AdapterAttachFailure{});
  host_ = std::move(host);
  redraw_ = std::move(redraw);
  ++record_->attaches;
  return {};
}

std::expected<void, std::string> InProcessAccessibilityAdapter::update_tree(TreeUpdate update) {
  // Must precede the move, which gives the contents of `update` away.
  apply(update);
  record_->updates.push_back(std::move(update));
  return {};
}

void InProcessAccessibilityAdapter::update_window_focus(bool focused) { record_->window_focus.push_back(focused); }

void InProcessAccessibilityAdapter::detach() {
  host_.reset();
  redraw_ = {};
  ++record_->detaches;
}

std::optional<TreeUpdate> InProcessAccessibilityAdapter::ask_initial_tree() {
  if (!host_) return std::nullopt;
  std::optional<TreeUpdate> answer = request_initial_tree(*host_, redraw_);
  // The answer replaces the tree but is not added to `updates`.
  if (answer) apply(*answer);
  return answer;
}

void InProcessAccessibilityAdapter::perform(AccessibilityActionRequest request) {
  if (host_) queue_accessibility_action(*host_, std::move(request), redraw_);
}

void InProcessAccessibilityAdapter::apply(const TreeUpdate& update) {
  record_->nodes.clear();
  // If an id occurs twice, the later node wins.
  for (const auto& [id, node] : update.nodes) record_->nodes.insert_or_assign(id, node);
  record_->tree = update.tree;
  record_->focus = update.focus;
}

}  // namespace vesk_app
