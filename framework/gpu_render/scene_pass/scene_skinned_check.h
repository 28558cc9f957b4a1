#pragma once
// The draw preparation's first refusal: a frame with skinned draws on a scene pass whose skinned
// pipelines the device refused fails before anything is uploaded, so a frame never draws half its
// skinned content.
#include <array>
#include <expected>
#include <span>

#include "framework/render/error.h"

namespace vesk_render {

// Per entry of the scene pass's skinned pipeline table, its three flags; the first says the
// entry's pipelines were built.
using SkinnedPipelineFlags = std::array<bool, 3>;

// Fails with "render unavailable: this device refused the skinned mesh pipelines" when the frame
// has skinned draws and no entry's first flag is set.
std::expected<void, RenderError> check_skinned_pipelines(bool has_skinned_draws,
                                                         std::span<const SkinnedPipelineFlags> table);

}  // namespace vesk_render
