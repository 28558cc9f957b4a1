#pragma once
// The stylised sky rendered into a small cube, one pass per face with the sky background's own
// rule and without the sun or moon disc (the key light lights the scene directly): the source
// the specular prefilter and the irradiance convolution read on the device.
#include <cstdint>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/render/sky/stylised_sky.h"

namespace vesk_render {

struct SkyEnvCube {
  vesk_gpu::TextureHandle texture;  // "sky-env-cube": size × size, 6 layers, Rgba16Float
  std::uint32_t size = 0;
};

// Recorded and submitted before it returns. The caller checked that the device renders and
// filter-samples Rgba16Float.
SkyEnvCube render_sky_env_cube(const GpuContext& gpu, std::uint32_t face_size, const sky::StylisedSkyFrame& sky);

// The cube view a fill samples the rendered cube through.
vesk_gpu::TextureViewHandle sky_env_cube_view(const SkyEnvCube& cube, const char* label);

}  // namespace vesk_render
