#pragma once
// The checks a frame's sky and fog pass before the renderer packs them. Each returns the first
// failing check's message.
#include <expected>
#include <optional>
#include <string>

#include "framework/render/error.h"
#include "framework/render/sky/fog.h"
#include "framework/render/sky/stylised_sky.h"

namespace vesk_render::sky {

// The time is checked first and also without a stylised sky.
std::expected<void, std::string> validate_stylised_sky(const std::optional<StylisedSky>& sky, float sky_time);

// The sky preparation's check: the sky (when the frame has one), then the fog (when it has
// one); a failure is a Backend error of the "prepare" operation carrying the message.
std::expected<void, RenderError> validate_sky_and_fog(const std::optional<FrameSky>& sky,
                                                      const std::optional<FogSettings>& fog);

}  // namespace vesk_render::sky
