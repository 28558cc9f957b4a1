/*
 * Keeps the cubes in step with the frame's sky: drops the fill state when either cube has been
 * replaced, resolves the stylised sky, runs the fill and reports whether that sky won.
 */
#include "framework/gpu_render/ibl_cubemap/ibl_frame_fill.h"

#include <optional>

namespace vesk_render {

bool sky_ibl_fill_for_frame(const GpuContext& gpu, std::shared_ptr<IblFillState>& state, const IblResources& ibl,
                            const scene::FrameDrawList& list) {
  if (!state) state = std::make_shared<IblFillState>();
  // Without cubes (a scene pass that made none) there is nothing to fill.
  if (!ibl.cube || !ibl.irradiance) return false;
  // The state describes the textures it last filled, so a replaced handle makes it stale before
  // sky_ibl_fill reads it.
  if (state->filled_specular.get() != ibl.cube.get() || state->filled_irradiance.get() != ibl.irradiance.get()) {
    invalidate_ibl_caches(*state);
    state->filled_specular = ibl.cube;
    state->filled_irradiance = ibl.irradiance;
  }
  const std::optional<sky::StylisedSkyFrame> resolved =
      list.sky ? sky::StylisedSky::resolve(list.sky->stylised, list.sky->time, list.key_light.direction) : std::nullopt;
  state->last_outcome = sky_ibl_fill(gpu, *state, ibl_fill_targets(ibl), list.environment, resolved);
  return std::holds_alternative<IblFillSky>(*state->last_outcome);
}

}  // namespace vesk_render
