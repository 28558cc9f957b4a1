#pragma once
// The theme the kit's controls draw from, made from the window palette: the controls of a window
// then share its colours, and its tighter sizes and text steps suit a settings window rather than
// the framework's roomier defaults.
#include "app/ui/view/window_palette.h"
#include "framework/ui/theme/theme.h"

namespace murmel_app::ui::theme {

// The framework's default theme (dark) for the dark palette, else the light base; then the colour
// roles from the palette and the window's sizes and text steps.
vesk_ui::theme::Theme app_theme(const view::WindowPalette& palette);

}  // namespace murmel_app::ui::theme
