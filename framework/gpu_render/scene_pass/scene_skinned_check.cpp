/*
 * Passes a frame without skinned draws whatever the table holds; otherwise one entry with its
 * first flag set is enough, and an empty table counts as refused.
 */
#include "framework/gpu_render/scene_pass/scene_skinned_check.h"

#include <algorithm>

namespace vesk_render {

std::expected<void, RenderError> check_skinned_pipelines(bool has_skinned_draws,
                                                         std::span<const SkinnedPipelineFlags> table) {
  if (!has_skinned_draws) return {};
  if (std::ranges::any_of(table, [](const SkinnedPipelineFlags& flags) { return flags[0]; })) return {};
  return std::unexpected(RenderError{Unavailable{"this device refused the skinned mesh pipelines"}});
}

}  // namespace vesk_render
