#pragma once
// The builders that live with the style code beside the Element setters: the switch control on
// its per-thread template, icon paint operations from the icon registry, and the icon slot of a
// text field.
#include <cstddef>
#include <string_view>

#include "framework/ui/element/element.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_ui {

// A Switch element named `name` whose style is the current theme's switch template: width 44,
// height 24, radius 999, then the switch kit role and the Switch semantic role. The template is
// kept per thread and theme (at most 64, emptied whole when full).
Element build_switch(std::string_view name, bool on);

struct IconPaint {
  PaintOp op;
  float size = 0.0f;
};
// An icon op drawing the registered icon `name` into the square (x, y, size) in `color`, holding
// its own copy of the drawing. A name that is not registered gives no paths and the view box
// (0, 0, 24, 24), so it draws nothing and keeps its size.
IconPaint icon_paint_op(std::string_view name, Srgba color, float x, float y, float size);

// The side of a text field's icon slot: 0 without an icon name; else the field's height less its
// top and bottom padding (property 0), held to 16..24, plus 6.
float text_field_affix_extent(float node_height, const Style& style, std::size_t icon_name_length);

// The number of switch templates this thread keeps (0 once its registry is gone).
std::size_t switch_template_count();

}  // namespace vesk_ui
