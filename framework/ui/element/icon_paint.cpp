/*
 * Builds the paint operation for a named icon and computes the width a text field sets aside for
 * one.
 */
#include <algorithm>
#include <string>

#include "framework/ui/element/style_builders.h"
#include "framework/ui/style/icon_registry.h"

namespace vesk_ui {

IconPaint icon_paint_op(std::string_view name, Srgba color, float x, float y, float size) {
  std::optional<IconDef> found;
  {
    SharedIconRegistry::Locked locked = icon_registry();
    await_icon_registry(locked);
    // A broken lock may guard a half-written map: draw nothing rather than read it.
    if (!locked.poisoned && !locked.guard->empty()) found = locked.guard->lookup(name);
  }
  // An unknown name still yields an operation with the name, size and colour, but with a default
  // definition's paths and view box.
  IconDef def = found ? std::move(*found) : IconDef{};
  PaintOp::Icon icon;
  icon.x = x;
  icon.y = y;
  icon.size = size;
  icon.name = std::string(name);
  icon.color = color;
  icon.paths = std::move(def.paths);
  icon.view_box = def.view_box;
  return IconPaint{PaintOp(std::move(icon)), size};
}

float text_field_affix_extent(float node_height, const Style& style, std::size_t icon_name_length) {
  if (icon_name_length == 0) return 0.0f;
  const Edges& padding = style.padding();  // left, top, right, bottom
  // Height 30 with paddings 4 and 4 leaves 22, giving 28; height 60 leaves 52, clamped to 24,
  // giving 30.
  const float inner = node_height - (padding[1] + padding[3]);
  return std::clamp(inner, 16.0f, 24.0f) + 6.0f;
}

}  // namespace vesk_ui
