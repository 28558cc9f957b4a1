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

bool same_kind(const vesk_ui::ElementKind& a, const vesk_ui::ElementKind& b) {
  // A custom widget compares by content; kept nodes must hold the very same widget.
  const auto* leaf_a = std::get_if<vesk_ui::ElementKind::Leaf>(&a.value);
  const auto* leaf_b = std::get_if<vesk_ui::ElementKind::Leaf>(&b.value);
  if (leaf_a != nullptr || leaf_b != nullptr) return leaf_a != nullptr && leaf_b != nullptr && leaf_a->widget == leaf_b->widget;
  return a == b;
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
  return same_laid_trees(a.children, b.children);
}

}  // namespace laid_tree_match

bool same_laid_trees(std::span<const vesk_ui::LayoutNode> a, std::span<const vesk_ui::LayoutNode> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!laid_tree_match::same_node(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace vesk_app
