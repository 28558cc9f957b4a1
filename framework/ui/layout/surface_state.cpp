/*
 * Picks one interaction state per node, then turns it into the numbers a snapshot holds.
 * compute_node_surface_state decides which interaction style applies, if any, and hands it to
 * surface_state_index with an elapsed time that counts as finished. Callers with a running clock
 * use surface_state_index directly, which takes its progress from transition_progress. Nothing
 * here keeps state between calls, so equal inputs read the same way each time.
 */
#include "framework/ui/layout/surface_state.h"

#include <algorithm>
#include <variant>

#include "framework/ui/layout/layout_constraint.h"
#include "framework/ui/motion/ease.h"
#include "framework/ui/motion/motion_tokens.h"

namespace vesk_ui {

UiInteractionStyle default_interaction_style() {
  UiInteractionStyle style;
  style.hoverable = true;
  style.focusable = true;
  style.pressable = true;
  style.disabled = false;
  return style;
}

// A style may have states but no look; it then falls through to its role, as a style without
// states does. A role the theme lookup does not find, or one without states, gives nullopt.
std::optional<SurfaceStates> resolve_surface_states(const Style& style, const theme::Theme& theme) {
  if (const auto& states = style.states(); states.has_value() && states->look.has_value()) return states->look;
  if (const auto& role = style.surface_role(); role.has_value()) {
    const theme::RoleStyleRef found = theme.lookup_class_token(role->text());
    if (const theme::RoleStyle* role_style = found.get(); role_style != nullptr && role_style->states.has_value()) {
      return role_style->states;
    }
  }
  return std::nullopt;
}

float transition_progress(const TransitionSpec& transition, const theme::Theme& theme, std::uint64_t elapsed_ms,
                          bool reduced_motion) {
  std::uint32_t duration = resolve_duration_ms(transition.duration, theme);
  // With a duration of 0 raised to 1, elapsed 0 still reads as the start of the curve and elapsed
  // 1 as the end.
  if (duration == 0) duration = 1;
  MotionCurve curve = resolve_curve(transition.curve, theme);
  if (reduced_motion) {
    // Policy 2 keeps the full duration but runs it linearly, policy 1 keeps the curve but caps the
    // time, and other codes finish at once. The cap is dereferenced only under policy 1. A cap of
    // 0 is harmless to the division below, since any elapsed time then returns 1 first.
    switch (transition.reduced.policy_code()) {
      case 2: curve = MotionCurve{MotionCurve::Linear{}}; break;
      case 1: duration = std::min(duration, *transition.reduced.shortened_cap_ms()); break;
      default: return 1.0f;
    }
  }
  // Compared as integers first, so the finished case is exactly 1 and never a rounding of it.
  if (elapsed_ms >= duration) return 1.0f;
  const float t = static_cast<float>(elapsed_ms) / static_cast<float>(duration);
  return ease(curve, t);
}

NodeSurfaceState surface_state_index(const Style& style, const UiInteractionStyle& interaction, bool hovered,
                                     bool pressed, bool focused, const theme::Theme& theme, std::uint64_t elapsed_ms,
                                     bool reduced_motion) {
  SurfaceStateIndex state = SurfaceStateIndex::None;
  // The order is the precedence: disabled hides everything, and selected shows only when nothing
  // above it applies. A flag the style does not permit falls through, so pressed and hovered on a
  // style that is only hoverable gives Hover.
  if (interaction.disabled) {
    state = SurfaceStateIndex::Disabled;
  } else if (pressed && interaction.pressable) {
    state = SurfaceStateIndex::Pressed;
  } else if (focused && interaction.focusable) {
    state = SurfaceStateIndex::Focus;
  } else if (hovered && interaction.hoverable) {
    state = SurfaceStateIndex::Hover;
  } else if (style.a11y_state().selected == true) {
    state = SurfaceStateIndex::Selected;
  }

  NodeSurfaceState snapshot;
  snapshot.state = static_cast<std::uint8_t>(state);
  // Indexed by the state's number, so a new state needs its own entry in kStateFactors.
  const float table_value = kStateFactors[snapshot.state];
  const auto& transition = style.transition();
  snapshot.progress =
      transition.has_value() ? transition_progress(*transition, theme, elapsed_ms, reduced_motion) : 1.0f;
  // Blends from 1, not from the previous state's factor: Pressed (0.92) at progress 0.5 gives 1 -
  // 0.08 * 0.5 = 0.96. Without a transition the table value applies at once.
  snapshot.state_factor =
      transition.has_value() ? clamp_extent(1.0f + (table_value - 1.0f) * snapshot.progress, 0.0f, 1.0f) : table_value;
  if (interaction.focusable) {
    const auto ring = theme.color(ColorRole::Ring);
    // A focusable style gets the ring colour in every state; only width and alpha tell whether the
    // ring shows. A theme width of 0 leaves alpha at 0 even in Focus.
    snapshot.ring_rgb = {ring[0], ring[1], ring[2]};
    snapshot.ring_width = state == SurfaceStateIndex::Focus ? theme.focus_ring_width : 0.0f;
    snapshot.ring_alpha = snapshot.ring_width > 0.0f ? 0.9f : 0.0f;
  }
  return snapshot;
}

namespace {

NodeSurfaceState node_surface_snapshot(const Style& style, const UiInteractionStyle& interaction,
                                       const theme::Theme& theme, bool hovered, bool pressed, bool focused,
                                       bool reduced_motion) {
  NodeSurfaceState snapshot =
      surface_state_index(style, interaction, hovered, pressed, focused, theme, kElapsedFinished, reduced_motion);
  snapshot.previous_state = 0;
  snapshot.reduced_motion = reduced_motion ? 1 : 0;
  return snapshot;
}

}  // namespace

NodeSurfaceState compute_node_surface_state(const Style& style, const theme::Theme& theme, bool hovered,
                                            bool pressed, bool focused, bool reduced_motion) {
  if (const auto& states = style.states(); states.has_value()) {
    return node_surface_snapshot(style, *states.get(), theme, hovered, pressed, focused, reduced_motion);
  }
  // The borrowed style is made only in its own branch: it is a large record, and most nodes borrow
  // none and have no states, so they return without making or clearing one.
  if (style.a11y_state().selected == true) {
    // The style has no states of its own here, so the looks can come only from its role. Without a
    // selected look the node stays neutral, even while hovered or pressed.
    if (const auto looks = resolve_surface_states(style, theme); looks.has_value() && looks->selected.has_value()) {
      const UiInteractionStyle borrowed = default_interaction_style();
      return node_surface_snapshot(style, borrowed, theme, hovered, pressed, focused, reduced_motion);
    }
  }
  return NodeSurfaceState::neutral();
}

}  // namespace vesk_ui
