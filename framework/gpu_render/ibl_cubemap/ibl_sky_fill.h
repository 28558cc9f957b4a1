#pragma once
// Keeps the lit shader's specular and irradiance cubes up to date with the frame's environment:
// a registered environment cube, the resolved stylised sky, or the sky/ground gradient. Each
// source prefers the device (rendered sky cube, compute kernels) and falls back to the CPU twins,
// which write the same texels; what a cube was filled from is kept, so an unchanged sky costs
// nothing. Every device error ends in a twin: the fill never fails the frame.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/ibl_cubemap/cubemap_gen.h"
#include "framework/gpu_render/ibl_cubemap/ibl_resources.h"
#include "framework/gpu_render/ibl_cubemap/prefilter.h"
#include "framework/render/error.h"
#include "framework/render/scene/frame.h"
#include "framework/render/sky/stylised_sky.h"

namespace vesk_render {

using EnvironmentId = std::array<std::uint32_t, 2>;

enum class EnvironmentFillStatus : std::uint8_t { unchanged, gpu, cpu };

struct IblEnvironmentFill {
  EnvironmentFillStatus status = EnvironmentFillStatus::unchanged;
  std::string reason;  // cpu: why the device path did not run or failed
  EnvironmentId id{};
  bool changed = false;
  bool operator==(const IblEnvironmentFill&) const = default;
};
struct IblFillOff {
  bool operator==(const IblFillOff&) const = default;
};
struct IblFillGradient {
  bool operator==(const IblFillGradient&) const = default;
};
struct IblFillSky {
  bool operator==(const IblFillSky&) const = default;
};
using IblFillOutcome = std::variant<IblEnvironmentFill, IblFillOff, IblFillGradient, IblFillSky>;

struct IblFillState {
  std::optional<sky::StylisedSkyFrame> specular_sky_key;
  std::optional<sky::StylisedSkyFrame> irradiance_sky_key;
  std::map<EnvironmentId, EnvironmentCube> environment_cubes;
  bool environment_filled = false;  // the specular cube holds the prefiltered cube `environment_id`
  EnvironmentId environment_id{};
  std::optional<IblFillOutcome> last_outcome;  // the frame entry keeps the last fill's outcome
  // The cubes the keys describe: a quality change recreates them empty, and the frame entry then
  // drops the keys (invalidate_ibl_caches) so the new cubes are filled.
  vesk_gpu::TextureHandle filled_specular;
  vesk_gpu::TextureHandle filled_irradiance;
};

// The two cubes the fill writes.
struct IblFillTargets {
  IblCubeTarget specular;
  IblCubeTarget irradiance;
};
// The scene pass's cubes, with the sizes, layers and mips they were made with.
IblFillTargets ibl_fill_targets(const IblResources& ibl);

IblFillOutcome sky_ibl_fill(const GpuContext& gpu, IblFillState& state, const IblFillTargets& targets,
                            const scene::FrameEnvironment& environment, const std::optional<sky::StylisedSkyFrame>& sky);

// The registered cube of `id`, or null.
const EnvironmentCube* find_environment_cube(const IblFillState& state, const EnvironmentId& id);

void invalidate_ibl_caches(IblFillState& state);
// No key, or any value differing (a NaN never equals itself): changed.
bool compare_sky_keys(const std::optional<sky::StylisedSkyFrame>& key, const sky::StylisedSkyFrame& frame);
std::expected<void, RenderError> check_sky_cube_target(const vesk_gpu::Adapter& adapter,
                                                       vesk_gpu::c::WGPUTextureFormat format, std::string_view label);

}  // namespace vesk_render
