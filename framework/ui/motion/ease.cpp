/*
 * Turns a progress between 0 and 1 into an eased value and computes the motion of a damped spring.
 * The main entry point clamps the progress and then dispatches on the kind of curve. Named
 * families are written in their ease-in form, and the out and in-out variants are made by
 * mirroring it. A spring used as a curve first has its settling time computed, then is sampled at
 * that fraction of it. Nothing is kept between calls, so the same input gives the same value in
 * whatever order frames ask for it.
 */
#include "framework/ui/motion/ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "framework/base/overloaded.h"

namespace vesk_ui {
namespace {

// Four parabolas of equal steepness that meet at height 1. The later three dip to 0.75, 0.9375 and
// 0.984375, so each bounce is shallower than the last. The breakpoints and offsets belong
// together: changing one alone makes the curve jump.
float bounce_out(float u) {
  constexpr float n = 7.5625f;
  if (u < 0.36363637f) return n * u * u;
  if (u < 0.72727275f) {
    const float d = u - 0.54545456f;
    return n * d * d + 0.75f;
  }
  if (u < 0.90909094f) {
    const float d = u - 0.8181818f;
    return n * d * d + 0.9375f;
  }
  const float d = u - 0.95454544f;
  return n * d * d + 0.984375f;
}

// The curve gives x and y in terms of a parameter s. The code solves x(s) = t for s and returns
// y(s).
float cubic_bezier(const MotionCurve::CubicBezier& curve, float t) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  // With both x controls within 0 to 1, x never runs backwards, so bisection can rely on which
  // side of t it is. The y controls stay unclamped, which lets a curve overshoot.
  const float x1 = std::min(1.0f, std::max(0.0f, curve.x1));
  const float x2 = std::min(1.0f, std::max(0.0f, curve.x2));
  const float cx = 3.0f * x1;
  const float bx = 3.0f * (x2 - x1) - cx;
  const float ax = 1.0f - cx - bx;
  const float cy = 3.0f * curve.y1;
  const float by = 3.0f * (curve.y2 - curve.y1) - cy;
  const float ay = 1.0f - cy - by;
  const auto x_at = [&](float s) { return ((ax * s + bx) * s + cx) * s; };
  const auto y_at = [&](float s) { return ((ay * s + by) * s + cy) * s; };
  const auto dx_at = [&](float s) { return (3.0f * ax * s + 2.0f * bx) * s + cx; };

  float s = t;
  for (int i = 0; i < 8; ++i) {
    const float err = x_at(s) - t;
    if (std::fabs(err) < 1e-6f) return y_at(s);
    const float slope = dx_at(s);
    // Dividing by a nearly flat slope would throw s far away, so Newton gives up here, as it does
    // below when s leaves the range.
    if (std::fabs(slope) < 1e-6f) break;
    s -= err / slope;
    if (s < 0.0f || s > 1.0f) break;
  }
  // Newton did not converge: bisection from the start, which always narrows in.
  s = t;
  float lo = 0.0f;
  float hi = 1.0f;
  // The cap ends the loop even if rounding keeps the error above the tolerance; the last midpoint
  // is then used.
  for (int i = 0; i < 40; ++i) {
    const float err = x_at(s) - t;
    if (std::fabs(err) < 1e-6f) break;
    if (err > 0.0f) {
      hi = s;
    } else {
      lo = s;
    }
    s = (lo + hi) / 2.0f;
  }
  return y_at(s);
}

float steps(const MotionCurve::Steps& curve, float t) {
  // A count of 0 is treated as one step, which keeps the divisor above 0.
  const float n = static_cast<float>(std::max<std::uint32_t>(curve.count, 1));
  float addend = 0.0f;
  float divisor = n;
  // With 4 steps and t at 0.3, floor(1.2) is 1. Start then gives 2/4, End 1/4, Both 2/5 and None
  // 1/3.
  switch (curve.position) {
    case StepPosition::Start: addend = 1.0f; break;
    case StepPosition::End: break;
    case StepPosition::Both:
      addend = 1.0f;
      divisor = n + 1.0f;
      break;
    case StepPosition::None: divisor = std::max(n - 1.0f, 1.0f); break;
  }
  if (t >= 1.0f) return 1.0f;
  // For t just under 1, n * t can round up to n; the min keeps the result from passing 1.
  return std::min(std::floor(n * t) + addend, divisor) / divisor;
}

struct SpringShape {
  float omega = 0.0f;
  float zeta = 0.0f;
};

// Reduces the spring to its natural frequency and damping ratio. Stiffness 100, mass 1 and damping
// 10 give omega 10 and zeta 0.5; a zeta below 1 swings past rest, one above 1 creeps towards it.
SpringShape spring_shape(const SpringParams& params) {
  return {std::sqrt(params.stiffness / params.mass),
          params.damping / (2.0f * std::sqrt(params.stiffness * params.mass))};
}

// How long a spring released from 1 at rest takes to stay within 0.001 of rest.
float settling_time(const SpringParams& params) {
  const SpringShape shape = spring_shape(params);
  const double omega = shape.omega;
  const double zeta = shape.zeta;
  const double tolerance = static_cast<double>(0.001f);
  double time = 0.0;
  if (zeta < 0.9999) {
    // Solves for when the decaying envelope of the swing reaches the tolerance. Omega 10 and zeta
    // 0.5 give ln(1154.7) / 5, about 1.41. Without damping the swing never fades, so the cap of 60
    // is used.
    time = zeta <= 0.0 ? 60.0 : std::log(1.0 / (std::sqrt(1.0 - zeta * zeta) * tolerance)) / (zeta * omega);
  } else if (zeta <= 1.0001) {
    time = 6.907755231484687 / omega * 1.5;
    // At critical damping (1 + omega t) e^(-omega t) = tolerance has no elementary solution, so
    // Newton steps refine the guess.
    for (int i = 0; i < 20; ++i) {
      const double decay = std::exp(-omega * time);
      const double derivative = -omega * omega * time * decay;
      if (std::fabs(derivative) < 1e-12) break;
      time -= ((1.0 + omega * time) * decay - tolerance) / derivative;
    }
  } else {
    const double s = std::sqrt(zeta * zeta - 1.0);
    const double r1 = -omega * (zeta - s);
    const double r2 = -omega * (zeta + s);
    // The term with r2 fades faster, so the time is taken from the slower r1 term alone.
    time = std::log(std::fabs(r2 / (r2 - r1)) / tolerance) / -r1;
  }
  const float rounded = static_cast<float>(time);
  // min(max(...)) keeps a NaN out of the result, which a clamp would pass through.
  return std::min(60.0f, std::max(0.0f, rounded));
}

}  // namespace

float ease_named_curve(EasingFamily family, float t) {
  switch (family) {
    case EasingFamily::Quad: return t * t;
    case EasingFamily::Cubic: return t * t * t;
    case EasingFamily::Quart: return t * t * t * t;
    case EasingFamily::Quint: return t * t * t * t * t;
    case EasingFamily::Sine: return 1.0f - std::cos(t * std::numbers::pi_v<float> / 2.0f);
    // The formula gives about 0.001 at 0, so the start is pinned to 0 to avoid a visible jump.
    case EasingFamily::Expo: return t <= 0.0f ? 0.0f : std::exp2(10.0f * t - 10.0f);
    case EasingFamily::Circ: return 1.0f - std::sqrt(std::max(1.0f - t * t, 0.0f));
    // Dips below 0 before rising: t at 0.5 gives about -0.088.
    case EasingFamily::Back: return 2.70158f * t * t * t - 1.70158f * t * t;
    case EasingFamily::Elastic:
      if (t <= 0.0f || t >= 1.0f) return t;
      return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * 2.0943952f);
    case EasingFamily::Bounce: return 1.0f - bounce_out(1.0f - t);
  }
  return t;
}

// Evaluates the closed solution from the starting position and velocity, with rest at 0. Time
// counts from that start, so errors do not build up from frame to frame.
SpringState spring_step(const SpringParams& params, float x_start, float v_start, float t) {
  const SpringShape shape = spring_shape(params);
  const double omega = shape.omega;
  const double zeta = shape.zeta;
  const double time = t < 0.0f ? 0.0 : static_cast<double>(t);
  const double x0 = x_start;
  const double v0 = v_start;
  double x = 0.0;
  double v = 0.0;
  // Near a damping ratio of 1 the other two branches would divide by a value close to 0, so a
  // narrow band around it uses the critical formula.
  if (std::fabs(zeta - 1.0) < 1e-4) {
    const double b = x0 * omega + v0;
    const double e = std::exp(-omega * time);
    x = (x0 + b * time) * e;
    v = (b - omega * (x0 + b * time)) * e;
  } else if (zeta < 1.0) {
    const double wd = omega * std::sqrt(1.0 - zeta * zeta);
    // Chosen so that the velocity at time 0 comes out as v0.
    const double a = (v0 + zeta * omega * x0) / wd;
    const double e = std::exp(-zeta * omega * time);
    const double c = std::cos(wd * time);
    const double s = std::sin(wd * time);
    x = e * (x0 * c + a * s);
    v = e * ((wd * a - zeta * omega * x0) * c - (zeta * omega * a + wd * x0) * s);
  } else {
    const double s = std::sqrt(zeta * zeta - 1.0);
    const double r1 = -omega * (zeta - s);
    const double r2 = -omega * (zeta + s);
    // Splits the start between the two decays so that position and velocity at time 0 are x0 and
    // v0.
    const double c = (v0 - r2 * x0) / (r1 - r2);
    x = (x0 - c) * std::exp(r2 * time) + c * std::exp(r1 * time);
    v = r2 * (x0 - c) * std::exp(r2 * time) + r1 * c * std::exp(r1 * time);
  }
  return {static_cast<float>(x), static_cast<float>(v)};
}

float ease(const MotionCurve& curve, float t) {
  // NaN is replaced first, so the curves below can count on a t from 0 to 1.
  t = std::isnan(t) ? 0.0f : std::min(1.0f, std::max(0.0f, t));
  return std::visit(
      vesk::Overloaded{
          [&](const MotionCurve::Linear&) { return t; },
          [&](const MotionCurve::Smoothstep&) { return t * t * (3.0f - 2.0f * t); },
          [&](const MotionCurve::In& in) { return ease_named_curve(in.value, t); },
          [&](const MotionCurve::Out& out) { return 1.0f - ease_named_curve(out.value, 1.0f - t); },
          [&](const MotionCurve::InOut& in_out) {
            // Each half runs the ease-in at double speed and half height, and the halves meet at
            // 0.5. For Quad, 0.25 gives 0.125 and 0.75 gives 0.875.
            if (t < 0.5f) return 0.5f * ease_named_curve(in_out.value, 2.0f * t);
            return 1.0f - 0.5f * ease_named_curve(in_out.value, 2.0f - 2.0f * t);
          },
          [&](const MotionCurve::CubicBezier& bezier) { return cubic_bezier(bezier, t); },
          [&](const MotionCurve::Steps& stepped) { return steps(stepped, t); },
          [&](const MotionCurve::Spring& spring) {
            // At its settling time the spring is close to rest but not on it, so the end is set to
            // exactly 1.
            if (t >= 1.0f) return 1.0f;
            const float settle = settling_time(spring.value);
            // The spring is released from 1 towards 0, so the difference from 1 rises from 0 and
            // can pass 1 when the spring is underdamped.
            return 1.0f - spring_step(spring.value, 1.0f, 0.0f, t * settle).x;
          },
      },
      curve.value);
}

}  // namespace vesk_ui
