#pragma once
// The small texts the pages repeat: captions, one-line texts and a text that follows a Signal.
#include <string>
#include <vector>

#include "app/ui/view/style_operations.h"
#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::widgets {

// A text element in `style` and `colour`.
vesk_ui::Element styled_text(std::string text, view::TextStyle style, view::Colour colour);
using view::one_line;

// A text 11/14 in `text_muted`.
vesk_ui::Element caption(std::string text, const view::WindowPalette& palette);

// A text whose content follows `text`, at `style` in `colour`. The style is the built text's own:
// a region's content keeps its own theme role, which a style set on the region leaves in place.
vesk_ui::Element bound_text(vesk_ui::Signal<std::string> text, view::TextStyle style, view::Colour colour);

// A vertical flex container over `children`, in order, `gap` apart, each
// taking the full width.
vesk_ui::Element column(std::vector<vesk_ui::Element> children, float gap);

}  // namespace murmel_app::ui::widgets
