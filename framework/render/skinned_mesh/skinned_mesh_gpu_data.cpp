/*
 * Checks a skinned mesh's per-vertex arrays, first their lengths and then their weights, and
 * returns at the first failure. The lengths must come first because the weight loop indexes by the
 * vertex count. Failures go through one helper that builds the Backend error.
 */
#include "framework/render/skinned_mesh/skinned_mesh_gpu_data.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vesk_render::skinned_mesh {
namespace {

std::unexpected<RenderError> skinned_mesh_refusal(std::string message) {
  return std::unexpected(RenderError{Backend{std::string_view("validate"), std::move(message)}});
}

}  // namespace

std::expected<void, RenderError> validate_skinned_mesh(const SkinnedMeshGpuData& skinned) {
  const std::size_t vertices = skinned.mesh.vertices.size();
  if (skinned.joints.size() != vertices || skinned.weights.size() != vertices) {
    return skinned_mesh_refusal(fmt::format(
        "skinned mesh has {} vertices but {} joint sets and {} weight sets; supply exactly one of each per vertex",
        vertices, skinned.joints.size(), skinned.weights.size()));
  }
  for (std::size_t i = 0; i < vertices; ++i) {
    float sum = 0.0f;
    for (const float weight : skinned.weights[i]) {
      // NaN compares false with everything, so only the isfinite test catches it; -0 is not below
      // 0 and passes.
      if (!std::isfinite(weight) || weight < 0.0f) {
        return skinned_mesh_refusal(fmt::format(
            "skinned mesh vertex {} has a negative or non-finite weight; weights must be finite and >= 0", i));
      }
      sum += weight;
    }
    // Weights need not add up to 1: a total of 0.5 passes, and only a vertex whose weights are all
    // zero is refused.
    if (!(sum > 0.0f)) {
      return skinned_mesh_refusal(
          fmt::format("skinned mesh vertex {} has no weighted influence; bind it to at least one joint", i));
    }
  }
  return {};
}

}  // namespace vesk_render::skinned_mesh
