#pragma once
// The header of a welcome step: its title, the four step markers joined by connectors, and the
// subtitle below.
#include <cstddef>
#include <string>

#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"

namespace murmel_app::ui::widgets {

inline constexpr std::size_t WELCOME_STEP_COUNT = 4;

// `step` counts from 0; the markers of earlier steps are checked, the current one stands out.
vesk_ui::Element step_header(std::string title, std::string subtitle, std::size_t step,
                             const view::WindowPalette& palette);

}  // namespace murmel_app::ui::widgets
