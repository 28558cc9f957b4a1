#include "framework/app/product_root/laid_tree_match.h"

#include <cstddef>
#include <variant>

#include "framework/ui/style/same_bits.h"

namespace vesk_app {
// File-local helpers under the file's name: the library builds in unity batches.
namespace laid_tree_match {

bool same_surface_state(const vesk_ui::NodeSurfaceState& a, const vesk_ui::NodeSurfaceState& b) {
  for (std::size_t i = 0; i < a.ring_rgb.size(); ++i) {
    if (!vesk_ui::same_bits(a.ring_rgb[i], b.ring_rgb[i])) return false;
  }
  return vesk_ui::same_bits(a.ring_alpha, b.ring_alpha) && vesk_ui::same_bits(a.state_factor, b.state_factor) &&
         vesk_ui::same_bits(a.ring_width, b.ring_width) && vesk_ui::same_bits(a.progress, b.progress) &&
         a.state == b.state && a.previous_state == b.previous_state && a.reduced_motion == b.reduced_motion;
}

const vesk_ui::CustomWidget* leaf_widget(const vesk_ui::LayoutNode& node) {
  const auto* leaf = std::get_if<vesk_ui::ElementKind::Leaf>(&node.kind.value);
  return leaf != nullptr ? leaf->widget.get() : nullptr;
}

void record_answers(std::span<const vesk_ui::LayoutNode> nodes, LaidTreeAnswers& out) {
  for (const vesk_ui::LayoutNode& node : nodes) {
    if (const vesk_ui::CustomWidget* widget = leaf_widget(node)) out.leaf_focusable.push_back(widget->focusable());
    record_answers(node.children, out);
  }
}

// Walks both trees in pre-order; `answer` is the next of b's recorded widget answers.
struct Match {
  const LaidTreeAnswers& answers;
  std::size_t answer = 0;

  bool same_kind(const vesk_ui::ElementKind& a, const vesk_ui::ElementKind& b) {
    // A custom widget compares by content; kept nodes must hold the very same widget, still
    // answering as it did.
    const auto* leaf_a = std::get_if<vesk_ui::ElementKind::Leaf>(&a.value);
    const auto* leaf_b = std::get_if<vesk_ui::ElementKind::Leaf>(&b.value);
    if (leaf_a == nullptr && leaf_b == nullptr) return a == b;
    if (leaf_a == nullptr || leaf_b == nullptr || leaf_a->widget != leaf_b->widget) return false;
    if (!leaf_a->widget) return true;
    if (answer >= answers.leaf_focusable.size()) return false;
    return answers.leaf_focusable[answer++] == leaf_a->widget->focusable();
  }

  bool same_node(const vesk_ui::LayoutNode& a, const vesk_ui::LayoutNode& b) {
    if (a.key != b.key || !a.style.shares_list_with(b.style)) return false;
    if (!vesk_ui::same_bits(a.x0, b.x0) || !vesk_ui::same_bits(a.y0, b.y0) || !vesk_ui::same_bits(a.x1, b.x1) ||
        !vesk_ui::same_bits(a.y1, b.y1) || !vesk_ui::same_bits(a.origin_x, b.origin_x) ||
        !vesk_ui::same_bits(a.origin_y, b.origin_y) || !a.constraint.same_bits(b.constraint)) {
      return false;
    }
    if (!same_surface_state(a.surface_state, b.surface_state) || a.lines != b.lines || !same_kind(a.kind, b.kind)) {
      return false;
    }
    return same_trees(a.children, b.children);
  }

  bool same_trees(std::span<const vesk_ui::LayoutNode> a, std::span<const vesk_ui::LayoutNode> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same_node(a[i], b[i])) return false;
    }
    return true;
  }
};

}  // namespace laid_tree_match

LaidTreeAnswers laid_tree_answers(std::span<const vesk_ui::LayoutNode> roots) {
  LaidTreeAnswers answers;
  laid_tree_match::record_answers(roots, answers);
  return answers;
}

bool same_laid_trees(std::span<const vesk_ui::LayoutNode> a, std::span<const vesk_ui::LayoutNode> b,
                     const LaidTreeAnswers& b_answers) {
  laid_tree_match::Match match{b_answers};
  // Every recorded answer is read: b holds exactly as many widgets as it did.
  return match.same_trees(a, b) && match.answer == b_answers.leaf_focusable.size();
}

}  // namespace vesk_app
