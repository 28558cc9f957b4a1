/*
 * Turns a text's animation settings and placed glyphs into one offset, scale and opacity per
 * glyph, and works out the halo pad and colour ramp of a text material. Glyphs are numbered by
 * cluster in order of first appearance, and that number decides when a unit starts and which wave
 * phase or jitter it gets. The functions keep no state between calls.
 */
#include "framework/paint/software/text_motion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

#include "framework/ui/motion/ease.h"
#include "framework/ui/motion/glyph_timeline.h"

namespace vesk_paint::software {
namespace {

constexpr GlyphMotionState kHidden{0.0f, 0.0f, 1.0f, 0.0f, 0};
constexpr GlyphMotionState kPlain{};

// Mixes the bits and keeps the top 24, a whole number from 0 to 16777215, which a float holds
// exactly.
std::uint64_t split_mix(std::uint64_t z) {
  z ^= z >> 30;
  z *= 0xbf58476d1ce4e5b9ULL;
  z ^= z >> 27;
  z *= 0x94d049bb133111ebULL;
  return z >> 40;
}

// floor(t / 16) as i64, saturating at its ends.
std::int64_t jitter_step(float t) {
  const double step = std::floor(static_cast<double>(t) / 16.0);
  // The negated test also catches NaN, so the cast below sees only values an int64 can hold.
  if (!(step < 9.2e18)) return std::numeric_limits<std::int64_t>::max();
  if (!(step > -9.2e18)) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(step);
}

}  // namespace

std::vector<GlyphMotionState> glyph_motion_states(const vesk_ui::GlyphMotion& motion,
                                                  std::span<const GlyphEntry> entries) {
  std::vector<std::uint32_t> group(entries.size());
  std::unordered_map<std::uint32_t, std::uint32_t> index_of;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Clusters 0, 0, 3, 5 become groups 0, 0, 1, 2, so the glyphs of one character share a start
    // time and move together.
    group[i] = index_of.try_emplace(entries[i].cluster, static_cast<std::uint32_t>(index_of.size())).first->second;
  }
  const auto n = static_cast<float>(index_of.size());
  const float t = std::isfinite(motion.time) ? std::max(motion.time, 0.0f) : 0.0f;
  const float duration = std::max(motion.duration, 0.0f);
  const std::uint32_t variant = motion.variant;
  const float end = vesk_ui::glyph_motion_span(motion, n);

  std::vector<GlyphMotionState> states(entries.size(), kPlain);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto index = static_cast<float>(group[i]);
    const float delay = vesk_ui::glyph_unit_start(motion, index);
    GlyphMotionState& state = states[i];
    switch (variant) {
      case 0:
        if (delay > t) {
          state = kHidden;
        } else if (duration > 0.0f) {
          state.opacity = vesk_ui::ease(motion.curve, (t - delay) / duration);
          state.visible = state.opacity > 0.0f ? 1 : 0;
        }
        break;
      case 1:
        if (!(t >= delay)) state = kHidden;
        break;
      case 2:
        // Duration and period are divisors below, so zero or less leaves the glyph at rest, as
        // does the end of a wave that does not repeat.
        if (!(duration <= 0.0f || motion.period <= 0.0f || (motion.repeat == 0 && t >= end))) {
          state.dy = std::sin((t / duration - index / motion.period) * 2.0f * std::numbers::pi_v<float>) *
                     motion.amplitude;
        }
        break;
      case 3:
        if (!(duration <= 0.0f || (motion.repeat == 0 && t >= end))) {
          // Time enters only as its step of 16 units: times 32 and 47 both give step 2, so a glyph
          // holds its offset until 48.
          const std::uint64_t seed =
              (std::uint64_t{std::bit_cast<std::uint32_t>(motion.period)} * 0x9e3779b97f4a7c15ULL) ^
              (static_cast<std::uint64_t>(jitter_step(t)) * 0x94d049bb133111ebULL);
          const std::uint64_t k = (std::uint64_t{group[i]} * 0xbf58476d1ce4e5b9ULL) ^ seed;
          const auto r1 = static_cast<float>(split_mix(k ^ 0xd6e8feb86659fd93ULL));
          const auto r2 = static_cast<float>(split_mix(k ^ 0xadd1fd70ccb3fb26ULL));
          // Scales 24 random bits to -1 up to just under 1: 0 gives -1 and 8388608 gives 0, then
          // times the amplitude.
          state.dx = (r1 * 0x1p-23f - 1.0f) * motion.amplitude;
          state.dy = (r2 * 0x1p-23f - 1.0f) * motion.amplitude;
        }
        break;
      case 4:
        if (delay > t) {
          state = kHidden;
        } else if (duration > 0.0f) {
          // Grows from the amplitude to full size: amplitude 0.5 with the curve at 0.5 gives 0.75.
          state.scale = vesk_ui::ease(motion.curve, (t - delay) / duration) * (1.0f - motion.amplitude) +
                        motion.amplitude;
        }
        break;
      default:
        break;
    }
  }
  return states;
}

TextSpan text_span(std::span<const GlyphEntry> entries, float size) {
  float top = std::numeric_limits<float>::infinity();
  float bottom = -std::numeric_limits<float>::infinity();
  for (const GlyphEntry& e : entries) {
    top = std::min(top, static_cast<float>(e.y) - size);
    bottom = std::max(bottom, static_cast<float>(e.y));
  }
  // No entries, or a size that leaves no height, give 0 to 1, so callers can divide by bottom
  // minus top.
  if (!std::isfinite(top) || !(top < bottom)) return {0.0f, 1.0f};
  return {top, bottom};
}

bool has_valid_halo(const vesk_ui::TextMaterial& m) {
  return m.halo_kind == 1 && std::isfinite(m.halo_offset[0]) && std::isfinite(m.halo_offset[1]) &&
         std::isfinite(m.halo_width) && m.halo_width >= 0.0f && m.halo_width <= 1.0f;
}

std::uint8_t halo_pad(const std::optional<vesk_ui::TextMaterial>& material) {
  if (!material || !has_valid_halo(*material)) return 6;
  // Width 0.1 gives 8.4, so 9; widths up to 0.0625 stay at 6.
  const float pad = std::ceil(material->halo_width * 64.0f + 2.0f);
  return static_cast<std::uint8_t>(std::clamp(pad, 6.0f, 255.0f));
}

vesk_math::Srgba material_color(const vesk_ui::TextMaterial& m, vesk_math::Srgba colour, float t) {
  t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
  const auto channel = [&](std::size_t i, float c) {
    return (m.top_color[i] + (m.bottom_color[i] - m.top_color[i]) * t) * c;
  };
  return {channel(0, colour.r), channel(1, colour.g), channel(2, colour.b), channel(3, colour.a)};
}

}  // namespace vesk_paint::software
