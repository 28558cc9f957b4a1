#pragma once
// The scene frame entry's image-based-lighting step: the frame's stylised sky resolved against
// its key light and the renderer's cubes filled for it, before the frame's passes are encoded.
#include <memory>

#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/ibl_cubemap/ibl_resources.h"
#include "framework/gpu_render/ibl_cubemap/ibl_sky_fill.h"
#include "framework/render/scene/frame.h"

namespace vesk_render {

// Makes the renderer's fill state on first use and keeps the outcome in it. True when the cubes
// hold the stylised sky, which the frame block tells the lit shader.
bool sky_ibl_fill_for_frame(const GpuContext& gpu, std::shared_ptr<IblFillState>& state, const IblResources& ibl,
                            const scene::FrameDrawList& list);

}  // namespace vesk_render
