#pragma once
// The laid node a descriptor keeps. A descriptor's node equals the node at its place in its
// parent's laid subtree, and that subtree holds every node below it again: copied into each
// descriptor, a tree of depth d is held d times over. A holder instead either owns its node or
// shares one inside a subtree another holder owns (the node at its place in its parent's), so a
// subtree laid out once is held once. A write through a sharing holder lands in the owner's subtree
// as well, where the bottom-up sync would have copied it.
//
// A copy of a holder is a deep copy that owns its node, as a copy of the node itself would be: two
// holders copied apart never write into each other's nodes.
//
// An owned node sits alone in a list of roots (`home`), so that a root's node can be handed out as
// the surface's roots without a copy.
#include <memory>
#include <utility>
#include <vector>

#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

class LayoutNodeHolder {
 public:
  LayoutNodeHolder() = default;
  LayoutNodeHolder(const LayoutNodeHolder& other) {
    if (other.node_) emplace(*other.node_);
  }
  LayoutNodeHolder(LayoutNodeHolder&& other) noexcept
      : node_(std::move(other.node_)), home_(std::exchange(other.home_, nullptr)) {}
  LayoutNodeHolder& operator=(const LayoutNodeHolder& other) {
    if (this == &other) return *this;
    if (other.node_) {
      emplace(*other.node_);
    } else {
      reset();
    }
    return *this;
  }
  LayoutNodeHolder& operator=(LayoutNodeHolder&& other) noexcept {
    if (this == &other) return *this;
    node_ = std::move(other.node_);
    home_ = std::exchange(other.home_, nullptr);
    return *this;
  }
  // Owns `node` from here on.
  LayoutNodeHolder& operator=(LayoutNode&& node) {
    auto home = std::make_shared<std::vector<LayoutNode>>();
    home->push_back(std::move(node));
    adopt(std::move(home));
    return *this;
  }

  bool has_value() const { return node_ != nullptr; }
  explicit operator bool() const { return node_ != nullptr; }
  const LayoutNode& operator*() const { return *node_; }
  LayoutNode& operator*() { return *node_; }
  const LayoutNode* operator->() const { return node_.get(); }
  LayoutNode* operator->() { return node_.get(); }

  // Owns a copy of `node`, copied straight into its place. A copy that fails for memory leaves the
  // holder as it was.
  LayoutNode& emplace(const LayoutNode& node) {
    auto home = std::make_shared<std::vector<LayoutNode>>();
    home->push_back(node);
    adopt(std::move(home));
    return *node_;
  }
  void reset() {
    node_.reset();
    home_ = nullptr;
  }
  // Holds `node`, which lies in the subtree `owner` holds, sharing that subtree.
  void share(const LayoutNodeHolder& owner, LayoutNode& node) {
    node_ = std::shared_ptr<LayoutNode>(owner.node_, &node);
    home_ = nullptr;
  }
  // Whether the node lies in a subtree another holder owns.
  bool shared() const { return node_ != nullptr && home_ == nullptr; }
  // The one-node list an owned node sits in, sharing the subtree; null for a shared or no node.
  std::shared_ptr<std::vector<LayoutNode>> home() const {
    return home_ ? std::shared_ptr<std::vector<LayoutNode>>(node_, home_) : nullptr;
  }

 private:
  void adopt(std::shared_ptr<std::vector<LayoutNode>> home) {
    home_ = home.get();
    node_ = std::shared_ptr<LayoutNode>(std::move(home), &home_->front());
  }

  std::shared_ptr<LayoutNode> node_;
  // Where an owned node sits; kept alive by `node_`.
  std::vector<LayoutNode>* home_ = nullptr;
};

}  // namespace vesk_ui
