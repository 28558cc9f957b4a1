#pragma once
// The small "x" button at the end of a Dictionary or Shortcuts row.
#include <string>

#include "app/ui/view/window_palette.h"
#include "app/ui/widgets/buttons.h"
#include "framework/ui/element/element.h"

namespace murmel_app::ui::settings {

// A 22-point muted "x" named `name`, labelled `label` (already translated), running `press`.
vesk_ui::Element remove_button(std::string name, std::string label, widgets::PressAction press,
                               const view::WindowPalette& palette);

}  // namespace murmel_app::ui::settings
