#pragma once
// What a custom widget is handed when the paint pass draws it: the theme and laid-out node it is
// painted under, two colour functions that give its colours the node's state blend and opacity,
// and that opacity. The paint pass builds it; widgets only call it.
#include <functional>

#include "framework/math/colour.h"

namespace vesk_ui {

struct LayoutNode;
namespace theme {
class Theme;
}

struct WidgetPaintContext {
  // The node's text colour (its own, else `fallback`), state-blended, times the node's alpha.
  using TextColor = std::function<vesk_math::Srgba(vesk_math::Srgba fallback)>;
  // `color` state-blended, times the node's alpha.
  using Color = std::function<vesk_math::Srgba(vesk_math::Srgba color)>;

  const theme::Theme& theme;
  const LayoutNode& node;
  TextColor text_color;
  Color color;
  float alpha = 1.0f;
};

}  // namespace vesk_ui
