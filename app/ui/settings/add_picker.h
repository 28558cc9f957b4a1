#pragma once
// A plus row that opens a menu of options; choosing one hands its value to the caller. The
// Languages page adds translation targets with it and the Shortcuts page new chords.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/settings/settings_controls.h"
#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"

namespace murmel_app::ui::settings {

// The option index a menu item id names: "o" and a decimal index below `count`; nothing else.
std::optional<std::size_t> picked_option(std::string_view id, std::size_t count);

// The row named `name` + ".row" under the picker named `name`, its menu listing `options` as the
// items "o0", "o1", …; `choose` gets the chosen option's value.
vesk_ui::Element add_picker(std::string name, std::string label, std::vector<SelectOption> options,
                            std::function<void(const std::string&)> choose, const view::WindowPalette& palette);

}  // namespace murmel_app::ui::settings
