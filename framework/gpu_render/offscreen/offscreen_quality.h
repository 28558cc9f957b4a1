#pragma once
// A quality tier applied to one scene view, as a step the compositor polls to completion: the
// sample count its scene pipelines use (the sky's pipeline first, then every known mesh kind
// built for it, the previous count put back when a build fails), the size of its cascade shadow
// maps, its frame setting bytes, and its image-based-lighting cubes, each rebuilt only when it
// changes. The decisions themselves are quality_application.h's.
//
// From the scene block it reads `scene_level` (the cascade count), `tier` (the look),
// `tier_again` (the IBL level) and the three switches (depth of field, ambient occlusion, bloom);
// from the tier the render scale, shadow map size and MSAA level.
#include <memory>

#include "framework/gpu_render/frame_renderer/encode.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/quality_tier.h"
#include "framework/gpu_render/render_config.h"
#include "framework/gpu_render/scene_renderer_port.h"

namespace vesk_render {

// `renderer` and `prepared` outlive the step. Suspends only while a pipeline build is pending; a
// failed build ends it with that build's error before the shadow maps, settings and cubes change.
std::unique_ptr<SceneStep> offscreen_apply_quality_tier(OffscreenRenderer& renderer, PreparedScene& prepared,
                                                        const SceneSettings& settings, const QualityTier& tier);

}  // namespace vesk_render
