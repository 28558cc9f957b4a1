#pragma once
// A shortcut shown as key caps, one per key, in the order the shortcut holds them.
#include <cstdint>
#include <span>

#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"

namespace murmel_app::ui::widgets {

// One cap per key value (values that name no key are left out), each the key's short label, which
// names a right-hand modifier's side itself ("Right Alt"), in every interface language.
vesk_ui::Element keycap_row(std::span<const std::uint32_t> key_values, std::uint8_t language,
                            const view::WindowPalette& palette);

}  // namespace murmel_app::ui::widgets
