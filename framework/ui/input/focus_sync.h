#pragma once
// Keeping a surface's focus in step with its tree: after every layout, scopes that closed give
// focus back, scopes that opened take it, and a focused element that left hands focus on; then the
// elements hear what changed. Pointer focus requests go through here too, so they notify alike.
#include <string>

#include "framework/ui/element/element.h"
#include "framework/ui/input/surface_interaction.h"
#include "framework/ui/layout/focus_candidates.h"

namespace vesk_ui {

// Run after every layout of the surface, with the layout's focusable nodes and scopes.
void sync_focus(SurfaceInteraction& state, const Element& tree, const FocusCandidates& layout);

// A pointer's focus request (the ring stays off), followed by the focus notifications.
bool focus_request_notify(SurfaceInteraction& state, const Element& tree, const FocusCandidates& layout,
                          const std::string& key);

}  // namespace vesk_ui
