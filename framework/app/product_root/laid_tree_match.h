#pragma once
// Whether a frame laid out the same nodes as the one the host kept, so the host can keep what it
// derived from that frame (its copy of the roots, the focusable nodes) instead of deriving it again.
#include <span>
#include <vector>

#include "framework/ui/layout/layout_node.h"

namespace vesk_app {

// What the host derived from its kept roots that the nodes themselves do not hold: whether each
// Leaf's widget answered focusable, in pre-order. A widget is kept by identity and may change that
// answer in place.
struct LaidTreeAnswers {
  std::vector<bool> leaf_focusable;
};
LaidTreeAnswers laid_tree_answers(std::span<const vesk_ui::LayoutNode> roots);

// The same roots in the same order, node for node: every rectangle, origin and constraint float
// with the same bits, the same kind, surface state and lines, and the very same key, style list and
// custom widget objects (so keeping the old nodes changes no identity a cache may key on), each
// widget still giving the focusable answer `b_answers` took from `b`.
bool same_laid_trees(std::span<const vesk_ui::LayoutNode> a, std::span<const vesk_ui::LayoutNode> b,
                     const LaidTreeAnswers& b_answers);

}  // namespace vesk_app
