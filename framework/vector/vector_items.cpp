/*
 * Each function wraps its by-value argument in the matching variant alternative and moves it in,
 * so a caller that passes a temporary copies no path or gradient data.
 */
#include "framework/vector/vector_items.h"

namespace vesk_vector {

void push_clip_item(VectorItems& items, ClipPath clip) { items.push_back({VectorItem::PushClip{std::move(clip)}}); }

void push_pop_clip_item(VectorItems& items) { items.push_back({VectorItem::PopClip{}}); }

void push_draw_item(VectorItems& items, PathDraw draw) {
  items.push_back({VectorItem::Draw{std::move(draw), SceneBlend::SourceOver}});
}

PathPaint gradient_paint(Gradient gradient) { return {PathPaint::Gradient{std::move(gradient)}}; }

}  // namespace vesk_vector
