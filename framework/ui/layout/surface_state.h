#pragma once
// Which interaction state a node is in, how far its state change has run and what focus ring it
// shows. Layout stores the answer in every node with no input (nothing hovered, pressed or focused
// while laying out); the interaction handling calls the same operations with live input and the
// time since the change, and the paint pass reads the snapshot.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "framework/ui/style/motion.h"
#include "framework/ui/style/records.h"
#include "framework/ui/style/style.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {

// State indices of a snapshot.
enum class SurfaceStateIndex : std::uint8_t { None = 0, Selected = 1, Hover = 2, Focus = 3, Pressed = 4, Disabled = 5 };

struct NodeSurfaceState {
  std::array<float, 3> ring_rgb{0.0f, 0.0f, 0.0f};
  float ring_alpha = 0.0f;
  float state_factor = 1.0f;
  float ring_width = 0.0f;
  float progress = 1.0f;
  std::uint8_t state = 0;
  std::uint8_t previous_state = 0;
  std::uint8_t reduced_motion = 0;

  // Every field 0 but the factor and the progress, which are 1.
  static NodeSurfaceState neutral() { return {}; }
  bool operator==(const NodeSurfaceState&) const = default;
};

// The opacity factor of each state index while it is fully reached.
inline constexpr std::array<float, 6> kStateFactors{1.0f, 1.0f, 0.96f, 1.0f, 0.92f, 0.38f};
// Elapsed time that counts as finished: what layout passes, having no clock of its own.
inline constexpr std::uint64_t kElapsedFinished = std::numeric_limits<std::uint64_t>::max();

// The interaction style a selected node borrows when only its theme role has surface states.
UiInteractionStyle default_interaction_style();

NodeSurfaceState compute_node_surface_state(const Style& style, const theme::Theme& theme, bool hovered,
                                            bool pressed, bool focused, bool reduced_motion);
// The looks of the style's own states, else those of its surface role in the theme.
std::optional<SurfaceStates> resolve_surface_states(const Style& style, const theme::Theme& theme);
// The snapshot for one interaction style; previous_state and reduced_motion are left 0.
NodeSurfaceState surface_state_index(const Style& style, const UiInteractionStyle& interaction, bool hovered,
                                     bool pressed, bool focused, const theme::Theme& theme, std::uint64_t elapsed_ms,
                                     bool reduced_motion);
// Progress 0..1 of a transition `elapsed_ms` after it started; exactly 1 once it has run its time.
float transition_progress(const TransitionSpec& transition, const theme::Theme& theme, std::uint64_t elapsed_ms,
                          bool reduced_motion);

}  // namespace vesk_ui
