#pragma once
// The reach of effect layers: how far a layer's blurs spread its content, and the margin outside
// the target a whole list needs so blurs near the edge see what is drawn beyond it.
#include <span>

#include "framework/ui/paint/effect_ops.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_paint::software {

// The sum of the effects' outsets: 3 x radius per Blur on every side for a blur-only group.
vesk_ui::EffectOutset group_reach(const vesk_ui::EffectGroup& group);

// The largest accumulated reach of nested effect layers anywhere in the list (a transition's two
// scenes included), per side, in unrounded pixels, for the list drawn at `scale`. Groups nested
// past vesk_ui::kMaxEffectDepth add nothing: they are drawn flattened.
vesk_ui::EffectOutset list_margin(std::span<const vesk_ui::PaintOp> ops, float scale = 1.0f);

}  // namespace vesk_paint::software
