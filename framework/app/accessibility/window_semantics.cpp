/*
 * Turns a frame's laid-out roots into one scaled semantics snapshot and publishes it to the shared
 * host state. window_semantics joins the roots in design units and scale_semantics then checks and
 * scales them. publish_semantics checks ids and references, numbers the nodes and stores the
 * snapshot under the host's lock.
 */
#include "framework/app/accessibility/window_semantics.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/app/accessibility/semantic_ids.h"
#include "framework/base/white_space.h"
#include "framework/ui/element/element.h"
#include "framework/ui/layout/layout_utilities.h"

namespace vesk_app {
namespace {

void scale_rect(vesk_ui::SemanticRect& r, float s) {
  // min and max keep the rectangle well-formed for any sign of the scale.
  const float x0 = s * r[0];
  const float y0 = s * r[1];
  const float x1 = s * r[2];
  const float y1 = s * r[3];
  r = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

}  // namespace

float semantics_scale(double scale_factor) {
  // Narrowed first: a factor beyond the float range would otherwise scale every node to infinity.
  const auto narrowed = static_cast<float>(scale_factor);
  // Zero, negative, NaN and infinite factors fall back to 1.0, and so does a positive one too
  // small for a float, such as 1e-60, which narrows to 0.
  return std::isfinite(narrowed) && narrowed > 0.0F ? narrowed : 1.0F;
}

std::expected<std::optional<vesk_ui::SemanticsSnapshot>, std::string> window_semantics(const UiFrameState& frame,
                                                                                       double scale_factor) {
  if (!frame.has_layout || frame.last_roots.empty()) return std::nullopt;
  for (const vesk_ui::LayoutNode& root : frame.last_roots) {
    const std::string_view key = vesk_ui::text_of(root.key);
    // Only a hidden root with a non-blank key is an error here; one without a key goes on to the
    // builder.
    if (!vesk::trim_white_space(key).empty() && vesk_ui::left_out_of_semantics(root.style)) {
      return std::unexpected(fmt::format("semantic root is hidden: {}", key));
    }
  }
  // Joined at scale 1: the host scales after checking the design units itself.
  std::expected<vesk_ui::SemanticsSnapshot, vesk_ui::SemanticsError> joined =
      vesk_ui::build_surface_semantics(frame.last_roots, 1.0F);
  if (!joined) return std::unexpected(vesk_ui::to_string(joined.error()));
  if (joined->root.empty()) return std::nullopt;
  if (auto scaled = scale_semantics(*joined, scale_factor); !scaled) return std::unexpected(std::move(scaled.error()));
  return std::optional<vesk_ui::SemanticsSnapshot>(std::move(*joined));
}

// Works in place, node by node. On failure the nodes before the bad one are already scaled, so the
// caller must drop the snapshot, as window_semantics does.
std::expected<void, std::string> scale_semantics(vesk_ui::SemanticsSnapshot& snapshot, double scale_factor) {
  const float s = semantics_scale(scale_factor);
  const auto well_formed = [](const vesk_ui::SemanticRect& r) {
    return vesk_ui::rect_is_well_formed(r[0], r[1], r[2], r[3]);
  };
  for (vesk_ui::SemanticNode& node : snapshot.nodes) {
    if (!well_formed(node.bounds)) return std::unexpected(fmt::format("invalid design bounds on {}", node.id));
    if (node.clip && !well_formed(*node.clip))
      return std::unexpected(fmt::format("invalid design clip on {}", node.id));
    scale_rect(node.bounds, s);
    if (node.clip) scale_rect(*node.clip, s);
  }
  return {};
}

std::expected<TreeUpdate, SemanticError> publish_semantics(AccessibilityHost& host,
                                                           vesk_ui::SemanticsSnapshot snapshot) {
  // Checked before the lock is taken, so a bad snapshot leaves the shared state untouched.
  if (auto checked = check_snapshot(snapshot); !checked) return std::unexpected(checked.error());
  auto locked = host.lock();
  if (locked.poisoned) return std::unexpected(state_poisoned());
  AccessibilityHostState& state = *locked.guard;
  if (auto registered = register_snapshot_ids(state.registry, snapshot); !registered) {
    return std::unexpected(registered.error());
  }
  // The parameter is moved from here, so the projection below reads the stored copy. The lock is
  // held until the return, which keeps snapshot and registry in step.
  state.snapshot = std::move(snapshot);
  state.republish_requested = false;
  return project_accessibility_tree(*state.snapshot, state.registry, state.transform);
}

}  // namespace vesk_app
