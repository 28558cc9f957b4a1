/*
 * Resamples by evaluating a Kaiser-windowed sinc at each output frame's exact position between
 * input frames. A plan fixes the filter length and the number of fractional positions tabulated,
 * the table builder computes one row per position, and the conversion loop picks or blends rows
 * and sums them against the input. Builder and loop must agree on what a row index means, which
 * the plan's exact flag and row step settle.
 */
#include "framework/audio/clip/sinc_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace vesk_audio {

namespace {

// At this limit the budget still holds two rows (1,048,576 / 524,288), the fewest that
// interpolation can use.
constexpr std::uint64_t kMaxTaps = 524288;
constexpr std::uint64_t kTableBudget = 1048576;  // coefficients: 4 MiB of f32
constexpr std::uint64_t kMaxInterpolatedRows = 4096;

// The modified Bessel function of order 0 at sqrt(4y), as its power series in y.
double bessel_i0_series(double y) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k <= 63; ++k) {
    term *= y / (static_cast<double>(k) * static_cast<double>(k));
    // The test is relative because terms first grow while k² is below y, up to k = 5 for y = 25.
    // Below 1e-17 of the sum a term no longer changes a double.
    const bool last = term < 1e-17 * sum;
    sum += term;
    if (last) break;
  }
  return sum;
}

}  // namespace

std::expected<ResamplePlan, AudioError> plan_resample(std::uint32_t in_rate, std::uint32_t out_rate) {
  ResamplePlan plan;
  plan.ratio = std::min(static_cast<double>(out_rate) / static_cast<double>(in_rate), 1.0);
  // Lowering the rate narrows the passband, so the filter lengthens in proportion: 48000 to 44100
  // gives 128 / 0.91875 = 139.3, hence 140 taps.
  const double taps = std::ceil(128.0 / plan.ratio);
  // Written as a negation so that a NaN count is refused too.
  if (!(taps <= static_cast<double>(kMaxTaps))) {
    return std::unexpected(AudioError::invalid_argument(
        "resample ratio exceeds the bounded filter table; use an intermediate sample rate"));
  }
  auto even = static_cast<std::uint32_t>(taps);
  even += even % 2;
  plan.taps = even;
  plan.half = even / 2;
  plan.cutoff = 0.95 * plan.ratio;
  plan.gcd = std::gcd(static_cast<std::uint64_t>(in_rate), static_cast<std::uint64_t>(out_rate));
  // Positions step through multiples of the gcd, so they repeat: 48000 to 44100 has gcd 300 and
  // 44100 / 300 = 147 distinct fractions.
  plan.phases = out_rate / plan.gcd;
  const std::uint64_t fit = kTableBudget / plan.taps;
  if (fit >= plan.phases) {
    plan.exact = true;
    plan.rows = static_cast<std::uint32_t>(plan.phases);
    plan.row_step = plan.phases;
  } else {
    plan.exact = false;
    plan.rows = static_cast<std::uint32_t>(std::min(std::max<std::uint64_t>(fit, 2), kMaxInterpolatedRows));
    // The last interpolated row stands for fraction 1, giving every position an upper neighbour.
    // Exact rows stop one step short of 1.
    plan.row_step = plan.rows - 1;
  }
  return plan;
}

std::vector<float> build_sinc_table(const ResamplePlan& plan) {
  const double window_norm = bessel_i0_series(25.0);  // I0(10)
  const double h = plan.half;
  const double c = plan.cutoff;
  std::vector<float> table(static_cast<std::size_t>(plan.rows) * plan.taps);
  for (std::uint32_t k = 0; k < plan.rows; ++k) {
    const double f = static_cast<double>(k) / static_cast<double>(plan.row_step);
    float* row = table.data() + static_cast<std::size_t>(k) * plan.taps;
    for (std::uint32_t j = 0; j < plan.taps; ++j) {
      // Distance in input frames from tap j to the output position. Tap half - 1 is the frame at
      // or just before it, which resample_clip relies on when it computes `first`.
      const double x = (h - 1.0) - static_cast<double>(j) + f;
      const double u = x / h;
      double w = 0.0;
      // The outermost tap can sit exactly on the window's edge, where the weight stays zero.
      if (std::abs(u) < 1.0) {
        const double arg = 10.0 * std::sqrt(1.0 - u * u);
        w = bessel_i0_series(arg * arg / 4.0) / window_norm;
      }
      const double px = std::numbers::pi * x * c;
      // At the centre sin(px) / px would be 0 / 0, so its limit is used.
      const double s = std::abs(x * c) < 1e-12 ? c : std::sin(px) / px * c;
      row[j] = static_cast<float>(w * s);
    }
    // Truncated rows sum to slightly different values; left so, the level would ripple with the
    // phase.
    float sum = 0.0f;
    for (std::uint32_t j = 0; j < plan.taps; ++j) sum += row[j];
    if (sum != 0.0f) {
      for (std::uint32_t j = 0; j < plan.taps; ++j) row[j] /= sum;
    }
  }
  return table;
}

std::expected<std::vector<float>, AudioError> resample_clip(std::span<const float> input, std::uint16_t channels,
                                                            std::uint32_t in_rate, std::uint32_t out_rate) {
  const std::uint64_t ch = std::max<std::uint16_t>(1, channels);
  const std::uint64_t n = input.size() / ch;
  // Comes before planning, so an empty clip succeeds whatever the rates.
  if (n == 0) return std::vector<float>{};
  auto plan = plan_resample(in_rate, out_rate);
  if (!plan) return std::unexpected(plan.error());
  const std::vector<float> table = build_sinc_table(*plan);
  const std::uint64_t in = in_rate;
  const std::uint64_t out = out_rate;
  const std::uint64_t out_frames = (out * n + in - 1) / in;
  const std::uint32_t taps = plan->taps;
  std::vector<float> result(out_frames * ch);
  std::vector<float> blended(plan->exact ? 0 : taps);
  for (std::uint64_t t = 0; t < out_frames; ++t) {
    // Whole-number positions avoid drift over long clips. For 48000 to 44100, t = 1 gives m = 1
    // and q = 3900, which is row 3900 / 300 = 13.
    const std::uint64_t p = t * in;
    const auto m = static_cast<std::int64_t>(p / out);
    const std::uint64_t q = p % out;
    const float* coefficients = nullptr;
    if (plan->exact) {
      coefficients = table.data() + static_cast<std::size_t>(q / plan->gcd) * taps;
    } else {
      const double f = static_cast<double>(q) / static_cast<double>(out) * static_cast<double>(plan->rows - 1);
      // Capped at the second-last row so that `upper` stays inside the table even if f rounds up.
      const auto k = std::min(static_cast<std::uint64_t>(std::floor(f)), static_cast<std::uint64_t>(plan->rows - 2));
      const float* lower = table.data() + static_cast<std::size_t>(k) * taps;
      const float* upper = lower + taps;
      const auto frac = static_cast<float>(f - static_cast<double>(k));
      for (std::uint32_t j = 0; j < taps; ++j) blended[j] = lower[j] + (upper[j] - lower[j]) * frac;
      coefficients = blended.data();
    }
    // Negative near the start, hence the signed types: with 128 taps the first output frame has
    // first = -63, and the sum begins at tap 63.
    const std::int64_t first = m - static_cast<std::int64_t>(plan->half) + 1;
    // Only the taps that land on input frames contribute; the rest read silence.
    const std::int64_t j_begin = std::max<std::int64_t>(0, -first);
    const std::int64_t j_end = std::min<std::int64_t>(taps, static_cast<std::int64_t>(n) - first);
    for (std::uint64_t c = 0; c < ch; ++c) {
      double acc = 0.0;
      for (std::int64_t j = j_begin; j < j_end; ++j) {
        acc += static_cast<double>(coefficients[j]) * input[static_cast<std::size_t>(first + j) * ch + c];
      }
      result[t * ch + c] = static_cast<float>(acc);
    }
  }
  return result;
}

}  // namespace vesk_audio
