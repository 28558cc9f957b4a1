#pragma once
// The vector drawables under the names the painters use, and the operations that build item lists.
// The records themselves belong to the style system; releasing them is their destructors' work.
#include <vector>

#include "framework/ui/style/effect.h"

namespace vesk_vector {

using AffineTransform = vesk_math::Affine2d;
using vesk_ui::ClipPath;
using vesk_ui::FillRule;
using vesk_ui::Gradient;
using vesk_ui::GradientStop;
using vesk_ui::PathDraw;
using vesk_ui::PathPaint;
using vesk_ui::PathStyle;
using vesk_ui::SceneBlend;
using vesk_ui::Stroke;
using VectorItem = vesk_ui::SceneOp;
using VectorItems = std::vector<VectorItem>;

void push_clip_item(VectorItems& items, ClipPath clip);
void push_pop_clip_item(VectorItems& items);
// Drawn with source-over blending.
void push_draw_item(VectorItems& items, PathDraw draw);
PathPaint gradient_paint(Gradient gradient);

}  // namespace vesk_vector
