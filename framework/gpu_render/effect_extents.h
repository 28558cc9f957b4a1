#pragma once
// The extent of each effect group: everything drawn inside it, widened by how far its blurs
// spread, so that a change inside a group damages every pixel the group's result can reach.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "framework/gpu_render/op_bounds.h"
#include "framework/ui/paint/effect_ops.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

// How far the group's result reaches past its content on each side: the summed reach of its Blur
// effects (each radius held to 0..64), which is all the painters draw of a group.
vesk_ui::EffectOutset blur_group_reach(const vesk_ui::EffectGroup& group);

// clip_push, clip_pop, clip_path and the soft clips: they bound other ops and draw nothing.
bool is_clip_op(const vesk_ui::PaintOp& op);

// An effect group still open while bounds are gathered.
struct GroupExtent {
  std::size_t push_index = 0;  // its effect_push op
  std::uint32_t tag = 0;       // 0: no content yet
  PixelRect content;
};

// The result of closing a group: tag 1 with its content widened by the reach of its Blur effects
// (drop shadows, glows and the rest add nothing), or tag 0 when it had no content. The effect_push
// op's entry of `bounds` is set to the result, or to tag 1 with (0, 0, 0, 0) without content, which
// says "draws nothing" while the group beneath folds in nothing.
OpBounds close_effect_group(std::span<const vesk_ui::PaintOp> ops, std::span<OpBounds> bounds, const GroupExtent& group,
                            float scale);

// A copy of `bounds` (one per op) in which each effect_push holds its group's extent. Clip ops fold
// nothing in; groups still open at the end are closed from the top.
std::vector<OpBounds> effect_expanded_bounds(std::span<const vesk_ui::PaintOp> ops, std::span<const OpBounds> bounds,
                                             float scale);

// For each op, the innermost effect_push whose group holds it. An effect_push names the group
// around it; an effect_pop names the group around the group it closes.
std::vector<std::optional<std::size_t>> enclosing_effects(std::span<const vesk_ui::PaintOp> ops);

}  // namespace vesk_render
