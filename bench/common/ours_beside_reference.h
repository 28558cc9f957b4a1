#pragma once
// Ours and a reference library timed in turn on the same input every iteration, so a loaded
// machine slows both alike. The iteration time is ours (for UseManualTime); the counters are the
// median of each and their ratio, which is what a comparison across runs should read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace bench_common {

inline double median_of(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2), samples.end());
  return samples[samples.size() / 2];
}

template <class Body>
double seconds_of(Body&& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The unit the counters are written in: its name ends the counter names ("ours_ms").
struct CounterUnit {
  const char* suffix;
  double per_second;
};
inline constexpr CounterUnit kMilliseconds{"ms", 1e3};
inline constexpr CounterUnit kMicroseconds{"us", 1e6};

template <class Ours, class Reference>
void time_ours_beside_reference(benchmark::State& state, Ours&& ours, Reference&& reference, CounterUnit unit) {
  std::vector<double> ours_s;
  std::vector<double> reference_s;
  for (auto _ : state) {
    const double our_time = seconds_of(ours);
    const double their_time = seconds_of(reference);
    ours_s.push_back(our_time);
    reference_s.push_back(their_time);
    state.SetIterationTime(our_time);
  }
  const double our_median = median_of(std::move(ours_s));
  const double their_median = median_of(std::move(reference_s));
  state.counters[std::string("ours_") + unit.suffix] = our_median * unit.per_second;
  state.counters[std::string("reference_") + unit.suffix] = their_median * unit.per_second;
  state.counters["ours_over_reference"] = their_median > 0 ? our_median / their_median : 0;
}

}  // namespace bench_common
