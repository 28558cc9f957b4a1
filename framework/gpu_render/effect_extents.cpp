/*
 * Computes how much of the target an effect group can touch. One scan over the paint ops keeps a
 * stack of open groups, folds the bounds of drawn ops into the innermost one and, on closing,
 * widens the total by the blur reach and folds that into the parent. A second, independent scan
 * records which group encloses an op. Both tolerate unbalanced pushes and pops.
 */
#include "framework/gpu_render/effect_extents.h"

#include <cmath>

#include "framework/gpu_render/ui_shape_encoding.h"

namespace vesk_render {
namespace {

using vesk_ui::PaintOp;

void fold(std::vector<GroupExtent>& stack, OpBounds b) {
  // Ops outside a group and bounds that are not valid contribute nothing, so an unknown extent
  // does not widen the group.
  if (stack.empty() || !b.valid()) return;
  GroupExtent& top = stack.back();
  // The first rect replaces the content instead of being united with it, which keeps the default
  // rect at the origin out of the result.
  top.content = top.tag == 1 ? united(top.content, b.rect) : b.rect;
  top.tag = 1;
}

}  // namespace

bool is_clip_op(const PaintOp& op) {
  return std::holds_alternative<PaintOp::ClipPush>(op.value) || std::holds_alternative<PaintOp::ClipPop>(op.value) ||
         std::holds_alternative<PaintOp::ClipPath>(op.value) ||
         std::holds_alternative<PaintOp::SoftClipPush>(op.value) ||
         std::holds_alternative<PaintOp::SoftClipPop>(op.value);
}

vesk_ui::EffectOutset blur_group_reach(const vesk_ui::EffectGroup& group) {
  vesk_ui::EffectOutset reach;
  // Outsets add up because a later blur spreads what an earlier one already spread: left outsets
  // of 6 and 4 give 10.
  for (const vesk_ui::Effect& effect : vesk_ui::blur_only_effect_group(group).effects) {
    const vesk_ui::EffectOutset out = vesk_ui::effect_outset(effect);
    reach.left += out.left;
    reach.top += out.top;
    reach.right += out.right;
    reach.bottom += out.bottom;
  }
  return reach;
}

OpBounds close_effect_group(std::span<const PaintOp> ops, std::span<OpBounds> bounds, const GroupExtent& group,
                            float scale) {
  // The two results differ on purpose: the op's own entry becomes a known empty rect, while the
  // returned extent is one that fold ignores.
  if (group.tag == 0) {
    bounds[group.push_index] = known_bounds({});
    return kNoExtent;
  }
  vesk_ui::EffectOutset reach;
  std::optional<PaintOp> storage;
  // The returned reference may point into `storage`, which therefore has to live as long as `op`.
  const PaintOp& op = op_at_scale(ops[group.push_index], scale, storage);
  if (const auto* push = std::get_if<PaintOp::EffectPush>(&op.value); push && push->group) {
    reach = blur_group_reach(*push->group);
  }
  const PixelRect& c = group.content;
  // Rounds outwards so that partly covered pixels count: content from x 10 to 20 with a reach of
  // 2.5 on both sides becomes 7 to 23.
  const OpBounds result = known_bounds({saturated_edge(std::floor(static_cast<float>(c.x0) - reach.left)),
                                        saturated_edge(std::floor(static_cast<float>(c.y0) - reach.top)),
                                        saturated_edge(std::ceil(static_cast<float>(c.x1) + reach.right)),
                                        saturated_edge(std::ceil(static_cast<float>(c.y1) + reach.bottom))});
  bounds[group.push_index] = result;
  return result;
}

std::vector<OpBounds> effect_expanded_bounds(std::span<const PaintOp> ops, std::span<const OpBounds> bounds,
                                             float scale) {
  std::vector<OpBounds> out(bounds.begin(), bounds.end());
  std::vector<GroupExtent> stack;
  const auto close_top = [&] {
    // Copied and popped first, so that fold sees the parent on top. Nested reaches thus
    // accumulate: content 10 to 20 with an inner reach of 2 and an outer reach of 3 gives the
    // outer group 5 to 25.
    const GroupExtent group = stack.back();
    stack.pop_back();
    fold(stack, close_effect_group(ops, out, group, scale));
  };
  for (std::size_t i = 0; i < ops.size() && i < out.size(); ++i) {
    if (std::holds_alternative<PaintOp::EffectPush>(ops[i].value)) {
      stack.push_back({i, 0, {}});
    } else if (std::holds_alternative<PaintOp::EffectPop>(ops[i].value)) {
      // A pop without an open group is skipped.
      if (!stack.empty()) close_top();
    } else if (!is_clip_op(ops[i])) {
      fold(stack, out[i]);
    }
  }
  while (!stack.empty()) close_top();
  return out;
}

// For push, draw, push, draw, pop, pop at indices 0 to 5 the result is none, 0, 0, 2, 0, none.
std::vector<std::optional<std::size_t>> enclosing_effects(std::span<const PaintOp> ops) {
  std::vector<std::optional<std::size_t>> out(ops.size());
  std::vector<std::size_t> stack;
  const auto top = [&]() -> std::optional<std::size_t> {
    if (stack.empty()) return std::nullopt;
    return stack.back();
  };
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (std::holds_alternative<PaintOp::EffectPush>(ops[i].value)) {
      // Read before pushing, or the group would name itself as its own parent.
      out[i] = top();
      stack.push_back(i);
    } else if (std::holds_alternative<PaintOp::EffectPop>(ops[i].value)) {
      if (!stack.empty()) stack.pop_back();
      out[i] = top();
    } else {
      out[i] = top();
    }
  }
  return out;
}

}  // namespace vesk_render
