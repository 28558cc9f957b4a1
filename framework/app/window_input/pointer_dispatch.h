#pragma once
// The UI host's side of pointer input: what lies under a window point, one pointer event of a
// given kind delivered into the mounted tree (hover enter and leave, outside-press dismissal,
// capture, bubbling, gestures, focus on press, document wheel scrolling) and the scroll to a
// link's anchor.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/host_window/host_window.h"
#include "framework/app/window_input/input_interaction.h"
#include "framework/ui/element/handler_events.h"

namespace vesk_app {

enum class PointerKind : std::uint8_t {
  Cancel = 0,
  Press = 1,
  Move = 2,
  Release = 3,
  Enter = 4,
  Leave = 5,
  SecondaryPress = 6,
  Wheel = 7,
};

// Element pointer handlers hear the kind as their pointer word and, for a wheel, the deltas in
// their value (dx's bits low, dy's high). A handler takes the event by answering handled (one
// pointer handler serves every kind, so answering is how it says which kinds it has); a press
// handler whose response word holds this bit takes the pointer capture.
inline constexpr std::uint16_t kPointerCaptureRequest = 1;

// The document layout (built when missing), the first hosted application with pointer input, the
// element under the point and the Runtime View region that holds it.
PointerHit hit_test_point(HostWindow& window, float x, float y);

// Handled when an element's handler or a gesture took the event, or the wheel scrolled the
// document, or a press scrolled to its anchor. Not handled without focusable nodes or a mounted
// tree.
bool dispatch_pointer(HostWindow& window, PointerKind kind, const std::optional<std::string>& target, float x,
                      float y, float dx, float dy);

// The link named `name`: the document node its target's part after "#" names is scrolled to the
// top of the view, clamped to the scroll range.
bool scroll_to_anchor(HostWindow& window, std::string_view name);

// Takes the gesture recogniser's pending activation: its element is focused (the ring off) and
// its text input marked; its two log bytes go into the two byte logs.
void apply_pending_gesture(HostWindow& window);

// An activation's two press bytes, into the two byte logs: the same for a tap, a key and a screen
// reader's click.
void log_press_bytes(HostInputInteraction& input, const vesk_ui::HandlerResponse& record);

// The root's element tree while it is mounted; none before a mount got through or without an
// element.
const vesk_ui::Element* mounted_tree(const ProductRoot& root);

// The laid-out rectangle of a key in these roots; the roots must outlive the query.
vesk_ui::LayoutRectQuery layout_rect_query(const std::vector<vesk_ui::LayoutNode>& roots);

// The frame's view of the dispatch: the pointer position while inside, the pressed element and
// the touches' pressed elements.
void publish_pointer_state(UiHostState& state);

}  // namespace vesk_app
