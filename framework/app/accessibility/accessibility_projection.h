#pragma once
// Turns a checked and registered semantic snapshot into one complete tree update for the
// accessibility adapter: numbers for ids, platform roles and actions, rectangles in the adapter's
// coordinates, states, and a text-run node under every text field.
#include <cstdint>
#include <optional>

#include "framework/app/accessibility/accessibility_tree.h"
#include "framework/app/accessibility/semantic_ids.h"
#include "framework/ui/semantics/semantics_build.h"

namespace vesk_app {

// Applied to every rectangle: x' = x * x_scale + x_offset, y' = y * y_scale + y_offset, then
// y' = height - y' when `flip` is set (for a platform whose y grows upward).
struct AccessibilityTransform {
  double x_scale = 1.0;
  double x_offset = 0.0;
  double y_scale = 1.0;
  double y_offset = 0.0;
  double height = 0.0;
  bool flip = false;
  bool operator==(const AccessibilityTransform&) const = default;
};

// The platform role of a `SemanticRole` code; a GenericContainer that is the tree's root is the
// Window. Codes outside the 62 roles count as GenericContainer.
AccessibilityRole accessibility_role(std::uint8_t code, bool is_root);
// The platform action of a `SemanticAction` code; Dismiss (13) and unknown codes add none.
std::optional<AccessibilityAction> accessibility_action(std::uint8_t code);

AccessibilityRect transform_rect(const AccessibilityTransform& transform, const vesk_ui::SemanticRect& rect);

// The snapshot must have been checked and registered into `registry`. A controls or
// active-descendant reference to an id without a number (those two are not checked) is left out.
TreeUpdate project_accessibility_tree(const vesk_ui::SemanticsSnapshot& snapshot, const SemanticIdRegistry& registry,
                                      const AccessibilityTransform& transform);

}  // namespace vesk_app
