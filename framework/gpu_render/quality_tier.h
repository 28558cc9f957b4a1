#pragma once
// The quality a compositor renders its 3D parts at, and the steps that lower it one notch at a
// time when the adaptive ladder is built (render_config.h).
#include <cstdint>
#include <variant>
#include <vector>

namespace vesk_render {

struct QualityTier {
  float render_scale = 1;
  std::uint32_t shadow_map_size = 1024;
  std::uint8_t msaa_level = 0;  // 0..3: 1, 2, 4, 8 samples
  // Field by field, the scale as a float (NaN is never equal).
  bool operator==(const QualityTier&) const = default;
};

// The render scale at most `cap` (a NaN scale becomes `cap`), never below 0.5.
struct ScaleAtMost {
  float cap = 1;
};
// A shadow-map size above 513 halved; any other size becomes 256.
struct ShadowHalved {};
// The next lower MSAA level; 0 stays 0.
struct MsaaLower {};
// The shadow-map size at most `cap`.
struct ShadowAtMost {
  std::uint32_t cap = 256;
};
using QualityStep = std::variant<ScaleAtMost, ShadowHalved, MsaaLower, ShadowAtMost>;

QualityTier apply_quality_step(const QualityStep& step, const QualityTier& tier);

// `base`, then the result of each of the ladder's eleven steps applied to the last tier, leaving
// out a result equal to the tier it came from.
std::vector<QualityTier> quality_ladder_of(const QualityTier& base);

}  // namespace vesk_render
