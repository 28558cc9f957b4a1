/*
 * Turns one base quality into a list of ever cheaper tiers by running a fixed table of steps, each
 * applied to the last tier kept.
 */
#include "framework/gpu_render/quality_tier.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/base/overloaded.h"

namespace vesk_render {

namespace {

constexpr float lowest_render_scale = 0.5f;

constexpr std::array<QualityStep, 11> ladder_steps = {
    ScaleAtMost{0.9f}, ShadowHalved{}, MsaaLower{},  ScaleAtMost{0.8f}, ShadowHalved{},    ScaleAtMost{0.7f},
    MsaaLower{},       ScaleAtMost{0.6f}, MsaaLower{}, ShadowAtMost{256}, ScaleAtMost{0.5f},
};

}  // namespace

QualityTier apply_quality_step(const QualityStep& step, const QualityTier& tier) {
  QualityTier stepped = tier;
  std::visit(vesk::Overloaded{
                 [&](const ScaleAtMost& s) {
                   // std::min would hand a NaN scale straight back, and since NaN never equals
                   // itself every later step would then add a tier.
                   const float scale = std::isnan(tier.render_scale) ? s.cap : std::min(tier.render_scale, s.cap);
                   stepped.render_scale = std::max(scale, lowest_render_scale);
                 },
                 [&](const ShadowHalved&) {
                   // 514 becomes 257, while 513 and anything smaller becomes 256.
                   stepped.shadow_map_size = tier.shadow_map_size > 513 ? tier.shadow_map_size / 2 : 256;
                 },
                 [&](const MsaaLower&) {
                   stepped.msaa_level = tier.msaa_level == 0 ? 0 : static_cast<std::uint8_t>(tier.msaa_level - 1);
                 },
                 [&](const ShadowAtMost& s) { stepped.shadow_map_size = std::min(tier.shadow_map_size, s.cap); },
             },
             step);
  return stepped;
}

// The default base (scale 1, shadow 1024, MSAA 0) gives eight tiers: the base, 0.9, shadow 512,
// 0.8, shadow 256, 0.7, 0.6 and 0.5; its MSAA steps change nothing and drop out.
std::vector<QualityTier> quality_ladder_of(const QualityTier& base) {
  std::vector<QualityTier> ladder{base};
  ladder.reserve(ladder_steps.size() + 1);
  for (const QualityStep& step : ladder_steps) {
    const QualityTier next = apply_quality_step(step, ladder.back());
    if (!(next == ladder.back())) ladder.push_back(next);
  }
  return ladder;
}

}  // namespace vesk_render
