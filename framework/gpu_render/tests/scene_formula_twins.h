/*
 * Computes in plain float arithmetic the reference values for light reflection, scattering phase,
 * world bend, point and spot lights, shadow cascades, octahedral directions and dither noise. The
 * functions keep no state and take their inputs by value, so they can be called in any order.
 * shadow_cascade_index is the one that builds on another, testing a depth against the distances
 * from shadow_split. The small epsilons and clamps count as part of the formulas: changing one
 * moves the reference value.
 */
#pragma once
// CPU twins of the scene shader library's formulas, written from their rules, for the compute
// tests that compare the GPU functions with them.
#include <algorithm>
#include <array>
#include <cmath>

namespace vesk_render_testing::twins {

inline constexpr float pi = 3.14159265f;
using Vec3 = std::array<float, 3>;

inline float d_ggx(float n_dot_h, float r) {
  const float alpha = r * r, a2 = alpha * alpha;
  const float d = n_dot_h * n_dot_h * (a2 - 1.0f) + 1.0f;
  // The 1e-7 keeps r = 0 with n_dot_h = 1 finite: d is 0 there, and the result is 0 instead of 0 /
  // 0.
  return a2 / (pi * d * d + 1e-7f);
}

inline float v_smith(float n_dot_v, float n_dot_l, float r) {
  const float v = std::clamp(n_dot_v, 0.0f, 1.0f), l = std::clamp(n_dot_l, 0.0f, 1.0f);
  // Both cosines at 0 would make the denominator 0; negative inputs were clamped to 0 and end here
  // too.
  if (v == 0.0f || l == 0.0f) return 0.0f;
  const float alpha = std::clamp(r, 0.04f, 1.0f) * std::clamp(r, 0.04f, 1.0f), a2 = alpha * alpha;
  const float gv = l * std::sqrt(a2 + (1.0f - a2) * v * v);
  const float gl = v * std::sqrt(a2 + (1.0f - a2) * l * l);
  return 0.5f / (gv + gl);
}

inline float henyey_greenstein(float c, float g) {
  // The 1e-4 floor keeps the power's base above 0, so g = 1 with c = 1 gives 0 rather than 0 / 0.
  return (1.0f - g * g) / (4.0f * pi * std::pow(std::max(1.0f + g * g - 2.0f * g * c, 1e-4f), 1.5f));
}

inline float phase_mie(float c, float g) {
  const float g2 = g * g;
  return 3.0f / (8.0f * pi) * (1.0f - g2) / (2.0f + g2) * (1.0f + c * c) /
         std::pow(std::max(1.0f + g2 - 2.0f * g * c, 1e-4f), 1.5f);
}

// The curved-world drop for a camera at (cx, cz) and bend (curvature, start, axis x, axis z).
inline Vec3 bend(Vec3 p, float cx, float cz, std::array<float, 4> b) {
  if (b[0] == 0.0f) return p;
  const float rx = p[0] - cx, rz = p[2] - cz;
  // A nonzero axis measures distance along it alone, without normalising it. Curvature 0.02 and
  // start 10 at distance 15 give e = 5 and a drop of 0.5.
  const float d = (b[2] != 0.0f || b[3] != 0.0f) ? std::abs(rx * b[2] + rz * b[3]) : std::sqrt(rx * rx + rz * rz);
  const float e = std::max(d - b[1], 0.0f);
  return {p[0], p[1] - b[0] * e * e, p[2]};
}

// The radiance of one point or spot light record at p.
inline Vec3 cluster_light(std::array<std::array<float, 4>, 4> light, Vec3 p) {
  const Vec3 to{light[0][0] - p[0], light[0][1] - p[1], light[0][2] - p[2]};
  const float dist = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
  const float radius = light[0][3];
  float attenuation = 0.0f;
  if (radius > 1e-6f && dist < radius) {
    const float f = std::clamp(1.0f - dist / radius, 0.0f, 1.0f);
    attenuation = f * f;
  }
  const Vec3 dir = dist > 0.0f ? Vec3{to[0] / dist, to[1] / dist, to[2] / dist} : Vec3{0.0f, 1.0f, 0.0f};
  const float axis_length =
      std::sqrt(light[2][0] * light[2][0] + light[2][1] * light[2][1] + light[2][2] * light[2][2]);
  const Vec3 axis = axis_length > 0.0f
                        ? Vec3{light[2][0] / axis_length, light[2][1] / axis_length, light[2][2] / axis_length}
                        : Vec3{0.0f, -1.0f, 0.0f};
  const float cos_inner = std::clamp(light[2][3], -1.0f, 1.0f), cos_outer = std::clamp(light[3][0], -1.0f, 1.0f);
  // dir points from p to the light, so the minus makes along 1 for a point straight down the axis.
  const float along = -(axis[0] * dir[0] + axis[1] * dir[1] + axis[2] * dir[2]);
  // With cosines 0.9 inner and 0.7 outer, along = 0.8 gives cone 0.5 and a spot factor of 0.25.
  const float cone = std::clamp((along - cos_outer) / std::max(std::abs(cos_inner - cos_outer), 1e-5f), 0.0f, 1.0f);
  const float spot = light[3][1] > 0.5f ? cone * cone : 1.0f;
  const float scale = light[1][3] * attenuation * spot;
  return {light[1][0] * scale, light[1][1] * scale, light[1][2] * scale};
}

// The practical split scheme and the first cascade whose split reaches the depth.
inline float shadow_split(float near, float far, unsigned count, float lambda, unsigned i) {
  // i counts from 0, so i = count - 1 lands on far. near must be above 0. For 1 to 100, two
  // cascades, lambda 0.5 and i = 0, linear 50.5 and log 10 blend to 30.25.
  const float p = static_cast<float>(i + 1) / static_cast<float>(std::max(count, 1u));
  const float linear = near + (far - near) * p, log = near * std::pow(far / near, p);
  return linear + (log - linear) * lambda;
}

inline unsigned shadow_cascade_index(float near, float far, unsigned count, float lambda, float depth) {
  if (count < 2) return 0;
  // Depths past the tested splits fall to the last cascade, and the index never goes above 3.
  const unsigned last = std::min(count, 4u) - 1;
  for (unsigned i = 0; i < last; ++i) {
    if (shadow_split(near, far, count, lambda, i) >= depth) return i;
  }
  return last;
}

// The reflection-probe decode: uv in [0, 1], folded on the y axis.
inline Vec3 oct_decode(float u, float v) {
  const float fx = u * 2.0f - 1.0f, fy = v * 2.0f - 1.0f;
  Vec3 n{fx, 1.0f - std::abs(fx) - std::abs(fy), fy};
  const float t = std::max(-n[1], 0.0f);
  // Only a negative y folds: uv (1, 1) starts as (1, -1, 1) and ends as (0, -1, 0).
  n[0] += n[0] >= 0.0f ? -t : t;
  n[2] += n[2] >= 0.0f ? -t : t;
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  return {n[0] / length, n[1] / length, n[2] / length};
}

// Interleaved gradient noise centred on 0.
inline float dither(float x, float y) {
  const float inner = x * 0.06711056f + y * 0.00583715f;
  const float f = 52.9829189f * (inner - std::floor(inner));
  return f - std::floor(f) - 0.5f;
}

}  // namespace vesk_render_testing::twins
