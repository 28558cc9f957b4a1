#pragma once
// The rows of a settings page and the cards that group them.
#include <optional>
#include <string>
#include <vector>

#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"

namespace murmel_app::ui::widgets {

inline constexpr float ROW_HEIGHT = 44.0f;
inline constexpr float ROW_WITH_SUBTITLE_HEIGHT = 56.0f;

// One row of a card: the leading element (when given), the title over the subtitle (when given,
// even an empty one) taking the free width, and the trailing element.
vesk_ui::Element list_row(std::optional<vesk_ui::Element> leading, std::string title, std::optional<std::string> subtitle,
                          vesk_ui::Element trailing, const view::WindowPalette& palette);

// The rows in a rounded, clipped card with an indented hairline between each two, under the
// heading when one is given.
vesk_ui::Element section_card(std::optional<std::string> heading, std::vector<vesk_ui::Element> rows,
                              const view::WindowPalette& palette);

}  // namespace murmel_app::ui::widgets
