/*
 * Produces the view graph of a mounted tree for one epoch, in three stages: compare profiles, let
 * the tree's views merge into an empty graph, then check the result and cache it.
 */
#include "framework/app/product_root/runtime_extraction.h"

#include <utility>

#include <fmt/format.h>

#include "framework/app/product_root/runtime_mount.h"
#include "framework/app/view_surface/graph_error.h"

namespace vesk_app {

std::expected<ViewSurfaceGraph, std::string> extract_runtime_view(ProductRoot& root,
                                                                  const std::optional<SurfaceProfile>& current,
                                                                  std::uint64_t epoch) {
  // Both optionals are tested before they are dereferenced, so a missing profile on either side
  // fails just like a mismatch.
  if (!root.bound_profile || !current || *root.bound_profile != *current) {
    return std::unexpected(std::string("Runtime View extraction requires the exact bound Surface profile"));
  }
  // The product root's own mounted flag: a plain window whose tree holds no Runtime View still
  // extracts (an empty graph) and so still presents.
  if (!root.mounted) return std::unexpected(std::string("Runtime View tree is not mounted"));
  const SurfaceProfile profile = *root.bound_profile;
  ViewSurfaceGraph graph = empty_view_graph(profile, epoch);
  if (root.ui_host.root_element) {
    std::expected<void, std::string> built = build_runtime_view_graph(*root.ui_host.root_element, graph, profile, epoch);
    if (!built) return std::unexpected(std::move(built.error()));
  }
  if (std::expected<void, ViewGraphError> checked = validate_against_profile(graph, profile); !checked) {
    return std::unexpected(fmt::format("RenderGraph validate: {}", to_string(checked.error())));
  }
  // Each failure returns before this point, so an older graph stays cached under its own stamp and
  // epoch; compare that key before reusing it.
  root.extraction_cache = RuntimeExtraction{graph, profile_stamp(profile), epoch};
  return graph;
}

}  // namespace vesk_app
