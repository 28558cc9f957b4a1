#pragma once
// Theme colours are resolved where a node is painted or measured, against the theme that applies
// there, so a theme change recolours every style without rebuilding it.
#include "framework/ui/style/color_value.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui::theme {

// Defined for set values only; callers test for the unset value first. Role colours come from the
// base style of the token (its responsive variants are not applied), looked up afresh each time.
Rgba resolve_color_value(const ColorValue& value, const Theme& theme);

}  // namespace vesk_ui::theme
