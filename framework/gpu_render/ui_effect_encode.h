#pragma once
// The UI encoder's intake: paint operations one at a time, each with its device bounds (and, for
// effect_push, the bounds of the whole group), already at the frame's scale. It keeps the blend,
// emissive, post-bypass and effect scopes, decides whether a drawing operation is encoded at all,
// and splits the work into passes wherever a result reads pixels drawn before it: effect groups
// draw into a texture of their own, backdrop blurs and tilt-shifts blur what the passes so far
// have drawn, transitions composite two scenes drawn elsewhere. Nothing here fails: whatever
// cannot show simply draws less.
#include <cstdint>
#include <optional>
#include <span>

#include "framework/gpu_render/op_bounds.h"
#include "framework/gpu_render/op_pixel_bounds.h"
#include "framework/gpu_render/ui_encoder.h"
#include "framework/gpu_render/ui_image_encoding.h"
#include "framework/gpu_render/ui_text_encoding.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

// What drawing operations read besides the op: the ramp rows always; images and text when the
// caller has them (without them those kinds draw nothing).
struct UiOpSources {
  UiRampRows& ramps;
  UiImageResolver* images = nullptr;
  UiTextContext* text = nullptr;
};

// Only OpacityGroup and Mask effects: what an effect scope keeps in the emissive layer, where a
// group's blurs are not drawn.
vesk_ui::EffectGroup retain_group_and_mask_effects(const vesk_ui::EffectGroup& group);

// One operation. `op_bounds` is where it can draw, `group_bounds` (effect_push only) where its
// whole group can; without bounds an operation draws nothing.
void encode_op(UiEncoder& encoder, UiOpSources& sources, const vesk_ui::PaintOp& op,
               std::optional<PixelRect> op_bounds, std::optional<PixelRect> group_bounds);

// One op of a measured list: `expanded` is its entry of effect_expanded_bounds (for effect_push the
// group's extent), an op whose extent cannot be known taken as reaching the whole target.
void encode_measured_op(UiEncoder& encoder, UiOpSources& sources, const vesk_ui::PaintOp& op,
                        const OpBounds& expanded);

// A whole list at scale 1: each op's bounds and each group's extent measured first (`text`
// answers for text ops), an op whose extent cannot be known taken as reaching the whole target.
void encode_op_list(UiEncoder& encoder, UiOpSources& sources, std::span<const vesk_ui::PaintOp> ops,
                    TextBoxSource* text = nullptr);

}  // namespace vesk_render
