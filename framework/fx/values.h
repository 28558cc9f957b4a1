#pragma once
// The value settings a particle effect decides its per-particle values with: constants,
// curves over the emitter's cycle or a particle's life, and random choices between them.
#include <span>
#include <variant>
#include <vector>

namespace vesk_fx {

struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;
  friend bool operator==(const Color&, const Color&) = default;
};

// a + (b − a) × t per component.
Color lerp_color(const Color& a, const Color& b, float t);

struct CurveKey {
  float time = 0.0f;
  float value = 0.0f;
  friend bool operator==(const CurveKey&, const CurveKey&) = default;
};

struct GradientKey {
  float time = 0.0f;
  Color color;
  friend bool operator==(const GradientKey&, const GradientKey&) = default;
};

// Keys in any order; they are meant for times 0..1.
using ValueCurve = std::vector<CurveKey>;
using ColorGradient = std::vector<GradientKey>;

namespace scalar_spec {
struct Constant {
  float value = 0.0f;
  friend bool operator==(const Constant&, const Constant&) = default;
};
struct Curve {
  ValueCurve curve;
  friend bool operator==(const Curve&, const Curve&) = default;
};
// a + (b − a) × random; reversed bounds interpolate backwards.
struct RandomBetween {
  float a = 0.0f;
  float b = 0.0f;
  friend bool operator==(const RandomBetween&, const RandomBetween&) = default;
};
struct RandomBetweenCurves {
  ValueCurve first;
  ValueCurve second;
  friend bool operator==(const RandomBetweenCurves&, const RandomBetweenCurves&) = default;
};
}  // namespace scalar_spec

using ScalarSpec = std::variant<scalar_spec::Constant, scalar_spec::Curve, scalar_spec::RandomBetween,
                                scalar_spec::RandomBetweenCurves>;

namespace color_spec {
struct Constant {
  Color color;
  friend bool operator==(const Constant&, const Constant&) = default;
};
struct Gradient {
  ColorGradient gradient;
  friend bool operator==(const Gradient&, const Gradient&) = default;
};
struct RandomBetween {
  Color first;
  Color second;
  friend bool operator==(const RandomBetween&, const RandomBetween&) = default;
};
struct RandomBetweenGradients {
  ColorGradient first;
  ColorGradient second;
  friend bool operator==(const RandomBetweenGradients&, const RandomBetweenGradients&) = default;
};
// The random value picks the place in the gradient.
struct RandomFromGradient {
  ColorGradient gradient;
  friend bool operator==(const RandomFromGradient&, const RandomFromGradient&) = default;
};
}  // namespace color_spec

using ColorSpec = std::variant<color_spec::Constant, color_spec::Gradient, color_spec::RandomBetween,
                               color_spec::RandomBetweenGradients, color_spec::RandomFromGradient>;

// Keys are sorted by time (stably, so equal times keep list order) before use, t is clamped into
// [0, 1] (NaN stays NaN) and segments interpolate linearly. An empty curve gives 0, an empty
// gradient opaque white; the caller's keys are never reordered.
float evaluate_curve(std::span<const CurveKey> keys, float t);
Color evaluate_gradient(std::span<const GradientKey> keys, float t);

// fraction: where in the emitter's cycle the particle spawns; random: one of its values in [0, 1).
float evaluate_scalar(const ScalarSpec& spec, float fraction, float random);
Color evaluate_color(const ColorSpec& spec, float fraction, float random);

// The same form with every constant, bound and curve value (not key time) multiplied by factor.
ScalarSpec scale_scalar(const ScalarSpec& spec, float factor);

}  // namespace vesk_fx
