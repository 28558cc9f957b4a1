#pragma once
// The laid node a descriptor keeps. A descriptor's node is a copy of the node at its place in its
// parent's laid subtree, and that subtree holds every node below it again: copied into each
// descriptor, a tree of depth d is held d times over. A holder instead either owns its node or
// shares one inside a subtree another holder owns (the node at its place in its parent's), so a
// subtree laid out once is held once. A write through a sharing holder lands in the owner's subtree
// as well, where the bottom-up sync would have copied it.
//
// A copy of a holder is a deep copy that owns its node, as a copy of the node itself would be: two
// descriptors copied apart never write into each other's nodes.
#include <memory>
#include <utility>

#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

class LayoutNodeHolder {
 public:
  LayoutNodeHolder() = default;
  LayoutNodeHolder(const LayoutNodeHolder& other)
      : node_(other.node_ ? std::make_shared<LayoutNode>(*other.node_) : nullptr) {}
  LayoutNodeHolder(LayoutNodeHolder&&) noexcept = default;
  LayoutNodeHolder& operator=(const LayoutNodeHolder& other) {
    if (this != &other) {
      node_ = other.node_ ? std::make_shared<LayoutNode>(*other.node_) : nullptr;
      shared_ = false;
    }
    return *this;
  }
  LayoutNodeHolder& operator=(LayoutNodeHolder&&) noexcept = default;
  // Owns `node` from here on.
  LayoutNodeHolder& operator=(LayoutNode&& node) {
    node_ = std::make_shared<LayoutNode>(std::move(node));
    shared_ = false;
    return *this;
  }

  bool has_value() const { return node_ != nullptr; }
  explicit operator bool() const { return node_ != nullptr; }
  const LayoutNode& operator*() const { return *node_; }
  LayoutNode& operator*() { return *node_; }
  const LayoutNode* operator->() const { return node_.get(); }
  LayoutNode* operator->() { return node_.get(); }

  // Owns a copy of `node`, copied straight into its place.
  LayoutNode& emplace(const LayoutNode& node) {
    node_ = std::make_shared<LayoutNode>(node);
    shared_ = false;
    return *node_;
  }
  void reset() {
    node_.reset();
    shared_ = false;
  }
  // Holds `node`, which lies in the subtree `owner` holds, sharing that subtree.
  void share(const LayoutNodeHolder& owner, LayoutNode& node) {
    node_ = std::shared_ptr<LayoutNode>(owner.node_, &node);
    shared_ = true;
  }
  // Whether the node lies in a subtree another holder owns.
  bool shared() const { return shared_; }

 private:
  std::shared_ptr<LayoutNode> node_;
  bool shared_ = false;
};

}  // namespace vesk_ui
