/*
 * Turns a frame's sky and fog settings into uniform bytes, uploads them and reports through flags
 * what the frame needs. prepare_sky validates before it writes anything, then fills the stylised,
 * atmosphere and per-slice volume blocks as the settings call for them. SkyState lives across
 * frames and remembers the medium last reported as dirty, so an unchanged atmosphere doesn't raise
 * luts_dirty again. The blocks are laid out in rows of four floats at fixed byte offsets which the
 * shaders read back, so both sides must change together.
 */
#include "framework/gpu_render/atmosphere/sky_prepare.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "framework/render/sky/sky_validation.h"

namespace vesk_render {

namespace sky_prepare_detail {

using SkyVec4 = std::array<float, 4>;

// Copies one 16-byte row. The caller keeps offset + 16 within the block.
template <std::size_t N>
void sky_put(std::array<std::byte, N>& block, std::size_t offset, const SkyVec4& v) {
  std::memcpy(block.data() + offset, v.data(), sizeof(SkyVec4));
}
void sky_put(std::vector<std::byte>& bytes, std::size_t offset, const SkyVec4& v) {
  std::memcpy(bytes.data() + offset, v.data(), sizeof(SkyVec4));
}

// Alpha is dropped and the fourth lane left at 0, free for other data such as the atmosphere
// switch beside the fog albedo.
SkyVec4 sky_rgb(const vesk_math::LinearRgba& c) { return {c.r, c.g, c.b, 0.0f}; }

std::unexpected<RenderError> sky_failure(std::string message) {
  return std::unexpected(RenderError{Backend{"prepare", std::move(message)}});
}

// Missing fog and zero density count as the same thing. A NaN density fails the comparison too and
// reads as no fog.
bool fog_active(const std::optional<sky::FogSettings>& fog) { return fog && fog->density > 0.0f; }

// The medium the tables depend on: the first five rows of the atmosphere block.
std::array<float, 20> sky_lut_key(const std::array<std::byte, atmosphere_block_size>& block) {
  std::array<float, 20> key;
  // Takes bytes 0 to 79 and so leaves out the sun at 80 and the eye at 96. Moving either into the
  // first five rows would mark the tables dirty whenever the camera or sun moves.
  std::memcpy(key.data(), block.data(), sizeof(key));
  return key;
}

// Floats compared by value, so a NaN medium counts as changed every frame.
bool sky_keys_equal(const std::array<float, 20>& a, const std::array<float, 20>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

}  // namespace sky_prepare_detail

using sky_prepare_detail::sky_put;
using sky_prepare_detail::sky_rgb;
using sky_prepare_detail::SkyVec4;

std::array<std::byte, 416> stylised_sky_block(const std::optional<sky::StylisedSkyFrame>& frame) {
  std::array<std::byte, 416> block{};
  // The empty block differs from a filled one in the last lane of the row at 96, which is 1
  // whenever there is a frame.
  if (!frame) return block;
  const sky::StylisedSkyFrame& f = *frame;
  sky_put(block, 0, sky_rgb(f.zenith));
  sky_put(block, 16, sky_rgb(f.middle));
  sky_put(block, 32, sky_rgb(f.horizon));
  sky_put(block, 48, sky_rgb(f.haze));
  sky_put(block, 64, sky_rgb(f.cloud));
  // A hidden disc is blanked twice: black here and with radius 0 in the row at 128.
  sky_put(block, 80, f.disc_visible ? sky_rgb(f.disc) : SkyVec4{});
  sky_put(block, 96, {f.haze_height, f.haze_strength, f.band_softness, 1.0f});
  sky_put(block, 112, {f.bands[0], f.bands[1], f.cloud_softness, f.cloud_opacity});
  sky_put(block, 128, {f.disc_dir.x, f.disc_dir.y, f.disc_dir.z, f.disc_visible ? f.disc_radius : 0.0f});
  // The block has room for 16 clouds: 160 + 16 * 16 = 416 bytes. Further ones are dropped, and the
  // count stored at 148 is the clamped one.
  const std::size_t clouds = std::min<std::size_t>(f.clouds.size(), 16);
  sky_put(block, 144, {f.disc_softness, static_cast<float>(clouds), 0.0f, 0.0f});
  for (std::size_t i = 0; i < clouds; ++i) {
    sky_put(block, 160 + 16 * i, {f.clouds[i][0], f.clouds[i][1], f.clouds[i][2], 0.0f});
  }
  return block;
}

std::array<std::byte, atmosphere_block_size> atmosphere_block(const PhysicalAtmosphere& a, vesk_math::Vec3 sun,
                                                              vesk_math::Vec3 eye) {
  std::array<std::byte, atmosphere_block_size> block{};
  sky_put(block, 0, {a.rayleigh_scattering[0], a.rayleigh_scattering[1], a.rayleigh_scattering[2],
                     a.rayleigh_scale_height});
  sky_put(block, 16, {a.mie_scattering, a.mie_extinction, a.mie_scale_height, a.mie_g});
  sky_put(block, 32, {a.ozone_absorption[0], a.ozone_absorption[1], a.ozone_absorption[2], a.ozone_center_altitude});
  // A half width of 0 is stored as 0.001, so the shader doesn't receive a zero or negative width.
  sky_put(block, 48, {a.bottom_radius, a.top_radius, std::max(a.ozone_half_width, 0.001f), 0.0f});
  sky_put(block, 64, {a.ground_albedo[0], a.ground_albedo[1], a.ground_albedo[2], 0.0f});
  const float length = std::sqrt(vesk_math::dot(sun, sun));
  vesk_math::Vec3 d{0.0f, 1.0f, 0.0f};
  // Normalises the sun, so (0, 3, 4) becomes (0, 0.6, 0.8). A zero, infinite or NaN length keeps
  // straight up, which avoids putting NaN into the block.
  if (length > 0.0f && std::isfinite(length)) d = {sun.x / length, sun.y / length, sun.z / length};
  sky_put(block, 80, {d.x, d.y, d.z, a.sun_illuminance});
  const float k = 1.0f / a.world_units_per_km;
  // The eye in kilometres from the planet's centre, which lies straight below the world origin.
  // With bottom_radius 6360, origin_altitude 0 and 1000 units per km, an eye at y = 2000 gives
  // 6362. A negative y counts as 0, so the camera doesn't sink into the planet.
  sky_put(block, 96, {eye.x * k, a.bottom_radius + a.origin_altitude + std::max(eye.y, 0.0f) * k, eye.z * k,
                      std::cos(a.sun_angular_diameter / 2.0f)});
  return block;
}

std::vector<std::byte> sky_volume_blocks(const std::optional<sky::FogSettings>& fog,
                                         const PhysicalAtmosphere* atmosphere, float camera_far,
                                         std::uint32_t froxel_width, std::uint32_t froxel_height,
                                         std::uint64_t stride) {
  // A stride below the block size, 0 included, is raised to it so that slots can't overlap. With a
  // stride of 256, slice 2 starts at byte 512.
  std::vector<std::byte> bytes(sky_volume_slices * std::max<std::uint64_t>(stride, sky_volume_block_size));
  stride = std::max<std::uint64_t>(stride, sky_volume_block_size);
  const bool with_fog = sky_prepare_detail::fog_active(fog);
  const float far = with_fog ? std::max(fog->max_distance, 1.0f) : std::max(camera_far, 1.0f);
  // Without fog the density of 0 makes the shader skip its fog branch, so the other fallback
  // values here don't affect the image and just the atmosphere's own scattering remains.
  const SkyVec4 medium = with_fog ? SkyVec4{fog->density, fog->height, fog->height_falloff, fog->anisotropy}
                                  : SkyVec4{0.0f, 0.0f, 0.1f, 0.3f};
  const SkyVec4 albedo_rgb = with_fog ? sky_rgb(fog->albedo) : SkyVec4{0.9f, 0.9f, 0.9f, 0.0f};
  const SkyVec4 ambient_rgb = with_fog ? sky_rgb(fog->ambient) : SkyVec4{0.05f, 0.06f, 0.08f, 0.0f};
  // The 0.001 is a filler: the shader reads this lane only when the albedo row's last lane says
  // there is an atmosphere.
  const float km_per_unit = atmosphere != nullptr ? 1.0f / atmosphere->world_units_per_km : 0.001f;
  for (std::uint32_t i = 0; i < sky_volume_slices; ++i) {
    const std::size_t at = i * stride;
    // The slice index is the one value that differs between slots; the other rows repeat
    // unchanged.
    sky_put(bytes, at, {static_cast<float>(i), static_cast<float>(sky_volume_slices), sky_volume_near, far});
    sky_put(bytes, at + 16, medium);
    sky_put(bytes, at + 32, {albedo_rgb[0], albedo_rgb[1], albedo_rgb[2], atmosphere != nullptr ? 1.0f : 0.0f});
    sky_put(bytes, at + 48, {ambient_rgb[0], ambient_rgb[1], ambient_rgb[2], km_per_unit});
    sky_put(bytes, at + 64, {static_cast<float>(froxel_width), static_cast<float>(froxel_height), 0.0f, 0.0f});
  }
  return bytes;
}

// NoSky skips the time and sky checks, but fog is checked in either case because it can be drawn
// without a sky.
std::expected<void, RenderError> validate_sky_settings(const SkyFrameSettings& settings) {
  if (!std::holds_alternative<NoSky>(settings.sky)) {
    const auto* stylised = std::get_if<sky::StylisedSky>(&settings.sky);
    // Checks the time first; without a stylised sky that is all it checks.
    auto checked = sky::validate_stylised_sky(stylised ? std::optional(*stylised) : std::nullopt, settings.time);
    if (!checked) return sky_prepare_detail::sky_failure(std::move(checked.error()));
    if (const auto* a = std::get_if<PhysicalAtmosphere>(&settings.sky)) {
      // Written as a negated condition so that NaN fails as well: a comparison with NaN is false,
      // and the negation turns that into an error.
      if (!(a->bottom_radius > 0.0f && a->bottom_radius < a->top_radius)) {
        return sky_prepare_detail::sky_failure("atmosphere top_radius must exceed a positive bottom_radius");
      }
      // atmosphere_block and sky_volume_blocks divide by world_units_per_km, so zero has to be
      // stopped here.
      if (!(a->world_units_per_km > 0.0f && a->sun_illuminance >= 0.0f)) {
        return sky_prepare_detail::sky_failure(
            "sky world_units_per_km must be positive and sun_illuminance not negative");
      }
    }
  }
  if (settings.fog) {
    if (auto checked = sky::validate_fog(*settings.fog); !checked) {
      return sky_prepare_detail::sky_failure(std::move(checked.error()));
    }
  }
  return {};
}

std::expected<SkyFlags, RenderError> prepare_sky(SkyState& state, const SkyTargets& targets,
                                                 const vesk_gpu::Device& device, const SkyFrameSettings& settings,
                                                 const camera::FrameCamera& camera, std::uint32_t froxel_width,
                                                 std::uint32_t froxel_height) {
  if (auto valid = validate_sky_settings(settings); !valid) return std::unexpected(std::move(valid.error()));
  const bool fog = sky_prepare_detail::fog_active(settings.fog);
  const auto* atmosphere = std::get_if<PhysicalAtmosphere>(&settings.sky);
  const auto* stylised = std::get_if<sky::StylisedSky>(&settings.sky);
  SkyFlags flags;
  // Nothing to draw, so nothing is uploaded. lut_key stays as it was, and going back to the same
  // atmosphere later doesn't mark the tables dirty.
  if (std::holds_alternative<NoSky>(settings.sky) && !fog) {
    state.flags = flags;
    return flags;
  }
  flags.sky_prepared = atmosphere != nullptr || stylised != nullptr;
  const auto frame =
      sky::StylisedSky::resolve(stylised ? std::optional(*stylised) : std::nullopt, settings.time, settings.sun_direction);
  if (targets.stylised) device.write_buffer(targets.stylised, 0, stylised_sky_block(frame));

  if (atmosphere != nullptr) {
    flags.atmosphere = true;
    const auto block = atmosphere_block(*atmosphere, settings.sun_direction, camera.eye);
    // Uploaded on every call with an atmosphere, since the sun and eye in it may move; the key
    // comparison below gates only the tables.
    if (targets.atmosphere) device.write_buffer(targets.atmosphere, 0, block);
    const auto key = sky_prepare_detail::sky_lut_key(block);
    // The first atmosphere has no stored key and counts as changed. The key is stored as the flag
    // is raised, so a change is reported once: the caller must act on luts_dirty in that frame, as
    // the next call with the same medium leaves it false.
    if (!state.lut_key || !sky_prepare_detail::sky_keys_equal(*state.lut_key, key)) {
      state.lut_key = key;
      flags.luts_dirty = true;
    }
  }

  const bool with_fog = fog;
  // The same rule as `far` in sky_volume_blocks, and the two must stay equal for depths to map to
  // the right slices. Fog with max_distance 500 under a camera far of 1000 gives 500 in both.
  state.volume_far = with_fog ? std::max(settings.fog->max_distance, 1.0f) : std::max(camera.far, 1.0f);
  state.volume_near = sky_volume_near;
  // A physical sky needs the volume even without fog, for the air between the eye and the scene.
  if (atmosphere != nullptr || fog) {
    const auto bytes = sky_volume_blocks(settings.fog, atmosphere, camera.far, froxel_width, froxel_height,
                                         targets.volume_stride);
    if (targets.volume) device.write_buffer(targets.volume, 0, bytes);
    flags.volume_written = true;
  }
  state.flags = flags;
  return flags;
}

}  // namespace vesk_render
