#pragma once
// Scenes in the UI, the scene steps of a frame's present: scene viewports sized and encoded for
// the composite that draws them into their rectangles, and scene images rendered offscreen and
// published as ordinary UI images under "scene:" keys, so ops place them like any picture.
//
// A scene image is rendered only when an op shows it, at the largest size any op shows it at, and
// only when that size or its revision changed; it is copied into its image texture after each
// rendering. The texture is reused in place while the size holds, so placements and the damage
// baselines stay valid and only the key lands in the set of changed images.
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/frame_compositor.h"
#include "framework/gpu_render/host_frame.h"
#include "framework/gpu_render/image_atlas.h"
#include "framework/render/error.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

inline constexpr std::string_view kSceneImagePrefix = "scene:";

// Image name (after "scene:") to the largest device-pixel size a visible op shows it at.
using SceneImageRefs = std::map<std::string, TargetSize, std::less<>>;

// The walk over the ops with the clips in force against a width × height viewport at `scale`;
// transitions walked inside their clipped rectangle with fresh clip stacks.
SceneImageRefs collect_scene_image_refs(std::span<const vesk_ui::PaintOp> ops, TargetSize viewport, float scale);

// The rendering size of a shown image at the tier's scale: each side rounded half away from
// zero, NaN and negative products as 0, at least 1, saturating.
TargetSize scene_image_pixels(TargetSize shown, float render_scale);

// Draws a scene renderer's colour `scene` over the whole of `target` with `composite` (for the
// target's format), in a pass labelled "scene-image-blit".
void blit_scene_image(const vesk_gpu::Device& device, const SceneViewportPass& composite,
                      const vesk_gpu::TextureViewHandle& scene, const vesk_gpu::TextureViewHandle& target,
                      vesk_gpu::CommandEncoder& encoder);

// Sizes and encodes every viewport of the frame; a viewport the prepare did not make fails with
// "scene view `{}` was not prepared: call prepare before present" (operation "present_with").
std::expected<void, RenderError> encode_scene_viewports(SurfacePresenter& presenter, const HostFrame& frame,
                                                        vesk_gpu::CommandEncoder& encoder);

// Releases the targets the frame no longer names with their images, then renders and publishes
// the images the ops show; the counters go into the presenter. An image the prepare did not make
// fails with "scene image `{}` was not prepared: call prepare before present" (operation
// "encode_scene_images").
std::expected<void, RenderError> encode_scene_images(SurfacePresenter& presenter, const HostFrame& frame,
                                                     vesk_gpu::CommandEncoder& encoder, TargetSize viewport);

}  // namespace vesk_render
