#pragma once
// The frame's sky and fog on their way to the GPU: checked, the stylised sky resolved for the
// frame, and the three blocks the sky, the atmosphere tables, the froxel volume and the
// image-based-lighting fill read written into their buffers. The atmosphere's tables are only
// marked for recomputing when its medium changes; the sun and the camera move only its block.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/sky/sky_pass.h"
#include "framework/math/vector.h"
#include "framework/render/camera/frame_camera.h"
#include "framework/render/error.h"
#include "framework/render/sky/fog.h"
#include "framework/render/sky/stylised_sky.h"

namespace vesk_render {

// atmosphere_block_size (112) comes with the sky pass, which binds the same block.
inline constexpr std::uint32_t sky_volume_slices = 64;
inline constexpr std::size_t sky_volume_block_size = 80;
inline constexpr float sky_volume_near = 0.5f;

// A physically based atmosphere over a spherical planet; distances in kilometres.
struct PhysicalAtmosphere {
  std::array<float, 3> rayleigh_scattering{0.005802f, 0.013558f, 0.0331f};  // per km
  float rayleigh_scale_height = 8.0f;
  float mie_scattering = 0.003996f;
  float mie_extinction = 0.00444f;
  float mie_scale_height = 1.2f;
  float mie_g = 0.8f;
  std::array<float, 3> ozone_absorption{0.00065f, 0.001881f, 0.000085f};
  float ozone_center_altitude = 25.0f;
  float ozone_half_width = 15.0f;
  float bottom_radius = 6360.0f;
  float top_radius = 6460.0f;
  std::array<float, 3> ground_albedo{0.3f, 0.3f, 0.3f};
  float sun_illuminance = 1.0f;
  float world_units_per_km = 1000.0f;
  float origin_altitude = 0.0f;         // km of the world origin above the ground
  float sun_angular_diameter = 0.0093f;  // radians
  friend bool operator==(const PhysicalAtmosphere&, const PhysicalAtmosphere&) = default;
};

struct NoSky {
  friend bool operator==(const NoSky&, const NoSky&) = default;
};
using SkyKind = std::variant<NoSky, PhysicalAtmosphere, sky::StylisedSky>;

struct SkyFrameSettings {
  SkyKind sky;
  float time = 0.0f;  // the sky time, seconds
  std::optional<sky::FogSettings> fog;
  vesk_math::Vec3 sun_direction{0.0f, 1.0f, 0.0f};  // toward the sun
};

// The frame's result, kept with the scene pass.
struct SkyFlags {
  bool sky_prepared = false;  // a stylised sky or an atmosphere
  bool atmosphere = false;
  bool volume_written = false;
  bool luts_dirty = false;
  friend bool operator==(const SkyFlags&, const SkyFlags&) = default;
};

// What lives across frames: the medium the tables were last computed for, the flags, and the
// volume's range for the frame block.
struct SkyState {
  std::optional<std::array<float, 20>> lut_key;  // rayleigh, mie, ozone, radii, ground rows
  SkyFlags flags;
  float volume_near = sky_volume_near;
  float volume_far = 0.0f;
};

// The buffers written; any may be empty, which skips its write.
struct SkyTargets {
  vesk_gpu::BufferHandle stylised;    // 416 bytes
  vesk_gpu::BufferHandle atmosphere;  // 112 bytes
  vesk_gpu::BufferHandle volume;      // 64 slices at `volume_stride`
  std::uint64_t volume_stride = sky_volume_block_size;
};

// The 416-byte block of `VeskStylisedSky`; zeros without a frame.
std::array<std::byte, 416> stylised_sky_block(const std::optional<sky::StylisedSkyFrame>& frame);

// The 112-byte block of `VeskAtmosphere`: the sun normalised ((0, 1, 0) when it has no usable
// length), the camera in kilometres above the planet centre.
std::array<std::byte, atmosphere_block_size> atmosphere_block(const PhysicalAtmosphere& atmosphere,
                                                              vesk_math::Vec3 sun_direction, vesk_math::Vec3 eye);

// The 64 volume blocks, block i at i × stride in a zeroed buffer of 64 × stride bytes.
std::vector<std::byte> sky_volume_blocks(const std::optional<sky::FogSettings>& fog,
                                         const PhysicalAtmosphere* atmosphere, float camera_far,
                                         std::uint32_t froxel_width, std::uint32_t froxel_height,
                                         std::uint64_t stride);

// The sky's and fog's checks, first failure first; a Backend error of "prepare".
std::expected<void, RenderError> validate_sky_settings(const SkyFrameSettings& settings);

// Checks, resolves and writes as the frame asks; a failure writes nothing.
std::expected<SkyFlags, RenderError> prepare_sky(SkyState& state, const SkyTargets& targets,
                                                 const vesk_gpu::Device& device, const SkyFrameSettings& settings,
                                                 const camera::FrameCamera& camera, std::uint32_t froxel_width,
                                                 std::uint32_t froxel_height);

}  // namespace vesk_render
