#pragma once
// The post-processing settings a view carries: 256 bytes that the post stack reads every frame,
// held in the frame camera (and so in every draw list and camera layer). A default record is the
// neutral chain: manual exposure 1, every effect off, ambient occlusion off (quality 255).
#include <array>
#include <cstdint>

namespace vesk_render::camera {

// A custom post shader named by id; tag 1 names one, 0 leaves the place empty.
struct CustomPassRef {
  std::uint32_t tag = 0;
  std::uint32_t id = 0;
  friend bool operator==(const CustomPassRef&, const CustomPassRef&) = default;
};

struct TiltShiftSettings {
  std::uint32_t on = 0;  // 1 = on
  float centre_x = 0.0f;
  float centre_y = 0.0f;
  float band_width = 0.0f;
  float angle = 0.0f;  // radians
  float falloff = 0.0f;
  float blur_radius = 0.0f;
  float saturation = 0.0f;  // added
  friend bool operator==(const TiltShiftSettings&, const TiltShiftSettings&) = default;
};

inline constexpr std::uint8_t kAmbientOcclusionOff = 255;

struct PostSettings {
  // 0 manual, 1 automatic; 2 marks an absent record where one is held as an optional value.
  std::uint32_t exposure_mode = 0;
  float manual_exposure = 1.0f;  // in automatic mode: the histogram's lower bound, log2 (ev_min)
  float ev_max = 0.0f;
  float low_percentile = 0.0f;
  float high_percentile = 0.0f;
  float speed_brighten = 0.0f;  // EV per second
  float speed_darken = 0.0f;
  float compensation = 0.0f;  // EV

  std::uint32_t bloom_mode = 0;  // 1 = on
  float bloom_intensity = 0.0f;
  float bloom_threshold = 0.0f;
  float bloom_knee = 0.0f;
  float bloom_radius = 0.0f;  // upsample radius, texels

  std::uint32_t color_lut = 0;  // 1 = a grading table is named
  std::uint32_t color_lut_id = 0;
  float color_lut_strength = 0.0f;

  std::uint8_t underwater = 0;  // bit 0: the underwater tint is on
  std::array<float, 4> water_tint{};  // rgb; the fourth is not read
  float water_mix = 0.0f;
  float water_density = 0.0f;
  float water_caustic = 0.0f;
  float water_time = 0.0f;

  std::uint32_t dof_mode = 0;  // 1 = depth of field on
  float focus_distance = 0.0f;  // world units
  float f_number = 0.0f;
  float focal_length_mm = 0.0f;
  float max_blur = 0.0f;  // fraction of the view height
  float focus_settle_time = 0.0f;  // seconds; 0 or less snaps

  std::array<CustomPassRef, 8> custom_passes{};
  TiltShiftSettings tilt_shift;

  float ao_radius = 0.0f;  // view units
  float ao_power = 0.0f;
  std::uint8_t ao_quality = kAmbientOcclusionOff;
  float rgb_split = 0.0f;  // 0..1
  float lens_warp = 0.0f;  // -1..1
  float vignette = 0.0f;
  float film_grain = 0.0f;
  float motion_blur_shutter = 0.0f;  // runs while positive and finite
  std::uint8_t anti_aliasing = 0;     // 0 none, 1 FXAA, 2 TAA
  std::uint8_t tonemap_operator = 0;  // 0 clamp, 1 ACES, 2 AgX, 3 Khronos PBR Neutral
  // Field by field; a NaN setting never compares equal.
  friend bool operator==(const PostSettings&, const PostSettings&) = default;
};
static_assert(sizeof(PostSettings) == 256);

}  // namespace vesk_render::camera
