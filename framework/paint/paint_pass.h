#pragma once
// The paint pass: the laid-out roots of a surface turned into one flat, balanced list of paint
// ops, back to front. Per node: effect scopes, clip, background, border, focus outline, children,
// then the closing of every scope in reverse. Anchored overlays paint after the whole root they
// belong to, with full alpha and their own theme; transformed nodes paint in their own frame and
// their ops are mapped through the node's matrix. Nothing is kept between frames.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "framework/ui/layout/layout_node.h"
#include "framework/ui/paint/paint_op.h"
#include "framework/ui/theme/theme.h"

namespace vesk_paint {

// A node's current and previous surface looks with the blend progress between them.
struct NodeVisualState {
  std::optional<vesk_ui::SurfaceState> current;
  std::optional<vesk_ui::SurfaceState> previous;
  float t = 1.0f;      // progress held to 0..1, for colours
  float t_raw = 1.0f;  // unclamped, so spring motion may overshoot
  bool has_current = false;
  bool reduced_motion = false;
};

// Absent when neither the current nor the previous state index has a look.
std::optional<NodeVisualState> node_visual_state(const vesk_ui::LayoutNode& node, const vesk_ui::theme::Theme& theme);

// `base` blended towards the states' colour picked by `field`; a side without one uses `base`.
vesk_math::Srgba state_blended(const std::optional<NodeVisualState>& state, vesk_math::Srgba base,
                               std::optional<vesk_math::Srgba> vesk_ui::SurfaceState::*field);

// The colour's alpha times `alpha`, clamped to 0..1; left as it is when alpha is 1 within 1e-6.
vesk_math::Srgba times_alpha(vesk_math::Srgba color, float alpha);

// The node's Decoration layers whose `above` flag equals `above`, in effect-list order, each inside
// its own rounded clip and blend scope; a layer with no area or no opacity emits nothing.
void paint_decorations(const vesk_ui::LayoutNode& node, bool above, std::vector<vesk_ui::PaintOp>& ops, float alpha);

std::vector<vesk_ui::PaintOp> paint_root(const vesk_ui::LayoutNode& node);
// The ops of `paint_root`, appended to `ops`.
void paint_root_into(const vesk_ui::LayoutNode& node, std::vector<vesk_ui::PaintOp>& ops);
void paint_subtree(const vesk_ui::LayoutNode& node, std::vector<vesk_ui::PaintOp>& ops,
                   const vesk_ui::theme::Theme& theme, float alpha);
// One untransformed node, recursing into its children through paint_subtree.
void paint_node(const vesk_ui::LayoutNode& node, std::vector<vesk_ui::PaintOp>& ops, const vesk_ui::theme::Theme& theme,
                float alpha);
// The same with the node's look already read: `node_visual_state` of the node under its own theme
// (the node's theme, else `theme`).
void paint_node_in_look(const vesk_ui::LayoutNode& node, std::vector<vesk_ui::PaintOp>& ops,
                        const vesk_ui::theme::Theme& theme, float alpha, const std::optional<NodeVisualState>& vs);

// Pulls a surface's ops: every root in slice order, then the trailing list. The roots must outlive
// the iterator; the list being drained is the iterator's own.
class PaintOpIter {
 public:
  explicit PaintOpIter(std::span<const vesk_ui::LayoutNode> roots,
                       std::optional<std::vector<vesk_ui::PaintOp>> trailing = std::nullopt);
  std::optional<vesk_ui::PaintOp> next();
  // Appends every op still to come to `out`, in the order `next` yields them; the iterator is
  // exhausted afterwards.
  void drain_into(std::vector<vesk_ui::PaintOp>& out);
  // Ops certain to come: what is left of the list being drained and the trailing list. Roots not
  // yet painted count for nothing until they are.
  std::size_t lower_size_estimate() const {
    return (current_.size() - cursor_) + (trailing_ ? trailing_->size() : 0);
  }

 private:
  std::span<const vesk_ui::LayoutNode> roots_;
  std::size_t next_root_ = 0;
  std::vector<vesk_ui::PaintOp> current_;
  std::size_t cursor_ = 0;
  std::optional<std::vector<vesk_ui::PaintOp>> trailing_;
  bool draining_trailing_ = false;
};

}  // namespace vesk_paint
