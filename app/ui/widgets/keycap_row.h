#pragma once
// A shortcut shown as key caps, one per key, in the order the shortcut holds them.
#include <cstdint>
#include <span>

#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"

namespace murmel_app::ui::widgets {

// One cap per key value (values that name no key are left out); the cap of a right-hand modifier
// has the caption "right" before it, in every interface language, since the glyph alone does not
// say which side.
vesk_ui::Element keycap_row(std::span<const std::uint32_t> key_values, std::uint8_t language,
                            const view::WindowPalette& palette);

// Whether the key value is right shift, right control, right option or right command.
bool is_right_hand_modifier(std::uint32_t key_value);

}  // namespace murmel_app::ui::widgets
