#pragma once
// Where a spatial voice sits relative to the one listener, and how its level falls with distance.
#include <array>
#include <cstdint>
#include <variant>

namespace vesk_audio {

using Vec3 = std::array<float, 3>;

struct InverseDistance {
  float min_distance = 1.0f;
  float max_distance = 1000.0f;
  float rolloff = 1.0f;
  bool operator==(const InverseDistance&) const = default;
};
struct LinearDistance {
  float min_distance = 1.0f;
  float max_distance = 1000.0f;
  bool operator==(const LinearDistance&) const = default;
};
struct CurvePoint {
  float distance = 0.0f;
  float gain = 1.0f;
  bool operator==(const CurvePoint&) const = default;
};
// Up to 8 points in increasing distance; `point_count` is at least 1.
struct CurveDistance {
  std::array<CurvePoint, 8> points{};
  std::uint8_t point_count = 1;
  bool operator==(const CurveDistance&) const = default;
};
struct NoAttenuation {
  bool operator==(const NoAttenuation&) const = default;
};

using Attenuation = std::variant<InverseDistance, LinearDistance, CurveDistance, NoAttenuation>;

struct SpatialParams {
  Attenuation attenuation = InverseDistance{};
  Vec3 position{};
  Vec3 velocity{};
  Vec3 cone_direction{0.0f, 0.0f, -1.0f};
  float cone_inner_deg = 360.0f;  // 360 or more: no cone
  float cone_outer_deg = 360.0f;
  float cone_outer_gain = 1.0f;
  float doppler_factor = 0.0f;  // 0 or less: no Doppler
  float occlusion = 0.0f;
  float obstruction = 0.0f;
  bool use_spatializer = false;  // hand the voice to the external spatializer when one exists
  bool operator==(const SpatialParams&) const = default;
};

struct Listener {
  Vec3 position{};
  Vec3 forward{0.0f, 0.0f, -1.0f};
  Vec3 up{0.0f, 1.0f, 0.0f};
  Vec3 velocity{};
  bool operator==(const Listener&) const = default;
};

}  // namespace vesk_audio
