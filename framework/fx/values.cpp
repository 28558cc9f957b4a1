/*
 * Evaluates curves, gradients and the variant specs made of them. The spec functions visit the
 * variant and hand key lists to evaluate_curve or evaluate_gradient, which deal with empty lists
 * and pass the rest to evaluate_keys. That sorts a private copy if needed, and evaluate_sorted
 * then finds the segment and interpolates. One set of templates serves both key types through the
 * key_value and interpolate overloads.
 */
#include "framework/fx/values.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "framework/base/overloaded.h"

namespace vesk_fx {
namespace {

// Stable by construction whatever the comparison does: keys with NaN times make "less than" no
// ordering at all, which std::stable_sort does not allow, so the curves sort with their own merge.
template <class Key>
void stable_sort_by_time(std::vector<Key>& keys) {
  const std::size_t n = keys.size();
  if (n < 2) return;
  std::vector<Key> scratch(n);
  // Merges runs of 1, 2, 4 and so on: five keys take three passes.
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      // Both bounds are capped at n, so a last run without a partner has mid == hi and is simply
      // copied across.
      const std::size_t mid = std::min(lo + width, n);
      const std::size_t hi = std::min(lo + 2 * width, n);
      // The right run's key goes first only if it is strictly earlier, so equal times keep their
      // order. The index bounds alone end the loops, whatever NaN does to the comparison.
      std::size_t i = lo, j = mid, out = lo;
      while (i < mid && j < hi) scratch[out++] = keys[j].time < keys[i].time ? keys[j++] : keys[i++];
      while (i < mid) scratch[out++] = keys[i++];
      while (j < hi) scratch[out++] = keys[j++];
    }
    // Each pass has written every slot of scratch, so after the swap keys is complete again and
    // holds the result however many passes run.
    keys.swap(scratch);
  }
}

// True for empty and single-key lists. A NaN time is never less than its neighbour, so it does not
// mark a list as unsorted.
template <class Key>
bool sorted_by_time(std::span<const Key> keys) {
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].time < keys[i - 1].time) return false;
  }
  return true;
}

// Below 0 becomes 0, above 1 becomes 1; NaN compares false both ways and stays.
float clamp_keeping_nan(float t) {
  if (t < 0.0f) return 0.0f;
  if (t > 1.0f) return 1.0f;
  return t;
}

// u is not clamped, and u = 1 need not give b exactly: from 1e8 to 1, the difference rounds to
// -1e8 and the result is 0.
float lerp_value(float a, float b, float u) { return a + (b - a) * u; }
float key_value(const CurveKey& key) { return key.value; }
Color key_value(const GradientKey& key) { return key.color; }
float interpolate(float a, float b, float u) { return lerp_value(a, b, u); }
Color interpolate(const Color& a, const Color& b, float u) { return lerp_color(a, b, u); }

// Needs at least one key, because front and back are undefined on an empty span, and keys already
// in time order.
template <class Key>
auto evaluate_sorted(std::span<const Key> keys, float t) {
  t = clamp_keeping_nan(t);
  const Key& first = keys.front();
  const Key& last = keys.back();
  if (t <= first.time) return key_value(first);
  // Checked before the scan, so when several keys share the last time, the final one wins.
  if (keys.size() == 1 || t >= last.time) return key_value(last);
  for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
    const Key& a = keys[k];
    const Key& b = keys[k + 1];
    // Both ends are inclusive and the first match returns, so at a time shared by two inner keys
    // the earlier key's value holds.
    if (a.time <= t && t <= b.time) {
      // The floor prevents division by zero. Keys closer than 1e-6 do not blend fully: across a
      // gap of 5e-7, u only reaches 0.5.
      const float u = clamp_keeping_nan((t - a.time) / std::fmax(b.time - a.time, 1e-6f));
      return interpolate(key_value(a), key_value(b), u);
    }
  }
  return key_value(last);  // only NaN times or a NaN t get here
}

// Sorting an already sorted list stably changes nothing, so only unsorted keys pay for the copy.
template <class Key>
auto evaluate_keys(std::span<const Key> keys, float t) {
  if (sorted_by_time(keys)) return evaluate_sorted(keys, t);
  // The span is a read-only view of the caller's keys, so sorting needs its own storage. The
  // result is returned by value and outlives this copy.
  std::vector<Key> copy(keys.begin(), keys.end());
  stable_sort_by_time(copy);
  return evaluate_sorted(std::span<const Key>(copy), t);
}

ValueCurve scaled_curve(const ValueCurve& curve, float factor) {
  ValueCurve out = curve;
  for (CurveKey& key : out) key.value *= factor;
  return out;
}

}  // namespace

Color lerp_color(const Color& a, const Color& b, float t) {
  return {lerp_value(a.r, b.r, t), lerp_value(a.g, b.g, t), lerp_value(a.b, b.b, t), lerp_value(a.a, b.a, t)};
}

float evaluate_curve(std::span<const CurveKey> keys, float t) {
  // This must come before evaluate_keys, which would end up calling front on an empty span.
  if (keys.empty()) return 0.0f;
  return evaluate_keys(keys, t);
}

Color evaluate_gradient(std::span<const GradientKey> keys, float t) {
  if (keys.empty()) return Color{1.0f, 1.0f, 1.0f, 1.0f};
  return evaluate_keys(keys, t);
}

float evaluate_scalar(const ScalarSpec& spec, float fraction, float random) {
  // The handlers cover each alternative by type with no catch-all, so a new form in ScalarSpec
  // will not compile until it is handled here.
  return std::visit(vesk::Overloaded{
                        [](const scalar_spec::Constant& c) { return c.value; },
                        [&](const scalar_spec::Curve& c) { return evaluate_curve(c.curve, fraction); },
                        [&](const scalar_spec::RandomBetween& c) { return lerp_value(c.a, c.b, random); },
                        [&](const scalar_spec::RandomBetweenCurves& c) {
                          // Both curves are read at the same fraction before random blends them:
                          // values 2 and 6 with random 0.25 give 3.
                          return lerp_value(evaluate_curve(c.first, fraction), evaluate_curve(c.second, fraction),
                                            random);
                        },
                    },
                    spec);
}

Color evaluate_color(const ColorSpec& spec, float fraction, float random) {
  return std::visit(vesk::Overloaded{
                        [](const color_spec::Constant& c) { return c.color; },
                        [&](const color_spec::Gradient& c) { return evaluate_gradient(c.gradient, fraction); },
                        [&](const color_spec::RandomBetween& c) { return lerp_color(c.first, c.second, random); },
                        [&](const color_spec::RandomBetweenGradients& c) {
                          return lerp_color(evaluate_gradient(c.first, fraction), evaluate_gradient(c.second, fraction),
                                            random);
                        },
                        [&](const color_spec::RandomFromGradient& c) { return evaluate_gradient(c.gradient, random); },
                    },
                    spec);
}

ScalarSpec scale_scalar(const ScalarSpec& spec, float factor) {
  // std::visit needs one return type from all handlers, hence the explicit ScalarSpec on each
  // lambda.
  return std::visit(
      vesk::Overloaded{
          [&](const scalar_spec::Constant& c) -> ScalarSpec { return scalar_spec::Constant{c.value * factor}; },
          [&](const scalar_spec::Curve& c) -> ScalarSpec { return scalar_spec::Curve{scaled_curve(c.curve, factor)}; },
          [&](const scalar_spec::RandomBetween& c) -> ScalarSpec {
            // Scaling both bounds scales the outcome, even for a negative factor: 2 to 4 at random
            // 0.25 gives 2.5, and -2 to -4 gives -2.5.
            return scalar_spec::RandomBetween{c.a * factor, c.b * factor};
          },
          [&](const scalar_spec::RandomBetweenCurves& c) -> ScalarSpec {
            return scalar_spec::RandomBetweenCurves{scaled_curve(c.first, factor), scaled_curve(c.second, factor)};
          },
      },
      spec);
}

}  // namespace vesk_fx
