#pragma once
// The host's per-element surface state values: how far each element's change between interaction
// states (rest, selected, hover, focus, pressed, disabled) has run. The frame build walks the
// laid-out tree, moves each element's value from the last build's map into a new one, advances it
// and produces the state layer the paint of the frame reads.
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/layout/layout_node.h"
#include "framework/ui/layout/surface_state.h"
#include "framework/ui/style/records.h"
#include "framework/ui/style/style.h"
#include "framework/ui/theme/theme.h"

namespace vesk_app {

inline constexpr double kSettledElapsed = std::numeric_limits<double>::max();

// Interaction states as the surface states number them.
inline constexpr std::uint8_t kStateRest = 0;
inline constexpr std::uint8_t kStateSelected = 1;
inline constexpr std::uint8_t kStateHover = 2;
inline constexpr std::uint8_t kStateFocus = 3;
inline constexpr std::uint8_t kStatePressed = 4;
inline constexpr std::uint8_t kStateDisabled = 5;

struct SurfaceStateValue {
  // Seconds since the running transition started; kSettledElapsed when settled.
  double elapsed = kSettledElapsed;
  // The mix the running transition started from, and the mix reached at the last frame (0 all of
  // the old state's look, 1 all of the new one's).
  float start = 0.0F;
  float mix = 1.0F;
  std::uint8_t from_state = kStateRest;
  std::uint8_t state = kStateRest;
  bool operator==(const SurfaceStateValue&) const = default;
};

// By element key; every build makes a new map, so an element that was not visited loses its value.
using SurfaceStateMap = std::map<std::string, SurfaceStateValue, std::less<>>;
using StateLayers = std::vector<std::pair<std::string, vesk_ui::NodeSurfaceState>>;

// What the input dispatch tells the walk about the pointer and the keyboard.
struct SurfaceStateInputs {
  std::optional<std::string> hover_target;
  // The element the pointer pressed, else any element of the pressed set.
  std::optional<std::string> pressed_key;
  std::set<std::string, std::less<>> pressed_keys;
  // The element a key press is holding down; it counts only while it is also the focused one.
  std::optional<std::string> key_pressed_name;
  std::optional<std::string> focused_key;
  bool focus_visible = false;
  bool reduced_motion = false;
};

// The node's key equals `key`, or it is a slot named so, or a descendant is (depth first).
bool subtree_has_key(const vesk_ui::LayoutNode& node, std::string_view key);

// Whether the entries of the two states in `states` look the same; false without a record.
bool states_look_same(const std::optional<vesk_ui::SurfaceStates>& states, std::uint8_t a, std::uint8_t b);

// Updates the value when the element's interaction state changes to `next`: a change into or out
// of disabled settles at once; a change between different looks starts a transition (from 1 - mix
// when it turns back); a change between equal looks lets the running one continue.
void advance_surface_state(SurfaceStateValue& value, std::uint8_t next, const vesk_ui::Style& style,
                           const vesk_ui::theme::Theme& theme);

vesk_ui::NodeSurfaceState resolve_state_layer(const vesk_ui::Style& style, const vesk_ui::theme::Theme& theme,
                                              std::uint8_t from_state, bool hover, bool pressed, bool focus,
                                              std::uint64_t elapsed_ms, bool reduced_motion);

// Seconds to whole milliseconds: 0 for negative values and NaN, the largest u64 from 2^64 up.
std::uint64_t elapsed_milliseconds(double seconds);

// Whether the node keeps a surface state value: it has per-state styles or is selected. A walk
// over nodes none of which keeps one produces no value and no layer.
bool keeps_surface_state(const vesk_ui::Style& style);
bool roots_keep_surface_states(std::span<const vesk_ui::LayoutNode> roots);

// The walk over one laid-out node and its children; `ancestors` holds the nodes above it, the
// nearest last. Values move from `previous` to `next`; the layers are appended to `layers`.
void update_surface_states(const vesk_ui::LayoutNode& node, std::vector<const vesk_ui::LayoutNode*>& ancestors,
                           const SurfaceStateInputs& inputs, double time_step, const vesk_ui::theme::Theme& theme,
                           SurfaceStateMap& previous, SurfaceStateMap& next, StateLayers& layers);

}  // namespace vesk_app
