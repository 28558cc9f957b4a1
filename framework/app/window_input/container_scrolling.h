#pragma once
// The tree's own scroll containers moved by the user, beside the document's scrolling: the wheel
// over a container, a press and drag on its scroll bar, the keys that page through it, and a
// control the keyboard focused, brought into view. Positions are kept in the UI host and laid
// onto the next layout.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/app/product_root/ui_host_state.h"
#include "framework/app/window_input/pointer_dispatch.h"
#include "framework/ui/element/handler_events.h"
#include "framework/ui/layout/layout_node.h"

namespace vesk_app {

// How far one arrow key moves a container; a page is the viewport less this much, so one line of
// the last page still shows on the next.
inline constexpr float kScrollKeyLine = 40.0F;
// What a control focused from the keyboard keeps between itself and its container's edge.
inline constexpr float kFocusScrollMargin = 16.0F;

enum class ScrollKeyMove : std::uint8_t { LineUp, LineDown, PageUp, PageDown, Start, End };

// The move a key asks of a scroll container when nothing else took it: the up and down arrows,
// Page Up and Page Down, Space (Shift+Space back), Home and End; none with Control, Alt or Meta.
std::optional<ScrollKeyMove> scroll_key_move(const vesk_ui::EditorKey& key, const vesk_ui::KeyModifiers& modifiers);

// The wheel's vertical turn given to the innermost container under the point that can move that
// way; false when none could.
bool wheel_scroll_containers(UiHostState& state, const std::vector<vesk_ui::LayoutNode>& roots, float x, float y,
                             float dy);

// A scroll bar's pointer: a press on a bar takes the thumb (a press on the track first brings the
// thumb's middle under the pointer), moves drag it, and a release or cancel lets go. True when the
// bar took the event.
bool scroll_bar_pointer(UiHostState& state, const std::vector<vesk_ui::LayoutNode>& roots, PointerKind kind, float x,
                        float y);

// The key's move for the container around the focused control (or under the pointer, or the first
// that can move), unless a text input has the focus: it takes its own keys. True when one moved.
bool key_scroll_containers(UiHostState& state, ScrollKeyMove move);

// Scrolls the innermost container around the control keyed `key` so that the control shows.
void scroll_into_view(UiHostState& state, std::string_view key);

}  // namespace vesk_app
