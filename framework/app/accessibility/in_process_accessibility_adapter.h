#pragma once
// The adapter of this platform: an in-process accessibility tree. It keeps the tree the updates
// describe and records every call, so that a test reads the tree as a screen reader would and
// plays the assistive side through the same two entries a platform bridge uses.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/accessibility/accessibility_adapter.h"

namespace vesk_app {

class InProcessAccessibilityAdapter final : public AccessibilityAdapter {
 public:
  // What every adapter of a test saw, kept after the slot has dropped the adapter.
  struct Record {
    std::vector<TreeUpdate> updates;
    std::vector<bool> window_focus;
    int attaches = 0;
    int detaches = 0;
    // The tree a screen reader sees now.
    std::map<AccessibilityNodeId, AccessibilityNode> nodes;
    std::optional<TreeDescription> tree;
    AccessibilityNodeId focus = 0;
    // The first node with this label, or null.
    const AccessibilityNode* labelled(std::string_view label) const;
  };

  explicit InProcessAccessibilityAdapter(std::shared_ptr<Record> record = std::make_shared<Record>());

  std::expected<void, AdapterAttachFailure> attach(MainQueue& queue, const NativeWindow& window,
                                                   SharedAccessibilityHost host, RedrawTarget redraw) override;
  std::expected<void, std::string> update_tree(TreeUpdate update) override;
  void update_window_focus(bool focused) override;
  void detach() override;

  // The assistive side: ask for the tree (an answer given at once is applied as an update would
  // be), and ask for an action.
  std::optional<TreeUpdate> ask_initial_tree();
  void perform(AccessibilityActionRequest request);

  const std::shared_ptr<Record>& record() const { return record_; }

 private:
  void apply(const TreeUpdate& update);

  std::shared_ptr<Record> record_;
  SharedAccessibilityHost host_;
  RedrawTarget redraw_;
};

}  // namespace vesk_app
