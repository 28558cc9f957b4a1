#pragma once
// The one equality of change detection over style values. Every record's operator== compares its
// members in declaration order, stopping at the first that differs: floats as numbers (NaN unequal
// to everything, itself included; -0.0 equal to 0.0), integers, bytes and payload-free
// enumerations by value, strings by bytes, optional values absent-equals-absent, variants by
// alternative then payload, lists by length then pairwise, shared paths by content. The named
// operations below are the ones other parts of the toolkit call by name.
#include <optional>

#include "framework/ui/style/motion.h"
#include "framework/ui/style/records.h"

namespace vesk_ui {

inline bool surface_state_eq(const SurfaceState& a, const SurfaceState& b) { return a == b; }
inline bool surface_states_eq(const std::optional<SurfaceStates>& a, const std::optional<SurfaceStates>& b) {
  return a == b;
}
inline bool state_motion_eq(const std::optional<StateMotion>& a, const std::optional<StateMotion>& b) { return a == b; }
inline bool interaction_style_eq(const std::optional<UiInteractionStyle>& a,
                                 const std::optional<UiInteractionStyle>& b) {
  return a == b;
}

}  // namespace vesk_ui
