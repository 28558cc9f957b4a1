#pragma once
// The window's semantics snapshot, taken once per frame from its laid-out roots, and publishing it
// to the window's shared accessibility state.
#include <expected>
#include <optional>
#include <string>

#include "framework/app/accessibility/accessibility_host_state.h"
#include "framework/app/accessibility/accessibility_tree.h"
#include "framework/app/accessibility/semantic_error.h"
#include "framework/app/product_root/ui_frame_state.h"
#include "framework/ui/semantics/semantics_build.h"

namespace vesk_app {

// The scale factor as a 32-bit float when that is positive and finite, else 1.0.
float semantics_scale(double scale_factor);

// Every bounds and clip must be a well-formed rectangle in design units ("invalid design bounds on
// {}", "invalid design clip on {}" naming the node); each is then scaled by `semantics_scale`.
std::expected<void, std::string> scale_semantics(vesk_ui::SemanticsSnapshot& snapshot, double scale_factor);

// None before the first layout or when no root has semantics; else the roots' nodes, gathered
// under "vesk:surface-semantic-root" when there are several, in host units (`scale_semantics`). A root left out of the
// tree fails with "semantic root is hidden: {}"; the builder's failures give their texts.
std::expected<std::optional<vesk_ui::SemanticsSnapshot>, std::string> window_semantics(const UiFrameState& frame,
                                                                                       double scale_factor);

// Checks the snapshot, registers its ids and stores it as the published one with the republish
// request cleared; gives the tree update the adapter is to receive. When registration fails the
// previously published snapshot stays, so that an initial-tree request never projects ids that
// have no number.
std::expected<TreeUpdate, SemanticError> publish_semantics(AccessibilityHost& host,
                                                           vesk_ui::SemanticsSnapshot snapshot);

}  // namespace vesk_app
