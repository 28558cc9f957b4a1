#pragma once
// The shape of a stylised sky's clouds. The sky shaders carry the same numbers, so a change here
// is a change there: the CPU radiance is the reference the GPU twin is held to.
#include <array>
#include <cstdint>

namespace vesk_render::sky {

// Clouds beyond this many are never drawn; a sky asking for more fails validation.
inline constexpr std::uint32_t kMaxClouds = 16;

// One lobe of a cloud, in units of the cloud's angular radius: its centre's offset from the
// cloud's centre in azimuth and elevation, and its own radius.
struct CloudLobe {
  float azimuth_offset = 0.0f;
  float elevation_offset = 0.0f;
  float radius = 0.0f;
};

inline constexpr std::array<CloudLobe, 3> kCloudLobes = {{
    {-0.65f, 0.0f, 0.62f},
    {0.0f, 0.22f, 0.62f},
    {0.65f, 0.0f, 0.62f},
}};

// How far a cloud reaches from its centre per unit of radius, in azimuth and in elevation: the
// box outside which no lobe can touch a direction, so the lobes are never tested there.
inline constexpr float kCloudExtentAzimuth = 1.27f;
inline constexpr float kCloudExtentElevation = 0.84f;

inline constexpr float kTwoPi = 6.2831855f;

}  // namespace vesk_render::sky
