#pragma once
// One frame of a side layer (side_layer.h): whether the frame's ops reach it at all, whether last
// frame's image still holds, and otherwise a full redraw of the ops its walk takes
// (side_layer_walk.h) into the layer's own texture, with the layer's pipelines and instances.
//
// A layer redraws only when the root op list changed, its size changed or it was never drawn:
// what it shows follows from the root list alone. The root surface's remembered bounds serve the
// layer whenever they cover its list, so a side layer normally costs no second bounds pass.
#include <cstdint>
#include <expected>
#include <optional>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/side_layer.h"
#include "framework/gpu_render/ui_damage_diff.h"
#include "framework/gpu_render/ui_surfaces.h"
#include "framework/render/error.h"

namespace vesk_render {

// The layer in `slot` brought up to date for `input` (the frame's root input): nothing for an
// empty slot or an inactive layer; without its marker the layer has no content and keeps its
// texture. The layer is back in its slot afterwards, also when drawing failed.
std::expected<void, RenderError> encode_side_layer(UiSurfaceRenderer& renderer, std::optional<SideLayer>& slot,
                                                   vesk_gpu::CommandEncoder& encoder, const UiFrameInput& input);

// The layer's crop kept in line with the root surface's (ui_surfaces.h), for a layer that is
// active and has content; other layers keep theirs.
void update_side_layer_crop(SideLayer& layer, const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder,
                            std::uint32_t width, std::uint32_t height, const EffectMargins& margins);

}  // namespace vesk_render
