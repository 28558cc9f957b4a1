// The motion curves: input clamping, the named families, cubic Béziers, steps and springs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "framework/ui/motion/ease.h"

namespace {

using namespace vesk_ui;

MotionCurve steps(std::uint32_t count, StepPosition position) {
  return MotionCurve{MotionCurve::Steps{count, position}};
}
MotionCurve bezier(float x1, float y1, float x2, float y2) {
  return MotionCurve{MotionCurve::CubicBezier{x1, y1, x2, y2}};
}
MotionCurve spring(float stiffness, float damping, float mass) {
  return MotionCurve{MotionCurve::Spring{SpringParams{stiffness, damping, mass}}};
}

TEST(Ease, InputIsClampedAndNaNCountsAsZero) {
  const MotionCurve linear{MotionCurve::Linear{}};
  EXPECT_EQ(ease(linear, NAN), 0.0f);
  EXPECT_EQ(ease(linear, -0.5f), 0.0f);
  EXPECT_EQ(ease(linear, 1.7f), 1.0f);
  const MotionCurve smooth{MotionCurve::Smoothstep{}};
  EXPECT_EQ(ease(smooth, 0.5f), 0.5f);
  EXPECT_EQ(ease(MotionCurve{MotionCurve::Out{EasingFamily::Quad}}, 0.5f), 0.75f);
  EXPECT_EQ(ease(MotionCurve{MotionCurve::InOut{EasingFamily::Cubic}}, 0.25f), 0.0625f);
}

TEST(Ease, CubicBezier) {
  EXPECT_NEAR(ease(bezier(0.25f, 0.1f, 0.25f, 1.0f), 0.5f), 0.8024f, 1e-4);
  for (const float t : {0.1f, 0.4f, 0.8f}) EXPECT_EQ(ease(bezier(-1.0f, 0.3f, 0.6f, 0.9f), t), ease(bezier(0.0f, 0.3f, 0.6f, 0.9f), t));
  EXPECT_GT(ease(bezier(0.3f, 1.8f, 0.6f, 1.5f), 0.6f), 1.0f);  // overshoot
  EXPECT_EQ(ease(bezier(0.3f, 1.8f, 0.6f, 1.5f), 1.0f), 1.0f);
}

TEST(Ease, Steps) {
  struct Case {
    MotionCurve curve;
    float t;
    float expected;
  };
  const Case cases[] = {
      {steps(4, StepPosition::End), 0.5f, 0.5f},
      {steps(4, StepPosition::End), 0.99f, 0.75f},
      {steps(4, StepPosition::Start), 0.0f, 0.25f},
      {steps(4, StepPosition::None), 0.5f, 2.0f / 3.0f},
      {steps(4, StepPosition::Both), 0.5f, 0.6f},
      {steps(0, StepPosition::End), 0.5f, 0.0f},   // as count 1
      {steps(0, StepPosition::Start), 0.5f, 1.0f},
      {steps(4, StepPosition::Start), 1.0f, 1.0f},
      {steps(4, StepPosition::None), 1.0f, 1.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ease(c.curve, c.t), c.expected);
}

TEST(Ease, NamedFamilies) {
  EXPECT_EQ(ease_named_curve(EasingFamily::Expo, 0.0f), 0.0f);
  EXPECT_EQ(ease_named_curve(EasingFamily::Expo, 1.0f), 1.0f);
  EXPECT_LT(ease_named_curve(EasingFamily::Back, 0.3f), 0.0f);
  bool elastic_dips = false;
  for (float t = 0.05f; t < 1.0f; t += 0.05f) elastic_dips = elastic_dips || ease_named_curve(EasingFamily::Elastic, t) < 0.0f;
  EXPECT_TRUE(elastic_dips);
  EXPECT_EQ(ease_named_curve(EasingFamily::Elastic, 1.0f), 1.0f);
  EXPECT_EQ(ease_named_curve(EasingFamily::Bounce, 1.0f), 1.0f);
  EXPECT_NEAR(ease_named_curve(EasingFamily::Sine, 1.0f), 1.0f, 1e-6);
  EXPECT_EQ(ease_named_curve(EasingFamily::Circ, 1.0f), 1.0f);
  EXPECT_EQ(ease_named_curve(EasingFamily::Quint, 0.5f), 0.03125f);
}

TEST(Ease, Springs) {
  // Undamped: a 60 s settling time, so the curve swings across the whole range.
  const MotionCurve undamped = spring(100.0f, 0.0f, 1.0f);
  const float omega = 10.0f;
  EXPECT_NEAR(ease(undamped, 0.5f), 1.0f - std::cos(omega * 30.0), 1e-3);
  // Overdamped: below 1 until the very end.
  const MotionCurve overdamped = spring(100.0f, 60.0f, 1.0f);
  EXPECT_LT(ease(overdamped, 0.999f), 1.0f);
  EXPECT_EQ(ease(overdamped, 1.0f), 1.0f);
  // Critically damped: settled to within 0.001 at the end of its settling time.
  const MotionCurve critical = spring(100.0f, 20.0f, 1.0f);
  EXPECT_NEAR(ease(critical, 0.9999f), 1.0f, 1.5e-3);
  EXPECT_LT(ease(critical, 0.2f), 1.0f);
}

TEST(SpringStep, DampedMotionFromDisplacementAndVelocity) {
  // Critically damped from rest at 1: x = (1 + wt) e^-wt.
  const SpringState critical = spring_step(SpringParams{100.0f, 20.0f, 1.0f}, 1.0f, 0.0f, 0.1f);
  EXPECT_FLOAT_EQ(critical.x, static_cast<float>(2.0 * std::exp(-1.0)));
  EXPECT_FLOAT_EQ(critical.v, static_cast<float>(-10.0 * std::exp(-1.0)));
  // Undamped: a cosine, with the velocity its derivative.
  const SpringState undamped = spring_step(SpringParams{100.0f, 0.0f, 1.0f}, 1.0f, 0.0f, 0.2f);
  EXPECT_FLOAT_EQ(undamped.x, static_cast<float>(std::cos(2.0)));
  EXPECT_FLOAT_EQ(undamped.v, static_cast<float>(-10.0 * std::sin(2.0)));
  // A negative time counts as 0.
  EXPECT_EQ(spring_step(SpringParams{100.0f, 5.0f, 1.0f}, 0.5f, 2.0f, -1.0f), (SpringState{0.5f, 2.0f}));
  // Overdamped: decays without crossing rest.
  const SpringState over = spring_step(SpringParams{100.0f, 60.0f, 1.0f}, 1.0f, 0.0f, 0.5f);
  EXPECT_GT(over.x, 0.0f);
  EXPECT_LT(over.x, 1.0f);
}

// The exact Bézier: x(s) = t solved by bisection in double precision to 1e-12, then y(s).
double exact_bezier(double x1, double y1, double x2, double y2, double t) {
  const auto coord = [](double p1, double p2, double s) {
    const double u = 1.0 - s;
    return 3.0 * u * u * s * p1 + 3.0 * u * s * s * p2 + s * s * s;
  };
  double lo = 0.0;
  double hi = 1.0;
  while (hi - lo > 1e-12) {
    const double mid = (lo + hi) / 2.0;
    (coord(x1, x2, mid) < t ? lo : hi) = mid;
  }
  return coord(y1, y2, (lo + hi) / 2.0);
}

TEST(EaseAccuracy, CubicBezierAgreesWithTheExactCurve) {
  const float grid[] = {0.0f, 0.2f, 0.45f, 0.7f, 1.0f};
  double worst = 0.0;
  double worst_stationary = 0.0;
  for (const float x1 : grid) {
    for (const float y1 : grid) {
      for (const float x2 : grid) {
        for (const float y2 : grid) {
          for (float t = 0.01f; t < 1.0f; t += 0.07f) {
            const double err = std::fabs(ease(bezier(x1, y1, x2, y2), t) - exact_bezier(x1, y1, x2, y2, t));
            // x1 = 1, x2 = 0 makes x(s) stationary at s = 0.5 (x'(s) = 3 (1 - 2s)^2): there the stop
            // at |x error| < 1e-6 leaves s uncertain by (1e-6 / 4)^(1/3), about 0.006, so y is only
            // as close as its slope times that.
            double& bucket = x1 == 1.0f && x2 == 0.0f ? worst_stationary : worst;
            bucket = std::max(bucket, err);
          }
        }
      }
    }
  }
  EXPECT_LT(worst, 1e-5);
  EXPECT_LT(worst_stationary, 0.0063 * 3.0);
}

TEST(EaseAccuracy, SpringStepMatchesTheClosedForm) {
  struct Case {
    SpringParams params;
    float x0, v0, t;
  };
  const Case cases[] = {
      {{100.0f, 20.0f, 1.0f}, 1.0f, 0.0f, 0.13f},    // critically damped
      {{170.0f, 26.0f, 1.0f}, -2.0f, 3.0f, 0.4f},    // underdamped
      {{39.47842f, 8.16814f, 1.0f}, 1.0f, 0.0f, 1.1f},
      {{100.0f, 60.0f, 2.0f}, 0.5f, -4.0f, 0.7f},    // overdamped
  };
  for (const Case& c : cases) {
    // omega and zeta in single precision, the motion in double.
    const double omega = std::sqrt(c.params.stiffness / c.params.mass);
    const double zeta = c.params.damping / (2.0f * std::sqrt(c.params.stiffness * c.params.mass));
    const double x0 = c.x0, v0 = c.v0, t = c.t;
    double x = 0.0;
    double v = 0.0;
    if (std::fabs(zeta - 1.0) < 1e-4) {
      x = (x0 + (x0 * omega + v0) * t) * std::exp(-omega * t);
      v = ((x0 * omega + v0) - omega * (x0 + (x0 * omega + v0) * t)) * std::exp(-omega * t);
    } else if (zeta < 1.0) {
      // Written as amplitude and phase rather than the cosine and sine sum the code uses.
      const double wd = omega * std::sqrt(1.0 - zeta * zeta);
      const double a = (v0 + zeta * omega * x0) / wd;
      const double amplitude = std::hypot(x0, a);
      const double phase = std::atan2(a, x0);
      x = amplitude * std::exp(-zeta * omega * t) * std::cos(wd * t - phase);
      v = amplitude * std::exp(-zeta * omega * t) *
          (-zeta * omega * std::cos(wd * t - phase) - wd * std::sin(wd * t - phase));
    } else {
      const double r1 = -omega * (zeta - std::sqrt(zeta * zeta - 1.0));
      const double r2 = -omega * (zeta + std::sqrt(zeta * zeta - 1.0));
      // x = p e^(r1 t) + q e^(r2 t) with p + q = x0 and r1 p + r2 q = v0.
      const double p = (v0 - r2 * x0) / (r1 - r2);
      const double q = x0 - p;
      x = p * std::exp(r1 * t) + q * std::exp(r2 * t);
      v = r1 * p * std::exp(r1 * t) + r2 * q * std::exp(r2 * t);
    }
    const SpringState got = spring_step(c.params, c.x0, c.v0, c.t);
    EXPECT_FLOAT_EQ(got.x, static_cast<float>(x)) << c.params.damping;
    EXPECT_FLOAT_EQ(got.v, static_cast<float>(v)) << c.params.damping;
  }
}

}  // namespace
