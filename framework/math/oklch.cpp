#include "framework/math/oklch.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vesk_math {
namespace {

using Row = std::array<double, 3>;
using Matrix = std::array<Row, 3>;

constexpr Matrix kLinearSrgbToLms = {{
    {0.4122214708, 0.5363325363, 0.0514459929},
    {0.2119034982, 0.6806995451, 0.1073969566},
    {0.0883024619, 0.2817188376, 0.6299787005},
}};
constexpr Matrix kLmsToLab = {{
    {0.2104542553, 0.793617785, -0.0040720468},
    {1.9779984951, -2.428592205, 0.4505937099},
    {0.0259040371, 0.7827717662, -0.808675766},
}};
constexpr Matrix kLabToLms = {{
    {1.0, 0.3963377774, 0.2158037573},
    {1.0, -0.1055613458, -0.0638541728},
    {1.0, -0.0894841775, -1.291485548},
}};
constexpr Matrix kLmsToLinearSrgb = {{
    {4.0767416621, -3.3077115913, 0.2309699292},
    {-1.2684380046, 2.6097574011, -0.3413193965},
    {-0.0041960863, -0.7034186147, 1.707614701},
}};

Row apply(const Matrix& m, Row v) {
  Row r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;

// CSS Color 4 gamut mapping: a colour is in gamut with this much slack, a chroma change below
// the just-noticeable difference is accepted, and the search stops at this chroma resolution.
constexpr float kGamutSlack = 0.0001f;
constexpr float kJnd = 0.02f;
constexpr float kChromaEpsilon = 0.0001f;

struct Rgb {
  float r, g, b;
};

Rgb to_rgb(Oklab lab) {
  const Srgba c = oklab_to_srgb(lab, 1.0f);
  return {c.r, c.g, c.b};
}

bool in_gamut(Oklab lab) {
  const Rgb c = to_rgb(lab);
  const auto ok = [](float v) { return v >= -kGamutSlack && v <= 1.0f + kGamutSlack; };
  return ok(c.r) && ok(c.g) && ok(c.b);
}

Oklab clip(Oklab lab) {
  const Rgb c = to_rgb(lab);
  return srgb_to_oklab(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f));
}

float delta_e(Oklab p, Oklab q) {
  const float dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
  return std::sqrt(dl * dl + da * da + db * db);
}

// Lowers chroma (keeping lightness and hue) until clipping the colour changes it by less than
// a just-noticeable difference.
Oklab map_into_gamut(Oklch origin) {
  Oklab current = oklch_to_oklab(origin);
  if (in_gamut(current)) return current;
  Oklab clipped = clip(current);
  if (delta_e(clipped, current) < kJnd) return clipped;

  float min = 0.0f;
  float max = origin.c;
  bool min_in_gamut = true;
  while (max - min > kChromaEpsilon) {
    // Halved first, so that two huge bounds cannot add up to infinity.
    const float chroma = min / 2.0f + max / 2.0f;
    // Bounds a few units of the last place apart at a large chroma have no float between them:
    // the search is as fine as it gets.
    if (!(chroma > min && chroma < max)) break;
    current = oklch_to_oklab({origin.l, chroma, origin.h});
    if (min_in_gamut && in_gamut(current)) {
      min = chroma;
      continue;
    }
    clipped = clip(current);
    const float e = delta_e(clipped, current);
    if (e < kJnd) {
      if (kJnd - e < kChromaEpsilon) break;
      min_in_gamut = false;
      min = chroma;
    } else {
      max = chroma;
    }
  }
  return clipped;
}

// White at L ≥ 1 and black at L ≤ 0, whatever chroma and hue say.
Srgba lch_to_display(Oklch lch, float alpha) {
  if (lch.l >= 1.0f) return {1.0f, 1.0f, 1.0f, alpha};
  if (lch.l <= 0.0f) return {0.0f, 0.0f, 0.0f, alpha};
  const Srgba c = oklab_to_srgb(oklch_to_oklab(lch), alpha);
  return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f), alpha};
}

}  // namespace

Oklab srgb_to_oklab(float r, float g, float b) {
  const Row linear = {srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b)};
  Row lms = apply(kLinearSrgbToLms, linear);
  for (double& v : lms) v = std::cbrt(v);
  const Row lab = apply(kLmsToLab, lms);
  return {static_cast<float>(lab[0]), static_cast<float>(lab[1]), static_cast<float>(lab[2])};
}

Srgba oklab_to_srgb(Oklab lab, float alpha) {
  Row lms = apply(kLabToLms, {lab.l, lab.a, lab.b});
  for (double& v : lms) v = v * v * v;
  const Row linear = apply(kLmsToLinearSrgb, lms);
  return {linear_to_srgb(static_cast<float>(linear[0])), linear_to_srgb(static_cast<float>(linear[1])),
          linear_to_srgb(static_cast<float>(linear[2])), alpha};
}

Oklch oklab_to_oklch(Oklab lab) {
  const float c = std::hypot(lab.a, lab.b);
  if (c < 0.0001f) return {lab.l, c, 0.0f};
  float h = std::fmod(std::atan2(lab.b, lab.a) * kDegreesPerRadian, 360.0f);
  if (h < 0.0f) h += 360.0f;
  // A tiny negative angle plus 360 can round to 360 itself.
  if (h >= 360.0f) h = 0.0f;
  return {lab.l, c, h};
}

Oklab oklch_to_oklab(Oklch lch) {
  const float radians = lch.h * kRadiansPerDegree;
  return {lch.l, lch.c * std::cos(radians), lch.c * std::sin(radians)};
}

Srgba mix_colors_oklch(Srgba from, Srgba to, float t) {
  if (t <= 0.0f) return from;
  if (t >= 1.0f) return to;
  const float alpha = from.a + (to.a - from.a) * t;
  // A NaN or infinite alpha has no colour to show either.
  if (!(alpha > 0.0f) || !std::isfinite(alpha)) return {0.0f, 0.0f, 0.0f, 0.0f};

  const Oklab p = srgb_to_oklab(from.r, from.g, from.b);
  const Oklab q = srgb_to_oklab(to.r, to.g, to.b);
  const auto mix = [&](float x, float y) { return (x * from.a + (y * to.a - x * from.a) * t) / alpha; };
  const Oklch lch = oklab_to_oklch({mix(p.l, q.l), mix(p.a, q.a), mix(p.b, q.b)});
  if (lch.l >= 1.0f || lch.l <= 0.0f) return lch_to_display(lch, alpha);
  // A NaN channel, or a premultiplied mix that overflowed, leaves no colour to map into the gamut.
  if (!std::isfinite(lch.l) || !std::isfinite(lch.c) || !std::isfinite(lch.h)) return {0.0f, 0.0f, 0.0f, 0.0f};

  return lch_to_display(oklab_to_oklch(map_into_gamut(lch)), alpha);
}

}  // namespace vesk_math
